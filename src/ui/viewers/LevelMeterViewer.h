#pragma once

#include "ui/viewers/GradientMeterViewer.h"

// The editor's level bar: vertical, growing upward over −60 to 0 dB, light grey up to −6 dB,
// blending to red by −5 dB and red above.
class LevelMeterViewer : public GradientMeterViewer
{
public:
    LevelMeterViewer (const StylesStore& stylesToUse, ValueARMonitor<float>& monitorToListenTo);
};
