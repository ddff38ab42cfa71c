#pragma once

#include "dsp/KernelChoice.h"
#include "dsp/OversamplerKernels.h"
#include "dsp/SimdBatch.h"

#include <juce_dsp/juce_dsp.h>

#include <initializer_list>
#include <vector>

// Four-times oversampling in two half-band stages, each a pair of cascaded first-order allpass
// branches (the polyphase IIR design): the design, coefficients, arithmetic, latency and
// integer-latency compensation of juce::dsp::Oversampling<float> with two stages of
// filterHalfBandPolyphaseIIR at maximum quality. On the baseline instruction set the output is the
// same to the bit on x86-64; with FMA (see KernelChoice) each section's multiply-adds are fused,
// which differs from it by float rounding. Both stages run in one pass each way, and two channels
// at a time in one four-float register, the two polyphase branches of each channel side by side
// (see OversamplerKernels); a branch with fewer sections than its partner is padded with sections
// of coefficient 1, which pass the signal through unchanged. The states are snapped to zero as
// Oversampling snaps them at the end of each block, but every snapInterval samples of the stream
// instead, so that the output is the same whatever the host's block size.
class PolyphaseOversampler
{
public:
    static constexpr size_t factor = 4;

    explicit PolyphaseOversampler (KernelChoice::Set set = KernelChoice::Set::best) noexcept
        : useFma (KernelChoice::usesAvx2 (set))
    {
    }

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
        float delay = 0.0f;   // at low frequencies, in samples of the stage's higher rate

        void design (float transitionWidth, float stopbandDecibels);
    };

    struct Stage
    {
        Branches up, down;
    };

    struct PairOfChannels
    {
        size_t first;
        bool single, keepSecond;
        const float* a;
        const float* b;
    };
    PairOfChannels channelsOfPair (const juce::dsp::AudioBlock<const float>& input, size_t pair, size_t numChannelsToRun) const noexcept;

    // Both stages, one pair of channels at a time, in one pass each way.
    void upsample (const juce::dsp::AudioBlock<const float>& input, size_t numChannelsToRun) noexcept;
    void downsample (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output) noexcept;

    struct StateSpan
    {
        Float4* states;
        size_t count;
    };
    void keepStates (std::initializer_list<StateSpan> moved) noexcept;
    void restoreSecondChannel (std::initializer_list<StateSpan> moved) noexcept;

    const bool useFma;
    OversamplerKernels::Loops loops {};

    size_t numChannels = 0;
    size_t numPairs = 0;
    int latency = 0;

    Stage stages[2];
    juce::AudioBuffer<float> oversampled;   // the upsampled block
    std::vector<float> spareChannel;        // the unused half of the last pair when the count is odd

    // Per pair, downsampling: each stage's delayed branch's previous output (first stage, second
    // stage), then the fractional delay's previous input and output.
    static constexpr size_t pairStateCount = 4;
    std::vector<Float4> pairStates;
    std::vector<Float4> kept;   // room to keep one pair's states (see keepStates)

    // Host samples up- and downsampled since the last snap of the states.
    size_t upPosition = 0, downPosition = 0;

    // The compensating fractional delay at the host rate (first-order Thiran allpass):
    // y[n] = x[n-1] + alpha (x[n] - y[n-1]), per pair in lanes 0 and 2.
    bool delaying = false;
    float delayAlpha = 0.0f;
};
