#include "ui/viewers/ValueMonitorViewer.h"

#include <cmath>

ValueMonitorViewer::ValueMonitorViewer (ValueARMonitor<float>& monitorToListenTo)
    : monitor (monitorToListenTo)
{
    // The monitor calls back once from inside addListener with its present value.
    listenerId = monitor.addListener (
        [this] (const float& newValue)
        {
            const float old = value;
            value = newValue;

            if (std::abs (newValue - old) > repaintThreshold)
                repaint();
        });
}

ValueMonitorViewer::~ValueMonitorViewer()
{
    monitor.removeListener (listenerId);
}
