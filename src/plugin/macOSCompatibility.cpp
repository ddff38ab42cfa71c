#include "plugin/macOSCompatibility.h"

std::optional<juce::String> macOSCompatibility::getProductVersion()
{
#if JUCE_MAC
    // JUCE names the system "Mac OSX " followed by the product version.
    return juce::SystemStats::getOperatingSystemName().fromFirstOccurrenceOf ("Mac OSX ", false, false);
#else
    return std::nullopt;
#endif
}
