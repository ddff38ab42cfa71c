#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

// Renders audio files through a fresh instance of the plug-in's processor, with the processor's
// latency compensated so the output lines up with the input sample for sample.
class OfflineRenderer
{
public:
    struct Levels
    {
        float peak = 0.0f;
        double sumOfSquares = 0.0;
        juce::int64 count = 0;

        void add (const juce::AudioBuffer<float>& buffer, int start, int num);
        double rms() const { return count > 0 ? std::sqrt (sumOfSquares / double (count)) : 0.0; }
    };

    struct Summary
    {
        juce::File input, output;
        double seconds = 0.0;
        double sampleRate = 0.0;
        int channels = 0;
        int bitsPerSample = 0;
        int latency = 0;
        bool passedThrough = false;   // below the sample rate the plug-in processes at
        Levels in, out;
    };

    struct Job
    {
        juce::File input, output;
        RenderOptions::BitDepth bits = RenderOptions::BitDepth::asInput;
        bool appendTail = false;
        bool force = false;
    };

    using Progress = std::function<void (double)>;

    // `state` is a saved plug-in state (getStateInformation bytes) holding the settings to render
    // with. Writes the output to a temporary file beside it and renames it into place only when
    // complete. Fails without leaving anything behind.
    static juce::Result render (const juce::MemoryBlock& state, const Job& job, Summary& summary,
                                const Progress& progress = {});

    // The rendering core on buffers: `input` through a processor restored from `state`, latency
    // compensated; `output` gets input length (plus the tail when asked) samples.
    static int renderBuffer (const juce::MemoryBlock& state, const juce::AudioBuffer<float>& input, double sampleRate,
                             bool appendTail, juce::AudioBuffer<float>& output);

    static juce::AudioFormatManager& formats();

    // One line per file, for the summary printed after rendering.
    static juce::String describe (const Summary& summary);
};
