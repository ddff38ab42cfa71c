#pragma once

#include <juce_graphics/juce_graphics.h>

// Draws the 540 x 1024 background: the faceplate with its printing (name, legends, knob
// scales, meter scales, switch label) and screws. It is opaque except for the rounded
// corners and the two meter windows.
class FacePainter
{
public:
    juce::Image createBackground() const;

private:
    static void paintPlate (juce::Image& image);
    static void paintPrinting (juce::Graphics& g);
    static void paintKnobScales (juce::Graphics& g);
    static void paintMeterScales (juce::Graphics& g);
    static void paintScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle);
    static void cutWindows (juce::Image& image);
};
