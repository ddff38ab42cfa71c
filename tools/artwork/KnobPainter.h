#pragma once

#include "Layout.h"

#include <juce_graphics/juce_graphics.h>

// Draws a knob filmstrip: 100 square frames side by side, from the lowest position (frame 0)
// to the highest (frame 99). The body and its shading are drawn once and stay fixed; only the
// pointer turns. The knob is designed on a 145-pixel frame; a larger frame is the same knob,
// drawn finer.
class KnobPainter
{
public:
    explicit KnobPainter (Layout::Accent accent, int frameSize = Layout::stripFrameSize);

    juce::Image createStrip() const;
    juce::Image createFrame (float proportion) const;

    // Knob geometry in pixels of the 145-pixel frame, shared with the scale printed on the background.
    static constexpr float centre = 72.5f;
    static constexpr float skirtRadius = 47.0f;

private:
    juce::Image createBody() const;
    void drawPointer (juce::Graphics& g, float proportion) const;

    Layout::Accent accent;
    int frameSize;
    float pixelsPerUnit;
    juce::Image body;
};
