#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class AppState;

// Saves and restores an instance's settings: the parameter tree inside a "State" document, in
// JUCE's binary XML envelope ("VC2!", length, UTF-8 XML, zero byte).
class StateSerializer
{
public:
    // Replaces destData's contents with the envelope of the current parameter values.
    static void save (AppState& appState, juce::MemoryBlock& destData);

    // Restores the parameters from an envelope and says whether it could. A block that cannot be
    // used leaves the parameters unchanged, writes one diagnostic line and gives a failed result
    // whose message is that line.
    static juce::Result restore (AppState& appState, const void* data, int sizeInBytes);
};
