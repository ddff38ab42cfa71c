#pragma once

#include "Layout.h"

#include <juce_graphics/juce_graphics.h>

// Draws a knob filmstrip: 100 frames of 145 x 145 pixels side by side, from the lowest
// position (frame 0) to the highest (frame 99). The body and its shading are drawn once and
// stay fixed; only the pointer turns.
class KnobPainter
{
public:
    explicit KnobPainter (Layout::Accent accent);

    juce::Image createStrip() const;
    juce::Image createFrame (float proportion) const;

    // Knob geometry in frame pixels, shared with the scale printed on the background.
    static constexpr float centre = 72.5f;
    static constexpr float skirtRadius = 47.0f;

private:
    juce::Image createBody() const;
    void drawPointer (juce::Graphics& g, float proportion) const;

    Layout::Accent accent;
    juce::Image body;
};
