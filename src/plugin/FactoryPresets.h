#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>

// The factory presets: named settings of all eight parameters. This table is the only place that
// spells their values: the LV2 preset bundle and the VST3 preset files are generated from it at
// build time (tools/presets), talvo-render applies it (--preset) and the tests compare with it.
// The plug-in itself keeps its one program; hosts offer these presets from the files.
class FactoryPresets
{
public:
    // Every parameter's plain value, in the order the host lists the parameters: the gains and
    // the tilt in dB, the colour amount in %, the switch as on or off.
    struct Preset
    {
        const char* name;   // as hosts list it; also the VST3 preset's file name
        float hiShelfGain, lowShelfGain, bell500HzGain, bell2kHzGain, tiltGain;
        bool analogEnabled;
        float colorAmount, outputGain;

        // (parameter ID, plain value) for all eight parameters, in ParameterIds::all's order.
        std::array<std::pair<juce::String, float>, 8> values() const;
    };

    static constexpr int numPresets = 10;
    static const std::array<Preset, numPresets>& all();

    // The preset of that name, compared without regard to letter case, or nullptr.
    static const Preset* find (const juce::String& name);
    static juce::StringArray names();

    // Sets all eight parameters of the tree to the preset's values, as a host's automation would.
    static void apply (const Preset& preset, juce::AudioProcessorValueTreeState& parameters);
};
