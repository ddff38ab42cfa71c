#pragma once

#include "support/JuceOversamplingOnGrid.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

// The reference build's oversampler: juce::dsp::Oversampling<float> with two half-band
// polyphase IIR stages at maximum quality and integer latency, its states snapped at the same
// samples of the stream as the product's (support/JuceOversamplingOnGrid.h). It takes the place
// of the product's vectorised oversampler (same name, same calls) when the saturation step is
// compiled from this folder.
class PolyphaseOversampler
{
public:
    static constexpr size_t factor = 4;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        oversampling = std::make_unique<JuceOversamplingOnGrid> (static_cast<size_t> (spec.numChannels),
                                                                 static_cast<size_t> (spec.maximumBlockSize));
    }

    void reset() noexcept { oversampling->reset(); }

    int getLatencyInSamples() const noexcept { return oversampling->getLatencyInSamples(); }

    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
    {
        return oversampling->processSamplesUp (input);
    }

    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept { oversampling->processSamplesDown (output); }

private:
    std::unique_ptr<JuceOversamplingOnGrid> oversampling;
};
