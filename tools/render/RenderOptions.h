#pragma once

#include <juce_core/juce_core.h>

// What the user asked talvo-render to do, read from its command line.
struct RenderOptions
{
    enum class Mode
    {
        render,
        list,
        listPresets,
        demo,
        help,
        version
    };

    enum class BitDepth
    {
        asInput,
        int16,
        int24,
        float32
    };

    Mode mode = Mode::render;
    juce::StringArray inputs;
    juce::String output;          // file for one input, folder for several
    juce::StringArray settings;   // "ID=VALUE", applied after --state or --preset
    juce::String stateFile;
    juce::String preset;          // a factory preset's name
    juce::String saveStateFile;
    juce::String plotFile;
    juce::String demoFolder;
    BitDepth bits = BitDepth::asInput;
    bool tail = false;
    bool force = false;
    bool quiet = false;
    bool verbose = false;

    // Parses the arguments (without the program name). On failure `error` says what is wrong.
    static RenderOptions parse (const juce::StringArray& args, juce::String& error);

    static juce::String usage();
};
