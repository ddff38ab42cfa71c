/*
 * Configures a vertical meter whose gradient stays light up to −6 dB, turns red by −5 dB and stays
 * red above.
 */
#include "ui/viewers/LevelMeterViewer.h"

namespace
{
const juce::Colour lowLevelColour { 0xfff1f1f1 };
const juce::Colour highLevelColour { 0xffe10000 };
}

LevelMeterViewer::LevelMeterViewer (const StylesStore& stylesToUse, ValueARMonitor<float>& monitorToListenTo)
    : GradientMeterViewer (stylesToUse, monitorToListenTo)
{
    vertical = true;
    reversed = false;
    backgroundColour = stylesToUse.getColour (StylesStore::meterBackground);

    // Proportions in single precision from the range in force now.
    const float range = maxDecibels - minDecibels;
    gradient.addColour (0.0, lowLevelColour);
    // Stops are fractions of the range: over −60 to 0 dB, −6 dB maps to 54/60 = 0.9.
    gradient.addColour ((-6.0f - minDecibels) / range, lowLevelColour);
    gradient.addColour ((-5.0f - minDecibels) / range, highLevelColour);
    gradient.addColour ((maxDecibels - minDecibels) / range, highLevelColour);
}
