#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class Processor;

// Reads and applies the plug-in's parameters by ID and plain value, as the user writes them on
// the command line ("tiltGain=-2.5", "analogEnabled=on").
class ParameterSettings
{
public:
    struct Setting
    {
        juce::String id;
        float plainValue = 0.0f;
    };

    // Parses "ID=VALUE" against the processor's parameters. Fails for an unknown ID, a value
    // that is not a number (or on/off for the switch), or a value outside the parameter's range.
    static juce::Result parse (const juce::String& text, Processor& processor, Setting& result);

    static void apply (const Setting& setting, Processor& processor);

    // One line per parameter: ID, name, range with unit, default.
    static juce::String describeAll (Processor& processor);

    // "ID=VALUE" for every parameter, values as the plug-in shows them.
    static juce::String describeValues (Processor& processor);
};
