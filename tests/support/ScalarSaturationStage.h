#pragma once

#include "dsp/SaturationStep.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

// The reference for the saturation's work at the oversampled rate: juce::dsp::Oversampling (two
// polyphase IIR stages, maximum quality, integer latency) and SaturationStep::shape sample by
// sample, the scalar code the vectorised oversampler and shaper replaced. Given to a saturation
// step (SaturationStep::setOversampledStage) before it is prepared.
class ScalarSaturationStage final : public SaturationStep::OversampledStage
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        oversampling = std::make_unique<juce::dsp::Oversampling<float>> (
            static_cast<size_t> (spec.numChannels), 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true);
        oversampling->setUsingIntegerLatency (true);
        oversampling->initProcessing (static_cast<size_t> (spec.maximumBlockSize));
    }

    void reset() noexcept override { oversampling->reset(); }

    int getLatencyInSamples() const noexcept override { return static_cast<int> (oversampling->getLatencyInSamples()); }

    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept override
    {
        return oversampling->processSamplesUp (input);
    }

    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept override { oversampling->processSamplesDown (output); }

    void shapeAtRest (float* samples, size_t numSamples, float amount) const noexcept override
    {
        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = SaturationStep::shape (samples[i], amount);
    }

    void shapeRamping (float* samples, const float* amounts, size_t numSamples) const noexcept override
    {
        for (size_t i = 0; i < numSamples; ++i)
            if (amounts[i] > 0.0f)
                samples[i] = SaturationStep::shape (samples[i], amounts[i]);
    }

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
};
