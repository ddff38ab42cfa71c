#pragma once

#include <juce_graphics/juce_graphics.h>

// The small pictures: the analogue switch (120 x 50, on and off), the info button (31 x 30, at
// rest and highlighted), the logo of the info dialog (80 x 94) and the application's icon
// (256 x 256, for the desktop entry of the Debian package).
class PartsPainter
{
public:
    // At the design's size, or `scale` times as fine.
    static juce::Image createSwitch (bool on, float scale = 1.0f);
    static juce::Image createInfoButton (bool highlighted, float scale = 1.0f);
    static juce::Image createLogo (float scale = 1.0f);
    static juce::Image createAppIcon();

private:
    static void drawEmblem (juce::Graphics& g, juce::Point<float> centre);
};
