#pragma once

#include "Layout.h"

#include <juce_graphics/juce_graphics.h>

// Draws the background (540 x 1024 design units): the faceplate with its printing (name, legends, knob
// scales, meter scales, switch label) and screws. It is opaque except for the rounded
// corners and the two meter windows.
class FacePainter
{
public:
    // The picture at this size: the design's own 540 x 1024, or larger for finer screens.
    explicit FacePainter (int width = Layout::backgroundWidth, int height = Layout::backgroundHeight);

    juce::Image createBackground() const;

private:
    static void paintPlate (juce::Image& image, float sx, float sy);
    static void paintPrinting (juce::Graphics& g);
    static void paintKnobScales (juce::Graphics& g);
    static void paintMeterScales (juce::Graphics& g);
    static void paintScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle);
    static void cutWindows (juce::Image& image, float sx, float sy);

    int width, height;
};
