#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <functional>

// One stage of the processing chain. The pipeline prepares every step, then runs each audio
// block through the steps in place, one after the other.
class AudioProcessingStep
{
public:
    explicit AudioProcessingStep (std::function<void (int)> latencyCallback = {});
    virtual ~AudioProcessingStep() = default;

    AudioProcessingStep (const AudioProcessingStep&) = delete;
    AudioProcessingStep& operator= (const AudioProcessingStep&) = delete;

    virtual void prepare (const juce::dsp::ProcessSpec& spec);
    virtual void process (juce::AudioBuffer<float>& buffer);
    virtual void prepareBuffers (int, int);
    virtual void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output);
    virtual void reset();
    virtual double getTailLengthSeconds() const;

    // Called by a step whose processing delays the signal, with the delay in whole samples
    // at the host's sample rate. Empty unless the creator passed one.
    std::function<void (int)> onLatencyChanged;
};
