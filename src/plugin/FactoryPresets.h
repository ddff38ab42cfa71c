#pragma once

#include "plugin/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>

// The factory presets: named settings of all eight parameters. This table is the only place that
// spells their values: the LV2 preset bundle and the VST3 preset files are generated from it at
// build time (tools/presets), talvo-render applies it (--preset).
// The plug-in itself keeps its one program; hosts offer these presets from the files.
class FactoryPresets
{
public:
    // Every parameter's plain value, in ParameterTable's rows: the gains and the tilt in dB, the
    // colour amount in %, the switch as 0 (off) or 1 (on).
    struct Preset
    {
        const char* name;   // as hosts list it; also the VST3 preset's file name
        std::array<float, ParameterTable::numRows> plain;

        // (parameter ID, plain value) for all eight parameters, in the table's order.
        std::array<std::pair<juce::String, float>, ParameterTable::numRows> values() const;
    };

    static constexpr int numPresets = 10;
    static const std::array<Preset, numPresets>& all();

    // The preset of that name, compared without regard to letter case, or nullptr.
    static const Preset* find (const juce::String& name);
    static juce::StringArray names();

    // Sets all eight parameters of the tree to the preset's values, as a host's automation would.
    static void apply (const Preset& preset, juce::AudioProcessorValueTreeState& parameters);
};
