/*
 * Default step bodies: prepare, prepareBuffers and reset do nothing and the tail is 0 seconds, so
 * a step overrides only what it needs.
 */
#include "dsp/AudioProcessingStep.h"

AudioProcessingStep::AudioProcessingStep (std::function<void (int)> latencyCallback)
    : onLatencyChanged (std::move (latencyCallback))
{
}

void AudioProcessingStep::prepare (const juce::dsp::ProcessSpec&) {}

// The base form logs one line and leaves the buffer as it came.
void AudioProcessingStep::process (juce::AudioBuffer<float>&)
{
    juce::Logger::outputDebugString ("This processing step does not support in-place processing");
}

void AudioProcessingStep::prepareBuffers (int, int) {}

void AudioProcessingStep::process (const juce::AudioBuffer<float>&, juce::AudioBuffer<float>&)
{
    juce::Logger::outputDebugString ("This processing step does not support separate input/output processing");
}

void AudioProcessingStep::reset() {}

double AudioProcessingStep::getTailLengthSeconds() const { return 0.0; }
