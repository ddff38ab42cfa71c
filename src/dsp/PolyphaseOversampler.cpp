#include "dsp/PolyphaseOversampler.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Float4 = SimdBatch::Float4;

    // The two half-band stages: stage n has transition widths 0.10 (up) and 0.12 (down), halved
    // for the first stage, and stopbands of -90 and -75 dB, 10 dB higher per stage (the designs
    // of juce::dsp::Oversampling at its maximum quality).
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


    // The cascaded sections of both branches: each section y = c x + s; s = x - c y, as the
    // allpass sections of juce::dsp::Oversampling compute it.
    inline Float4 runSections (Float4 x, const Float4* coefficients, Float4* states, size_t numSections) noexcept
    {
        for (size_t n = 0; n < numSections; ++n)
        {
            const auto y = coefficients[n] * x + states[n];
            states[n] = x - coefficients[n] * y;
            x = y;
        }
        return x;
    }

    // The kernels below take their section count as a template argument, so that the states stay
    // in registers across the samples; with 0 they take it at run time instead and work on the
    // states where they are kept. The designs here have two to four sections per branch; counts up
    // to six get their own kernels, any other count the run-time one.
    template <size_t fixedSections>
    struct SectionStates
    {
        SectionStates (Float4* kept, size_t count) noexcept : where (kept), numSections (fixedSections > 0 ? fixedSections : count)
        {
            if constexpr (fixedSections > 0)
                std::copy (kept, kept + fixedSections, local);
        }

        ~SectionStates()
        {
            if constexpr (fixedSections > 0)
                std::copy (local, local + fixedSections, where);
        }

        Float4* data() noexcept
        {
            if constexpr (fixedSections > 0)
                return local;
            else
                return where;
        }

        Float4 local[fixedSections > 0 ? fixedSections : 1];
        Float4* where;
        const size_t numSections;
    };

    template <size_t fixedSections>
    void upsamplePair (const float* a, const float* b, float* outA, float* outB, size_t numSamples,
                       const Float4* coefficients, Float4* pairStates, size_t numSections) noexcept
    {
        SectionStates<fixedSections> states (pairStates, numSections);

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto y = runSections (loadPair (a[i], b[i]), coefficients, states.data(), states.numSections);
            alignas (16) float lanes[4];
            y.store_aligned (lanes);
            outA[2 * i] = lanes[0];
            outA[2 * i + 1] = lanes[1];
            outB[2 * i] = lanes[2];
            outB[2 * i + 1] = lanes[3];
        }
    }

    // Downsamples one pair: lanes 0 and 2 of the result are the outputs, the mean of the direct
    // branch's output and the delayed branch's previous one. With a delay, the Thiran allpass
    // follows in the same loop.
    template <size_t fixedSections, bool withDelay>
    void downsamplePair (const float* a, const float* b, float* outA, float* outB, size_t numSamples,
                         const Float4* coefficients, Float4* pairStates, size_t numSections, Float4& lastDelayed,
                         Float4 delayAlpha, Float4& delayInput, Float4& delayOutput) noexcept
    {
        SectionStates<fixedSections> states (pairStates, numSections);
        auto previous = lastDelayed;
        auto dx = delayInput;
        auto dy = delayOutput;
        const Float4 half (0.5f);

        for (size_t i = 0; i < numSamples; ++i)
        {
            alignas (16) const float in[4] = { a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1] };
            const auto y = runSections (Float4::load_aligned (in), coefficients, states.data(), states.numSections);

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

        lastDelayed = previous;
        delayInput = dx;
        delayOutput = dy;
    }

    using UpFunction = void (*) (const float*, const float*, float*, float*, size_t, const Float4*, Float4*, size_t) noexcept;
    using DownFunction = void (*) (const float*, const float*, float*, float*, size_t, const Float4*, Float4*, size_t,
                                   Float4&, Float4, Float4&, Float4&) noexcept;

    UpFunction upFor (size_t numSections) noexcept
    {
        switch (numSections)
        {
            case 1: return &upsamplePair<1>;
            case 2: return &upsamplePair<2>;
            case 3: return &upsamplePair<3>;
            case 4: return &upsamplePair<4>;
            case 5: return &upsamplePair<5>;
            case 6: return &upsamplePair<6>;
            default: return &upsamplePair<0>;
        }
    }

    template <bool withDelay>
    DownFunction downFor (size_t numSections) noexcept
    {
        switch (numSections)
        {
            case 1: return &downsamplePair<1, withDelay>;
            case 2: return &downsamplePair<2, withDelay>;
            case 3: return &downsamplePair<3, withDelay>;
            case 4: return &downsamplePair<4, withDelay>;
            case 5: return &downsamplePair<5, withDelay>;
            case 6: return &downsamplePair<6, withDelay>;
            default: return &downsamplePair<0, withDelay>;
        }
    }

    // The delay of a half-band stage's pair of allpass paths at low frequencies: the phase delay,
    // at a ten-thousandth of the sample rate, of the single IIR filter that the two paths summed
    // are. Worked out in single precision as juce::dsp::Oversampling works it out, so that the
    // latency, and the fractional delay that makes it whole, come out the same to the bit.
    float lowFrequencyDelay (const juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure)
    {
        using Polynomial = juce::dsp::Polynomial<float>;
        constexpr auto one = 1.0f;
        Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });

        auto multiply = [] (Polynomial& numerator, Polynomial& denominator, const juce::dsp::IIR::Coefficients<float>& section)
        {
            const auto* c = section.getRawCoefficients();
            if (section.getFilterOrder() == 1)
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[2] }));
            }
            else
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1], c[2] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[3], c[4] }));
            }
        };
        for (auto* section : structure.directPath)
            multiply (numerator1, denominator1, *section);
        for (auto* section : structure.delayedPath)
            multiply (numerator2, denominator2, *section);

        auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
        auto denominator = denominator1.getProductWith (denominator2);

        juce::dsp::IIR::Coefficients<float> combined;
        combined.coefficients.clear();
        const auto inversion = one / denominator[0];
        for (int i = 0; i <= numerator.getOrder(); ++i)
            combined.coefficients.add (numerator[i] * inversion);
        for (int i = 1; i <= denominator.getOrder(); ++i)
            combined.coefficients.add (denominator[i] * inversion);

        constexpr double frequency = 0.0001;
        return static_cast<float> (-combined.getPhaseForFrequency (frequency, 1.0) / (frequency * juce::MathConstants<double>::twoPi));
    }
}

void PolyphaseOversampler::Branches::design (float transitionWidth, float stopbandDecibels)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        transitionWidth, stopbandDecibels);
    delay = lowFrequencyDelay (structure);

    // As juce::dsp::Oversampling lists them: the direct path's sections, then the delayed path's
    // after its pure delay (which is the interleaving of the outputs).
    // Each section is a first-order allpass whose one coefficient comes first.
    std::vector<float> direct, delayed;
    for (const auto* section : structure.directPath)
        direct.push_back (*section->getRawCoefficients());
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        delayed.push_back (*structure.delayedPath.getUnchecked (i)->getRawCoefficients());

    // Oversampling splits its list into ceil (n / 2) direct and floor (n / 2) delayed sections.
    [[maybe_unused]] const auto total = direct.size() + delayed.size();
    jassert (direct.size() == total - total / 2);

    numSections = std::max (direct.size(), delayed.size());
    kept.assign (numSections + 3, Float4 (0.0f));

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

    // The latency at the host rate: each stage's delay (at its own rate, so divided by the
    // oversampling factor reached after it), then made whole with a fractional delay, worked out
    // as juce::dsp::Oversampling and its DelayLine<float, Thiran> do.
    auto uncompensated = 0.0f;
    for (int n = 0, order = 2; n < 2; ++n, order *= 2)
        uncompensated += (stages[n].up.delay + stages[n].down.delay) / static_cast<float> (order);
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

// The channels of one pair of a block: the first and, unless the block ends before it, the second
// (a lone first channel is read in both lanes). keepSecond: the pair's second channel is prepared
// but missing from the block, so its half of the states must be put back after the run.
PolyphaseOversampler::PairOfChannels PolyphaseOversampler::channelsOfPair (const juce::dsp::AudioBlock<const float>& input,
                                                                           size_t pair, size_t numChannelsToRun) const noexcept
{
    const auto first = 2 * pair;
    const bool single = first + 1 >= numChannelsToRun;
    const auto* a = input.getChannelPointer (first);
    return { first, single, single && first + 1 < numChannels, a, single ? a : input.getChannelPointer (first + 1) };
}

// A pair whose second channel is prepared but missing from the block runs its first channel
// alone; the second channel's half of the states is put back afterwards, so that the channel
// carries on from its own history when it comes back.
void PolyphaseOversampler::upsample (Stage& stage, const juce::dsp::AudioBlock<const float>& input, size_t numChannelsToRun) noexcept
{
    const auto numSamples = input.getNumSamples();
    const auto numSections = stage.up.numSections;
    const auto run = upFor (numSections);

    for (size_t pair = 0; 2 * pair < numChannelsToRun; ++pair)
    {
        const auto [first, single, keepSecond, a, b] = channelsOfPair (input, pair, numChannelsToRun);
        auto* outA = stage.buffer.getWritePointer (static_cast<int> (first));
        auto* outB = single ? spareChannel.data() : stage.buffer.getWritePointer (static_cast<int> (first + 1));
        auto* states = stage.up.states.data() + pair * numSections;

        auto* kept = stage.up.kept.data();
        if (keepSecond)
            std::copy (states, states + numSections, kept);

        run (a, b, outA, outB, numSamples, stage.up.coefficients.data(), states, numSections);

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
    const auto run = withDelay ? downFor<true> (numSections) : downFor<false> (numSections);
    const Float4 alpha (delayAlpha);
    Float4 unusedInput (0.0f), unusedOutput (0.0f);

    for (size_t pair = 0; 2 * pair < numChannelsToRun; ++pair)
    {
        const auto [first, single, keepSecond, a, b] = channelsOfPair (input, pair, numChannelsToRun);
        auto* outA = output.getChannelPointer (first);
        auto* outB = single ? spareChannel.data() : output.getChannelPointer (first + 1);
        auto* states = stage.down.states.data() + pair * numSections;
        auto& lastDelayed = stage.lastDelayed[pair];
        auto& dx = withDelay ? delayInput[pair] : unusedInput;
        auto& dy = withDelay ? delayOutput[pair] : unusedOutput;

        auto* kept = stage.down.kept.data();
        if (keepSecond)
        {
            std::copy (states, states + numSections, kept);
            kept[numSections] = lastDelayed;
            kept[numSections + 1] = dx;
            kept[numSections + 2] = dy;
        }

        run (a, b, outA, outB, numSamples, stage.down.coefficients.data(), states, numSections, lastDelayed, alpha, dx, dy);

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
