#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The running system's macOS version, as the system reports it.
class macOSCompatibility
{
public:
    // The product version text of the running macOS (for example "14.2.1"), read through JUCE's
    // system information. Empty when the plug-in does not run on macOS: there the minimum macOS
    // version does not apply.
    static std::optional<juce::String> getProductVersion();
};
