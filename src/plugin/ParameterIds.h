#pragma once

#include "plugin/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

// The eight parameters as hosts and saved states know them, from ParameterTable. Code names a
// parameter only through these constants, so a misspelt name is a compile error instead of a
// control bound to nothing.
namespace ParameterIds
{
// The parameters' version hint (AudioUnit and VST3 hosts use it to tell parameter sets apart).
constexpr int versionHint = 1;

inline const juce::ParameterID hiShelfGain { ParameterTable::rows[ParameterTable::hiShelf].id, versionHint };
inline const juce::ParameterID lowShelfGain { ParameterTable::rows[ParameterTable::lowShelf].id, versionHint };
inline const juce::ParameterID bell500HzGain { ParameterTable::rows[ParameterTable::bell500Hz].id, versionHint };
inline const juce::ParameterID bell2kHzGain { ParameterTable::rows[ParameterTable::bell2kHz].id, versionHint };
inline const juce::ParameterID tiltGain { ParameterTable::rows[ParameterTable::tilt].id, versionHint };
inline const juce::ParameterID analogEnabled { ParameterTable::rows[ParameterTable::analog].id, versionHint };
inline const juce::ParameterID colorAmount { ParameterTable::rows[ParameterTable::colour].id, versionHint };
inline const juce::ParameterID outputGain { ParameterTable::rows[ParameterTable::output].id, versionHint };

// All of them, in the order the host lists them (the table's rows).
inline const std::array<std::reference_wrapper<const juce::ParameterID>, ParameterTable::numRows> all {
    hiShelfGain, lowShelfGain, bell500HzGain, bell2kHzGain, tiltGain, analogEnabled, colorAmount, outputGain
};
} // namespace ParameterIds
