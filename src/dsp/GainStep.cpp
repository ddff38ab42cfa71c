#include "dsp/GainStep.h"

#include "dsp/AudioUtils.h"

GainStep::GainStep (std::atomic<float>* outputGainValue)
    : parameter (outputGainValue)
{
}

void GainStep::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    smoother.reset (sampleRate, static_cast<double> (rampLength));
    smoother.setCurrentAndTargetValue (AudioUtils::decibelsToGain (parameter->load (std::memory_order_relaxed)));
}

void GainStep::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    const auto start = smoother.getCurrentValue();
    smoother.setTargetValue (AudioUtils::decibelsToGain (parameter->load (std::memory_order_relaxed)));
    const auto end = smoother.skip (numSamples);

    if (numChannels < 1 || numSamples < 1 || buffer.hasBeenCleared())
        return;

    const auto increment = (end - start) / static_cast<float> (numSamples);

    if (juce::exactlyEqual (start, end))
    {
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), start, numSamples);
        return;
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        auto factor = start;
        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] *= factor;
            factor += increment;
        }
    }
}

void GainStep::reset()
{
    smoother.reset (sampleRate, static_cast<double> (rampLength));
}
