#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

// The eight parameters as hosts and saved states know them. Code names a parameter only through
// these constants, so a misspelt name is a compile error instead of a control bound to nothing.
// The strings themselves are part of every saved state and host automation: never change them.
namespace ParameterIds
{
// The parameters' version hint (AudioUnit and VST3 hosts use it to tell parameter sets apart).
constexpr int versionHint = 1;

inline const juce::ParameterID hiShelfGain { "hiShelfGain", versionHint };
inline const juce::ParameterID lowShelfGain { "lowShelfGain", versionHint };
inline const juce::ParameterID bell500HzGain { "bell500HzGain", versionHint };
inline const juce::ParameterID bell2kHzGain { "bell2kHzGain", versionHint };
inline const juce::ParameterID tiltGain { "tiltGain", versionHint };
inline const juce::ParameterID analogEnabled { "analogEnabled", versionHint };
inline const juce::ParameterID colorAmount { "colorAmount", versionHint };
inline const juce::ParameterID outputGain { "outputGain", versionHint };

// All of them, in the order the host lists them.
inline const std::array<std::reference_wrapper<const juce::ParameterID>, 8> all {
    hiShelfGain, lowShelfGain, bell500HzGain, bell2kHzGain, tiltGain, analogEnabled, colorAmount, outputGain
};
} // namespace ParameterIds
