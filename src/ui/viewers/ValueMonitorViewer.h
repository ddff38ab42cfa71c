#pragma once

#include "metering/ValueARMonitor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A component that listens to a monitor and keeps the last value it announced. It repaints the
// whole component when the value moved by more than 1e-5; it draws nothing by itself.
// The monitor must outlive the view.
class ValueMonitorViewer : public juce::Component
{
public:
    explicit ValueMonitorViewer (ValueARMonitor<float>& monitorToListenTo);
    ~ValueMonitorViewer() override;

protected:
    float value = 0.0f;

private:
    static constexpr float repaintThreshold = 1.0e-5f;

    ValueARMonitor<float>& monitor;
    unsigned long listenerId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueMonitorViewer)
};
