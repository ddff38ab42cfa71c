#include "dsp/PolyphaseOversampler.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Float4 = SimdBatch::Float4;

    // The designs here have two to four sections per branch; up to eight are supported.
    constexpr size_t maximumSections = 8;

    // The half-band stages as juce::dsp::Oversampling designs them at maximum quality: stage n has
    // transition widths 0.10 (up) and 0.12 (down), halved for the first stage, and stopbands of
    // -90 and -75 dB, 10 dB higher per stage.
    float upTransitionWidth (int stage) noexcept { return 0.10f * (stage == 0 ? 0.5f : 1.0f); }
    float downTransitionWidth (int stage) noexcept { return 0.12f * (stage == 0 ? 0.5f : 1.0f); }
    float upStopband (int stage) noexcept { return -90.0f + 10.0f * static_cast<float> (stage); }
    float downStopband (int stage) noexcept { return -75.0f + 10.0f * static_cast<float> (stage); }

    Float4 loadPair (float a, float b) noexcept
    {
        alignas (16) const float lanes[4] = { a, a, b, b };
        return Float4::load_aligned (lanes);
    }

    // Lanes 0 and 1 (a pair's first channel) from `updated`, lanes 2 and 3 (its second) from `kept`.
    Float4 firstChannelFrom (Float4 updated, Float4 kept) noexcept
    {
        alignas (16) const float lanes[4] = { 1.0f, 1.0f, 0.0f, 0.0f };
        return xsimd::select (Float4::load_aligned (lanes) > Float4 (0.5f), updated, kept);
    }


    // The cascaded sections of both branches, numSections of them: each section
    // y = c x + s; s = x - c y, as the allpass sections of juce::dsp::Oversampling compute it.
    template <size_t numSections>
    inline Float4 runSections (Float4 x, const Float4* coefficients, Float4* states) noexcept
    {
        for (size_t n = 0; n < numSections; ++n)
        {
            const auto y = coefficients[n] * x + states[n];
            states[n] = x - coefficients[n] * y;
            x = y;
        }
        return x;
    }

    template <size_t numSections>
    void upsamplePair (const float* a, const float* b, float* outA, float* outB, size_t numSamples,
                       const Float4* coefficients, Float4* pairStates) noexcept
    {
        Float4 states[numSections];
        std::copy (pairStates, pairStates + numSections, states);

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto y = runSections<numSections> (loadPair (a[i], b[i]), coefficients, states);
            alignas (16) float lanes[4];
            y.store_aligned (lanes);
            outA[2 * i] = lanes[0];
            outA[2 * i + 1] = lanes[1];
            outB[2 * i] = lanes[2];
            outB[2 * i + 1] = lanes[3];
        }

        std::copy (states, states + numSections, pairStates);
    }

    // Downsamples one pair: lanes 0 and 2 of the result are the outputs, the mean of the direct
    // branch's output and the delayed branch's previous one. With a delay, the Thiran allpass
    // follows in the same loop.
    template <size_t numSections, bool withDelay>
    void downsamplePair (const float* a, const float* b, float* outA, float* outB, size_t numSamples,
                         const Float4* coefficients, Float4* pairStates, Float4& lastDelayed,
                         Float4 delayAlpha, Float4& delayInput, Float4& delayOutput) noexcept
    {
        Float4 states[numSections];
        std::copy (pairStates, pairStates + numSections, states);
        auto previous = lastDelayed;
        auto dx = delayInput;
        auto dy = delayOutput;
        const Float4 half (0.5f);

        for (size_t i = 0; i < numSamples; ++i)
        {
            alignas (16) const float in[4] = { a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1] };
            const auto y = runSections<numSections> (Float4::load_aligned (in), coefficients, states);

            // The delayed branch's previous output moves from lanes 1 and 3 into lanes 0 and 2.
            const auto delayed = xsimd::swizzle (previous, xsimd::batch_constant<xsimd::batch<uint32_t, SimdBatch::Arch>, 1, 0, 3, 2> {});
            auto out = (delayed + y) * half;
            previous = y;

            if constexpr (withDelay)
            {
                const auto delayedOut = dx + delayAlpha * (out - dy);
                dx = out;
                dy = delayedOut;
                out = delayedOut;
            }

            alignas (16) float lanes[4];
            out.store_aligned (lanes);
            outA[i] = lanes[0];
            outB[i] = lanes[2];
        }

        std::copy (states, states + numSections, pairStates);
        lastDelayed = previous;
        delayInput = dx;
        delayOutput = dy;
    }

    using UpFunction = void (*) (const float*, const float*, float*, float*, size_t, const Float4*, Float4*) noexcept;
    using DownFunction = void (*) (const float*, const float*, float*, float*, size_t, const Float4*, Float4*, Float4&,
                                   Float4, Float4&, Float4&) noexcept;

    template <size_t... counts>
    UpFunction upFor (size_t numSections, std::index_sequence<counts...>) noexcept
    {
        UpFunction result = nullptr;
        ((result = (numSections == counts + 1 ? &upsamplePair<counts + 1> : result)), ...);
        return result;
    }

    template <bool withDelay, size_t... counts>
    DownFunction downFor (size_t numSections, std::index_sequence<counts...>) noexcept
    {
        DownFunction result = nullptr;
        ((result = (numSections == counts + 1 ? &downsamplePair<counts + 1, withDelay> : result)), ...);
        return result;
    }

}

void PolyphaseOversampler::Branches::design (float transitionWidth, float stopbandDecibels)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        transitionWidth, stopbandDecibels);

    // As juce::dsp::Oversampling lists them: the direct path's sections, then the delayed path's
    // after its pure delay (which is the interleaving of the outputs).
    std::vector<float> direct, delayed;
    for (auto* section : structure.directPath)
        direct.push_back (section->coefficients.getReference (0));
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients.getReference (0));

    // Oversampling splits its list into ceil (n / 2) direct and floor (n / 2) delayed sections.
    [[maybe_unused]] const auto total = direct.size() + delayed.size();
    jassert (direct.size() == total - total / 2);

    numSections = std::max (direct.size(), delayed.size());
    jassert (numSections >= 1 && numSections <= maximumSections);

    coefficients.clear();
    for (size_t n = 0; n < numSections; ++n)
    {
        const auto d = n < direct.size() ? direct[n] : 1.0f;
        const auto e = n < delayed.size() ? delayed[n] : 1.0f;
        alignas (16) const float lanes[4] = { d, e, d, e };
        coefficients.push_back (Float4::load_aligned (lanes));
    }
}

void PolyphaseOversampler::Branches::snapToZero() noexcept
{
    // As JUCE_SNAP_TO_ZERO: anything not beyond +-1e-8, not-a-number included, becomes 0.
    const Float4 limit (1.0e-8f);
    const Float4 zero (0.0f);
    for (auto& state : states)
        state = xsimd::select ((state < -limit) || (state > limit), state, zero);
}

void PolyphaseOversampler::prepare (const juce::dsp::ProcessSpec& spec)
{
    numChannels = spec.numChannels;
    numPairs = (numChannels + 1) / 2;
    const auto maximumBlock = static_cast<size_t> (spec.maximumBlockSize);

    for (int n = 0; n < 2; ++n)
    {
        auto& stage = stages[n];
        stage.up.design (upTransitionWidth (n), upStopband (n));
        stage.down.design (downTransitionWidth (n), downStopband (n));
        stage.up.states.assign (numPairs * stage.up.numSections, Float4 (0.0f));
        stage.down.states.assign (numPairs * stage.down.numSections, Float4 (0.0f));
        stage.lastDelayed.assign (numPairs, Float4 (0.0f));
        stage.buffer.setSize (static_cast<int> (numChannels), static_cast<int> (maximumBlock * (n == 0 ? 2 : 4)),
                              false, true, false);
    }
    spareChannel.assign (maximumBlock * factor, 0.0f);

    // The latency and its compensation, worked out as juce::dsp::Oversampling and its
    // DelayLine<float, Thiran> do.
    juce::dsp::Oversampling<float> reference (1, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    const auto uncompensated = reference.getLatencyInSamples();
    auto fraction = 1.0f - (uncompensated - std::floor (uncompensated));
    if (juce::approximatelyEqual (fraction, 1.0f))
        fraction = 0.0f;
    else if (fraction < 0.618f)
        fraction += 1.0f;
    latency = static_cast<int> (uncompensated + fraction);

    delaying = fraction > 0.0f;
    auto delayWhole = static_cast<int> (std::floor (fraction));
    auto delayFraction = fraction - static_cast<float> (delayWhole);
    if (delayFraction < 0.618f && delayWhole >= 1)
    {
        ++delayFraction;
        --delayWhole;
    }
    // The fraction always ends up in (0.618, 1.618), so no whole sample of delay remains.
    jassert (! delaying || delayWhole == 0);
    delayAlpha = (1.0f - delayFraction) / (1.0f + delayFraction);
    delayInput.assign (numPairs, Float4 (0.0f));
    delayOutput.assign (numPairs, Float4 (0.0f));

    reset();
}

void PolyphaseOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.up.states.begin(), stage.up.states.end(), Float4 (0.0f));
        std::fill (stage.down.states.begin(), stage.down.states.end(), Float4 (0.0f));
        std::fill (stage.lastDelayed.begin(), stage.lastDelayed.end(), Float4 (0.0f));
        stage.buffer.clear();
    }
    std::fill (delayInput.begin(), delayInput.end(), Float4 (0.0f));
    std::fill (delayOutput.begin(), delayOutput.end(), Float4 (0.0f));
}

juce::dsp::AudioBlock<float> PolyphaseOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto numSamples = input.getNumSamples();
    const auto numChannelsToRun = std::min (input.getNumChannels(), numChannels);
    upsample (stages[0], input, numChannelsToRun);

    const juce::dsp::AudioBlock<const float> doubled (stages[0].buffer.getArrayOfReadPointers(), numChannelsToRun, 2 * numSamples);
    upsample (stages[1], doubled, numChannelsToRun);

    return juce::dsp::AudioBlock<float> (stages[1].buffer).getSubsetChannelBlock (0, numChannelsToRun).getSubBlock (0, factor * numSamples);
}

void PolyphaseOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numSamples = output.getNumSamples();
    const auto numChannelsToRun = std::min (output.getNumChannels(), numChannels);

    auto doubled = juce::dsp::AudioBlock<float> (stages[0].buffer).getSubsetChannelBlock (0, numChannelsToRun).getSubBlock (0, 2 * numSamples);
    const juce::dsp::AudioBlock<const float> quadrupled (stages[1].buffer.getArrayOfReadPointers(), numChannelsToRun, 4 * numSamples);
    downsample (stages[1], quadrupled, doubled, false);

    const juce::dsp::AudioBlock<const float> doubledIn (stages[0].buffer.getArrayOfReadPointers(), numChannelsToRun, 2 * numSamples);
    auto target = output.getSubsetChannelBlock (0, numChannelsToRun);
    downsample (stages[0], doubledIn, target, true);
}

// A pair whose second channel is prepared but missing from the block runs its first channel
// alone; the second channel's half of the states is put back afterwards, so that the channel
// carries on from its own history when it comes back.
void PolyphaseOversampler::upsample (Stage& stage, const juce::dsp::AudioBlock<const float>& input, size_t numChannelsToRun) noexcept
{
    const auto numSamples = input.getNumSamples();
    const auto numSections = stage.up.numSections;
    const auto run = upFor (numSections, std::make_index_sequence<maximumSections> {});

    for (size_t pair = 0; 2 * pair < numChannelsToRun; ++pair)
    {
        const auto first = 2 * pair;
        const bool single = first + 1 >= numChannelsToRun;
        const bool keepSecond = single && first + 1 < numChannels;
        const auto* a = input.getChannelPointer (first);
        const auto* b = single ? a : input.getChannelPointer (first + 1);
        auto* outA = stage.buffer.getWritePointer (static_cast<int> (first));
        auto* outB = single ? spareChannel.data() : stage.buffer.getWritePointer (static_cast<int> (first + 1));
        auto* states = stage.up.states.data() + pair * numSections;

        Float4 kept[maximumSections];
        if (keepSecond)
            std::copy (states, states + numSections, kept);

        run (a, b, outA, outB, numSamples, stage.up.coefficients.data(), states);

        if (keepSecond)
            for (size_t n = 0; n < numSections; ++n)
                states[n] = firstChannelFrom (states[n], kept[n]);
    }

    stage.up.snapToZero();
}

void PolyphaseOversampler::downsample (Stage& stage, const juce::dsp::AudioBlock<const float>& input,
                                       juce::dsp::AudioBlock<float>& output, bool lastStage) noexcept
{
    const auto numSamples = output.getNumSamples();
    const auto numChannelsToRun = output.getNumChannels();
    const auto numSections = stage.down.numSections;
    const bool withDelay = lastStage && delaying;
    const auto run = withDelay ? downFor<true> (numSections, std::make_index_sequence<maximumSections> {})
                               : downFor<false> (numSections, std::make_index_sequence<maximumSections> {});
    const Float4 alpha (delayAlpha);
    Float4 unusedInput (0.0f), unusedOutput (0.0f);

    for (size_t pair = 0; 2 * pair < numChannelsToRun; ++pair)
    {
        const auto first = 2 * pair;
        const bool single = first + 1 >= numChannelsToRun;
        const bool keepSecond = single && first + 1 < numChannels;
        const auto* a = input.getChannelPointer (first);
        const auto* b = single ? a : input.getChannelPointer (first + 1);
        auto* outA = output.getChannelPointer (first);
        auto* outB = single ? spareChannel.data() : output.getChannelPointer (first + 1);
        auto* states = stage.down.states.data() + pair * numSections;
        auto& lastDelayed = stage.lastDelayed[pair];
        auto& dx = withDelay ? delayInput[pair] : unusedInput;
        auto& dy = withDelay ? delayOutput[pair] : unusedOutput;

        Float4 kept[maximumSections + 3];
        if (keepSecond)
        {
            std::copy (states, states + numSections, kept);
            kept[numSections] = lastDelayed;
            kept[numSections + 1] = dx;
            kept[numSections + 2] = dy;
        }

        run (a, b, outA, outB, numSamples, stage.down.coefficients.data(), states, lastDelayed, alpha, dx, dy);

        if (keepSecond)
        {
            for (size_t n = 0; n < numSections; ++n)
                states[n] = firstChannelFrom (states[n], kept[n]);
            lastDelayed = firstChannelFrom (lastDelayed, kept[numSections]);
            dx = firstChannelFrom (dx, kept[numSections + 1]);
            dy = firstChannelFrom (dy, kept[numSections + 2]);
        }
    }

    stage.down.snapToZero();
}
