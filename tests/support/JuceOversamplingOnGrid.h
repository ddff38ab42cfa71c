#pragma once

#include "dsp/OversamplerKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// juce::dsp::Oversampling<float> with two half-band polyphase IIR stages at maximum quality and
// integer latency, fed in pieces that end wherever the stream crosses a multiple of the
// product's snap interval: Oversampling snaps its states to zero at the end of each call, so cut
// there it snaps them at the same samples of the stream as the product's oversampler, whatever
// the blocks. Up- and downsampling take and give whole blocks, as the product's do.
class JuceOversamplingOnGrid
{
public:
    static constexpr size_t factor = 4;

    JuceOversamplingOnGrid (size_t numChannels, size_t maximumBlockSize)
        : oversampling (std::make_unique<juce::dsp::Oversampling<float>> (numChannels, 2,
                                                                          juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true)),
          upsampled (static_cast<int> (numChannels), static_cast<int> (factor * maximumBlockSize)),
          internal (numChannels, nullptr)
    {
        oversampling->setUsingIntegerLatency (true);
        oversampling->initProcessing (maximumBlockSize);
    }

    void reset() noexcept
    {
        oversampling->reset();
        upPosition = downPosition = 0;
    }

    int getLatencyInSamples() const noexcept { return static_cast<int> (oversampling->getLatencyInSamples()); }

    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
    {
        const auto numChannels = input.getNumChannels();
        inPieces (input.getNumSamples(), upPosition, [&] (size_t start, size_t length)
        {
            auto up = oversampling->processSamplesUp (input.getSubBlock (start, length));
            for (size_t ch = 0; ch < numChannels; ++ch)
            {
                internal[ch] = up.getChannelPointer (ch);
                juce::FloatVectorOperations::copy (upsampled.getWritePointer (static_cast<int> (ch), static_cast<int> (factor * start)),
                                                   up.getChannelPointer (ch), static_cast<int> (factor * length));
            }
        });
        return juce::dsp::AudioBlock<float> (upsampled).getSubsetChannelBlock (0, numChannels).getSubBlock (0, factor * input.getNumSamples());
    }

    // Each piece is put back where Oversampling keeps its upsampled audio, then downsampled.
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
    {
        const auto numChannels = output.getNumChannels();
        inPieces (output.getNumSamples(), downPosition, [&] (size_t start, size_t length)
        {
            for (size_t ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::copy (internal[ch], upsampled.getReadPointer (static_cast<int> (ch), static_cast<int> (factor * start)),
                                                   static_cast<int> (factor * length));
            auto piece = output.getSubBlock (start, length);
            oversampling->processSamplesDown (piece);
        });
    }

private:
    template <typename RunPiece>
    static void inPieces (size_t numSamples, size_t& position, RunPiece&& runPiece)
    {
        for (size_t start = 0; start < numSamples;)
        {
            const auto length = std::min (numSamples - start, OversamplerKernels::snapInterval - position);
            runPiece (start, length);
            start += length;
            position = (position + length) % OversamplerKernels::snapInterval;
        }
    }

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    juce::AudioBuffer<float> upsampled;
    std::vector<float*> internal;   // where Oversampling keeps each channel's upsampled audio
    size_t upPosition = 0, downPosition = 0;
};
