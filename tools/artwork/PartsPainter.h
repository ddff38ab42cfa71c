#pragma once

#include <juce_graphics/juce_graphics.h>

// The small pictures: the analogue switch (120 x 50, on and off), the info button (31 x 30, at
// rest and highlighted) and the logo of the info dialog (80 x 94).
class PartsPainter
{
public:
    static juce::Image createSwitch (bool on);
    static juce::Image createInfoButton (bool highlighted);
    static juce::Image createLogo();
};
