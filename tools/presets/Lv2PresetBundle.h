#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Writes an LV2 preset bundle: one pset:Preset per named state, for lilv-based hosts (Ardour,
// Carla, jalv) to list under the plug-in. manifest.ttl names each preset, the plug-in it applies
// to and its label; presets.ttl holds the states.
//
// A preset restores the plug-in through the state key that JUCE's LV2 wrapper stores and reads
// back (juce_audio_plugin_client_LV2.cpp: the plug-in's URI followed by ":StateString", an
// atom:String holding the plug-in's saved state in juce::MemoryBlock's base-64 text). The
// wrapper's own generated preset ("Program 0") stores only a program number; these carry the
// whole state, so all eight parameters take the preset's values.
class Lv2PresetBundle
{
public:
    struct Preset
    {
        juce::String label;
        juce::MemoryBlock state;   // what the plug-in's getStateInformation gives
    };

    // The URI of the preset of that label: the plug-in's URI, ":preset:" and the label in lower
    // case with every run of other characters than letters and digits replaced by one '-'.
    static juce::String presetUri (const juce::String& pluginUri, const juce::String& label);

    // Replaces `bundle` (a folder ending in .lv2) with the bundle of these presets.
    static juce::Result write (const juce::File& bundle, const juce::String& pluginUri, const std::vector<Preset>& presets);
};
