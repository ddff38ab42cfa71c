#pragma once

#include "ui/components/StyledComponent.h"
#include "ui/viewers/ValueMonitorViewer.h"

// Draws the monitored value as a bar on a decibel scale: a colour gradient over the whole
// component, with the part beyond the current level covered by a solid colour, so the colours
// sit at fixed level marks. Subclasses choose the direction, the colours and the range.
class GradientMeterViewer : public ValueMonitorViewer, private StyledComponent
{
public:
    GradientMeterViewer (const StylesStore& stylesToUse, ValueARMonitor<float>& monitorToListenTo);

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    // true: the bar runs along the height; false: along the width.
    bool vertical = true;
    // false: the bar grows from the bottom or from the left; true: from the top or from the right.
    bool reversed = false;
    // Covers the unlit part.
    juce::Colour backgroundColour { 0x00000000 };
    // Laid out from the bar's empty end (proportion 0) to its full end (proportion 1).
    juce::ColourGradient gradient;
    float minDecibels = -60.0f;
    float maxDecibels = 0.0f;
};
