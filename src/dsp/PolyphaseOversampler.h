#pragma once

#include "dsp/SimdBatch.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Four-times oversampling in two half-band stages, each a pair of cascaded first-order allpass
// branches (the polyphase IIR design): the design, coefficients, arithmetic, latency and
// integer-latency compensation of juce::dsp::Oversampling<float> with two stages of
// filterHalfBandPolyphaseIIR at maximum quality. The output is the same to the bit on x86-64.
// It runs two channels at a time in one four-float register, the two polyphase branches of each
// channel side by side; a branch with fewer sections than its partner is padded with sections of
// coefficient 1, which pass the signal through unchanged.
class PolyphaseOversampler
{
public:
    static constexpr size_t factor = 4;

    // Designs the stages and allocates for up to spec.maximumBlockSize samples per block.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Clears every filter state and the buffers.
    void reset() noexcept;

    // Whole samples at the host rate, the fractional delay included.
    int getLatencyInSamples() const noexcept { return latency; }

    // Upsamples the block's channels (up to the prepared count); returns the oversampled block,
    // with those channels and four times the block's samples. Valid until the next call. Each
    // channel's filter states move only with that channel's audio: a prepared channel missing from
    // a block keeps its states as they were and carries on from them when it comes back.
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    // Downsamples the oversampled block (as processSamplesUp returned it, possibly changed) into
    // the block's channels, which must be those given to processSamplesUp.
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

private:
    using Float4 = SimdBatch::Float4;

    // One direction of one half-band stage: per section, the coefficients of
    // [direct, delayed, direct, delayed], and per pair of channels the section states.
    struct Branches
    {
        std::vector<Float4> coefficients;
        std::vector<Float4> states;
        size_t numSections = 0;
        float delay = 0.0f;         // at low frequencies, in samples of the stage's higher rate
        std::vector<Float4> kept;   // room to keep one pair's states (see upsample)

        void design (float transitionWidth, float stopbandDecibels);
        void snapToZero() noexcept;
    };

    struct Stage
    {
        Branches up, down;
        std::vector<Float4> lastDelayed;   // per pair: the delayed branch's previous output (down)
        juce::AudioBuffer<float> buffer;   // this stage's output when upsampling
    };

    struct PairOfChannels
    {
        size_t first;
        bool single, keepSecond;
        const float* a;
        const float* b;
    };
    PairOfChannels channelsOfPair (const juce::dsp::AudioBlock<const float>& input, size_t pair, size_t numChannelsToRun) const noexcept;

    void upsample (Stage& stage, const juce::dsp::AudioBlock<const float>& input, size_t numChannelsToRun) noexcept;
    void downsample (Stage& stage, const juce::dsp::AudioBlock<const float>& input,
                     juce::dsp::AudioBlock<float>& output, bool lastStage) noexcept;

    size_t numChannels = 0;
    size_t numPairs = 0;
    int latency = 0;

    Stage stages[2];
    std::vector<float> spareChannel;   // the unused half of the last pair when the count is odd

    // The compensating fractional delay at the host rate (first-order Thiran allpass):
    // y[n] = x[n-1] + alpha (x[n] - y[n-1]), per pair in lanes 0 and 2.
    bool delaying = false;
    float delayAlpha = 0.0f;
    std::vector<Float4> delayInput, delayOutput;
};
