#pragma once

#include <juce_core/juce_core.h>

// VST3 preset files (.vstpreset), written with the VST3 SDK's own preset-file code
// (Steinberg::Vst::PresetFile, which JUCE carries): a header with the class ID of the plug-in's
// audio component, the component state, the controller state and the chunk list.
class Vst3PresetFile
{
public:
    // The plug-in's component class ID as 32 hexadecimal digits, as the SDK writes it into the
    // file's header: the one JUCE's VST3 wrapper registers for TALVO's manufacturer and plug-in
    // codes.
    static juce::String componentClassId();

    // A preset file holding `componentState` (what the VST3 wrapper's getState gives: the
    // plug-in's saved state) and an empty controller state (JUCE's edit controller keeps none).
    static juce::MemoryBlock make (const juce::MemoryBlock& componentState);

    // A name usable as a preset folder's or file's name: VST3 replaces \ * ? / : < > | by '_'.
    static juce::String safeFileName (const juce::String& name);
};
