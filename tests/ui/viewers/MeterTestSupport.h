#pragma once

#include "metering/ValueARMonitor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace metertest
{
// A monitor on a clock of the test's own. settle() lets the smoothed value arrive at the target
// in one step: the clock jumps far enough for the step to close the whole gap.
struct ManualMonitor
{
    double nowMs = 1000.0;
    ValueARMonitor<float> monitor { [this] { return nowMs; } };

    void settle (float target)
    {
        nowMs += 1.0e6;
        monitor.setTarget (target);
    }
};

// Counts the repaint requests of the component it is installed on (a repaint of a visible
// component invalidates its cached image first). Never used for drawing.
struct RepaintCounter : juce::CachedComponentImage
{
    int requests = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++requests;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return true;
    }
    void releaseResources() override {}
};

// Installs a counter on a visible component; the component owns it.
inline RepaintCounter& countRepaints (juce::Component& component)
{
    component.setVisible (true);
    auto* counter = new RepaintCounter();
    component.setCachedComponentImage (counter);
    return *counter;
}
} // namespace metertest
