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

    float* lanesOf (Float4* v) noexcept { return reinterpret_cast<float*> (v); }
    const float* lanesOf (const std::vector<Float4>& v) noexcept { return reinterpret_cast<const float*> (v.data()); }

    // Lanes 0 and 1 (a pair's first channel) from `updated`, lanes 2 and 3 (its second) from `kept`.
    Float4 firstChannelFrom (Float4 updated, Float4 kept) noexcept
    {
        alignas (16) const float lanes[4] = { 1.0f, 1.0f, 0.0f, 0.0f };
        return xsimd::select (Float4::load_aligned (lanes) > Float4 (0.5f), updated, kept);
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
    jassert (numSections <= OversamplerKernels::maxSections);

    coefficients.clear();
    for (size_t n = 0; n < numSections; ++n)
    {
        const auto d = n < direct.size() ? direct[n] : 1.0f;
        const auto e = n < delayed.size() ? delayed[n] : 1.0f;
        alignas (16) const float lanes[4] = { d, e, d, e };
        coefficients.push_back (Float4::load_aligned (lanes));
    }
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
    }
    pairStates.assign (numPairs * pairStateCount, Float4 (0.0f));
    kept.assign (pairStateCount + std::max (stages[0].up.numSections + stages[1].up.numSections,
                                            stages[0].down.numSections + stages[1].down.numSections),
                 Float4 (0.0f));
    oversampled.setSize (static_cast<int> (numChannels), static_cast<int> (maximumBlock * factor), false, true, false);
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

    loops = OversamplerKernels::Kernels<SimdBatch::Arch, false>::loopsFor (stages[0].up.numSections, stages[1].up.numSections,
                                                                     stages[1].down.numSections, stages[0].down.numSections, delaying);
#if XSIMD_WITH_SSE2
    if (useFma)
        loops = OversamplerKernels::loopsWithFma (stages[0].up.numSections, stages[1].up.numSections, stages[1].down.numSections,
                                                  stages[0].down.numSections, delaying);
#endif

    reset();
}

void PolyphaseOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.up.states.begin(), stage.up.states.end(), Float4 (0.0f));
        std::fill (stage.down.states.begin(), stage.down.states.end(), Float4 (0.0f));
    }
    std::fill (pairStates.begin(), pairStates.end(), Float4 (0.0f));
    oversampled.clear();
    upPosition = downPosition = 0;
}

juce::dsp::AudioBlock<float> PolyphaseOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto numSamples = input.getNumSamples();
    const auto numChannelsToRun = std::min (input.getNumChannels(), numChannels);
    upsample (input, numChannelsToRun);
    return juce::dsp::AudioBlock<float> (oversampled).getSubsetChannelBlock (0, numChannelsToRun).getSubBlock (0, factor * numSamples);
}

void PolyphaseOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numSamples = output.getNumSamples();
    const auto numChannelsToRun = std::min (output.getNumChannels(), numChannels);
    const juce::dsp::AudioBlock<const float> quadrupled (oversampled.getArrayOfReadPointers(), numChannelsToRun, factor * numSamples);
    auto target = output.getSubsetChannelBlock (0, numChannelsToRun);
    downsample (quadrupled, target);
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

// The states a pair's run moves, kept aside when the pair's second channel is missing from the
// block and put back in its lanes afterwards, so that the channel carries on from its own history
// when it comes back.
void PolyphaseOversampler::keepStates (std::initializer_list<StateSpan> moved) noexcept
{
    size_t k = 0;
    for (const auto& [states, count] : moved)
        for (size_t n = 0; n < count; ++n)
            kept[k++] = states[n];
}

void PolyphaseOversampler::restoreSecondChannel (std::initializer_list<StateSpan> moved) noexcept
{
    size_t k = 0;
    for (const auto& [states, count] : moved)
        for (size_t n = 0; n < count; ++n)
            states[n] = firstChannelFrom (states[n], kept[k++]);
}

void PolyphaseOversampler::upsample (const juce::dsp::AudioBlock<const float>& input, size_t numChannelsToRun) noexcept
{
    auto& first = stages[0].up;
    auto& second = stages[1].up;

    const auto numSamples = input.getNumSamples();
    for (size_t pair = 0; 2 * pair < numChannelsToRun; ++pair)
    {
        const auto [channel, single, keepSecond, a, b] = channelsOfPair (input, pair, numChannelsToRun);
        auto* outA = oversampled.getWritePointer (static_cast<int> (channel));
        auto* outB = single ? spareChannel.data() : oversampled.getWritePointer (static_cast<int> (channel + 1));
        auto* firstStates = first.states.data() + pair * first.numSections;
        auto* secondStates = second.states.data() + pair * second.numSections;

        if (keepSecond)
            keepStates ({ { firstStates, first.numSections }, { secondStates, second.numSections } });

        loops.up (a, b, outA, outB, numSamples, OversamplerKernels::snapInterval - upPosition,
                  { lanesOf (first.coefficients), lanesOf (firstStates), first.numSections },
                  { lanesOf (second.coefficients), lanesOf (secondStates), second.numSections });

        if (keepSecond)
            restoreSecondChannel ({ { firstStates, first.numSections }, { secondStates, second.numSections } });
    }
    upPosition = (upPosition + numSamples) % OversamplerKernels::snapInterval;
}

void PolyphaseOversampler::downsample (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numChannelsToRun = output.getNumChannels();
    auto& first = stages[0].down;
    auto& second = stages[1].down;

    const auto numSamples = output.getNumSamples();
    for (size_t pair = 0; 2 * pair < numChannelsToRun; ++pair)
    {
        const auto [channel, single, keepSecond, a, b] = channelsOfPair (input, pair, numChannelsToRun);
        auto* outA = output.getChannelPointer (channel);
        auto* outB = single ? spareChannel.data() : output.getChannelPointer (channel + 1);
        auto* firstStates = first.states.data() + pair * first.numSections;
        auto* secondStates = second.states.data() + pair * second.numSections;
        auto* pairState = pairStates.data() + pair * pairStateCount;   // the stages' last outputs, the delay's in and out

        if (keepSecond)
            keepStates ({ { firstStates, first.numSections }, { secondStates, second.numSections }, { pairState, pairStateCount } });

        loops.down (a, b, outA, outB, numSamples, OversamplerKernels::snapInterval - downPosition,
                    { lanesOf (second.coefficients), lanesOf (secondStates), second.numSections },
                    { lanesOf (first.coefficients), lanesOf (firstStates), first.numSections },
                    { lanesOf (pairState), lanesOf (pairState + 1), lanesOf (pairState + 2), lanesOf (pairState + 3) }, delayAlpha);

        if (keepSecond)
            restoreSecondChannel ({ { firstStates, first.numSections }, { secondStates, second.numSections }, { pairState, pairStateCount } });
    }
    downPosition = (downPosition + numSamples) % OversamplerKernels::snapInterval;
}
