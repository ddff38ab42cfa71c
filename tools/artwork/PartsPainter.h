#pragma once

#include <juce_graphics/juce_graphics.h>

// The small pictures: the analogue switch (120 x 50, on and off), the info button (31 x 30, at
// rest and highlighted), the logo of the info dialog (80 x 94) and the application's icon
// (256 x 256, for the desktop entry of the Debian package).
class PartsPainter
{
public:
    static juce::Image createSwitch (bool on);
    static juce::Image createInfoButton (bool highlighted);
    static juce::Image createLogo();
    static juce::Image createAppIcon();

private:
    static void drawEmblem (juce::Graphics& g, juce::Point<float> centre);
};
