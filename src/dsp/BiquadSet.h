#pragma once

#include "dsp/SimdBatch.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <tuple>
#include <vector>

// One second-order IIR section per channel, all with the same coefficients: the filter that the
// filter steps and the saturation's tone shelves run. Coefficients and state are double: the
// shelves at 80 Hz and 650 Hz put their poles and zeros so close to z = 1 at 96 and 192 kHz that
// single precision moves their response by a tenth of a decibel and more. Audio in and out is
// float. Transposed direct form II.
//
// Channels run two at a time, side by side in one two-double register, each lane with exactly the
// operations of a plain channel-by-channel loop, in the same order; an odd channel left over runs
// that loop. Every channel therefore gives the same samples whichever way it is run.
class BiquadSet
{
public:
    // Raw coefficients b0, b1, b2, a0, a1, a2 (not yet divided by a0).
    using Coefficients = std::array<double, 6>;

    // One cleared state per channel of the spec; the coefficients are kept.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Clears the state of the first numChannels channels (of every channel by default).
    void reset (size_t numChannels = std::numeric_limits<size_t>::max()) noexcept;

    // Normalised coefficients b0, b1, b2, a1, a2.
    using Normalised = std::array<double, 5>;

    // The most parts a pass through a block can switch between (see processParts).
    static constexpr int maxParts = 32;

    // The part that setCoefficients gives for the coefficients in use.
    static constexpr int inUse = -1;

    // New coefficients, normalised by a0: in use from the next sample on (inUse), or planned for
    // part k of a pass (see processParts). The state is kept.
    void setCoefficients (const Coefficients& raw, int part = inUse) noexcept;

    // Two sets' new coefficients at once, the same as a setCoefficients call for each.
    static void setCoefficients (BiquadSet& first, const Coefficients& rawFirst, BiquadSet& second,
                                 const Coefficients& rawSecond, int part = inUse) noexcept;

    // Coefficients already normalised, in use or planned as with setCoefficients.
    void setNormalised (const Normalised& normalised, int part = inUse) noexcept
    {
        auto& lanes = (part == inUse ? coefficients : planned[static_cast<size_t> (part)]).lanes;
        for (size_t k = 0; k < normalised.size(); ++k)
            lanes[k][0] = lanes[k][1] = normalised[k];
        if (part != inUse)
            lastPlanned = std::max (lastPlanned, part);
    }

    // Puts in use the coefficients planned for the latest part since the last call, if any were
    // (a bell's companions keep their last design through the parts where the bell cuts).
    void usePlanned() noexcept
    {
        if (lastPlanned == inUse)
            return;
        coefficients = planned[static_cast<size_t> (lastPlanned)];
        lastPlanned = inUse;
    }

    // Runs channel k of the block through section k, in place. Channels beyond the prepared
    // ones are left as they are.
    void process (juce::dsp::AudioBlock<float>& block) noexcept { processChain (block, *this); }

    // Runs the block through the given sets one after another, as successive process() calls
    // would (each set's output rounded to float), in one pass over the samples, so that the
    // processor works on all the sets at once. All must be prepared for the same channels.
    template <typename... Sets>
    static void processChain (juce::dsp::AudioBlock<float>& block, Sets&... sets) noexcept
    {
        const int bounds[2] = { 0, static_cast<int> (block.getNumSamples()) };
        run (block, bounds, 0, 1, { &sets.coefficients... }, sets...);
    }

    // The same through parts first to end - 1 of the block, part k being its samples bounds[k] to
    // bounds[k + 1] - 1, with the coefficients planned for part k: the output and the states are
    // those of a processChain call per part with those coefficients in use, in one pass in which
    // the filters do not stop between parts. Every part's coefficients must be planned before
    // the call.
    template <typename... Sets>
    static void processParts (juce::dsp::AudioBlock<float>& block, const int* bounds, int first, int end,
                              Sets&... sets) noexcept
    {
        run (block, bounds, first, end, { &sets.planned[static_cast<size_t> (first)]... }, sets...);
    }

private:
    using Double2 = SimdBatch::Double2;

    struct State
    {
        double s1 = 0.0, s2 = 0.0;
    };

    // Normalised coefficients b0, b1, b2, a1, a2, each in both lanes of a register, as a pair of
    // channels runs them.
    struct alignas (16) PairCoefficients
    {
        double lanes[5][2];
    };

    // The states of one section of a chain on a pair of channels, in registers. The coefficients
    // are read where they are kept, so that going from one part of a pass to the next moves a
    // pointer instead of copying them.
    struct PairStates
    {
        Double2 s1, s2;

        PairStates (const BiquadSet& set, size_t firstChannel) noexcept;
        void store (BiquadSet& set, size_t firstChannel) const noexcept;

        // Between two parts the states carry on as stored and loaded again.
        void flush() noexcept
        {
            s1 = flushed (s1);
            s2 = flushed (s2);
        }

        Double2 run (const PairCoefficients& c, Double2 x) noexcept
        {
            const auto y = Double2::load_aligned (c.lanes[0]) * x + s1;
            s1 = Double2::load_aligned (c.lanes[1]) * x - Double2::load_aligned (c.lanes[3]) * y + s2;
            s2 = Double2::load_aligned (c.lanes[2]) * x - Double2::load_aligned (c.lanes[4]) * y;
            return y;
        }
    };

    // One channel's sample through one section (the first lane of the coefficients).
    static double runScalar (const PairCoefficients& coefficients, State& state, double x) noexcept
    {
        const auto& c = coefficients.lanes;
        const auto y = c[0][0] * x + state.s1;
        state.s1 = c[1][0] * x - c[3][0] * y + state.s2;
        state.s2 = c[2][0] * x - c[4][0] * y;
        return y;
    }

    // The pass of processChain and processParts: part k runs on the coefficients k - first places
    // after firstCoefficients, for each set.
    template <typename... Sets>
    static void run (juce::dsp::AudioBlock<float>& block, const int* bounds, int first, int end,
                     std::array<const PairCoefficients*, sizeof... (Sets)> firstCoefficients, Sets&... sets) noexcept;

    // The state as it is kept between blocks: a decaying state would otherwise end in subnormal
    // numbers, which are slow on some processors where the caller has not switched them off.
    static double flushed (double s) noexcept { return std::abs (s) < 1.0e-30 ? 0.0 : s; }
    static Double2 flushed (Double2 s) noexcept { return xsimd::select (xsimd::abs (s) < Double2 (1.0e-30), Double2 (0.0), s); }

    // Each lane rounded to float and back, as storing to a float sample and reading it again.
    static Double2 roundedToFloat (Double2 x) noexcept
    {
#if XSIMD_WITH_SSE2
        return _mm_cvtps_pd (_mm_cvtpd_ps (x));
#elif XSIMD_WITH_NEON64
        return vcvt_f64_f32 (vcvt_f32_f64 (x));
#endif
    }

    PairCoefficients coefficients { { { 1.0, 1.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 } } };
    std::array<PairCoefficients, maxParts> planned {};
    int lastPlanned = inUse;   // the latest part planned since the last usePlanned()
    std::vector<State> states;
};

template <typename... Sets>
void BiquadSet::run (juce::dsp::AudioBlock<float>& block, const int* bounds, int first, int end,
                     std::array<const PairCoefficients*, sizeof... (Sets)> firstCoefficients, Sets&... sets) noexcept
{
    static_assert (sizeof... (Sets) >= 1);
    constexpr auto numSets = sizeof... (Sets);
    const auto& firstSet = std::get<0> (std::forward_as_tuple (sets...));
    const auto numChannels = std::min (block.getNumChannels(), firstSet.states.size());
    const auto passStart = static_cast<size_t> (bounds[first]);
    const auto passEnd = static_cast<size_t> (bounds[end]);

    // The samples run in one loop over the pass (with no call in it, so that the states stay in
    // registers); where a part ends, the next one's coefficients are taken.
    size_t channel = 0;
    for (; channel + 1 < numChannels; channel += 2)
    {
        auto* left = block.getChannelPointer (channel);
        auto* right = block.getChannelPointer (channel + 1);
        std::array<PairStates, numSets> sections { PairStates (sets, channel)... };
        auto partCoefficients = firstCoefficients;

        int part = first;
        auto partEnd = static_cast<size_t> (bounds[part + 1]);
        for (auto i = passStart; i < passEnd; ++i)
        {
            while (i == partEnd)
            {
                ++part;
                for (size_t k = 0; k < numSets; ++k)
                {
                    ++partCoefficients[k];
                    sections[k].flush();
                }
                partEnd = static_cast<size_t> (bounds[part + 1]);
            }

            alignas (16) double lanes[2] = { static_cast<double> (left[i]), static_cast<double> (right[i]) };
            auto x = Double2::load_aligned (lanes);
            for (size_t k = 0; k < numSets; ++k)
            {
                x = sections[k].run (*partCoefficients[k], x);
                if (k + 1 < numSets)
                    x = roundedToFloat (x);
            }
            x.store_aligned (lanes);
            left[i] = static_cast<float> (lanes[0]);
            right[i] = static_cast<float> (lanes[1]);
        }

        size_t k = 0;
        (sections[k++].store (sets, channel), ...);
    }

    // An odd channel left over: the scalar loop, part by part.
    if (channel < numChannels)
    {
        auto* samples = block.getChannelPointer (channel);
        std::array<State, numSets> chainStates { sets.states[channel]... };
        auto partCoefficients = firstCoefficients;
        for (int part = first; part < end; ++part)
        {
            if (part > first)
                for (size_t k = 0; k < numSets; ++k)
                {
                    ++partCoefficients[k];
                    chainStates[k] = State { flushed (chainStates[k].s1), flushed (chainStates[k].s2) };
                }

            const auto partEnd = static_cast<size_t> (bounds[part + 1]);
            for (auto i = static_cast<size_t> (bounds[part]); i < partEnd; ++i)
            {
                auto x = static_cast<double> (samples[i]);
                for (size_t k = 0; k < numSets; ++k)
                {
                    x = runScalar (*partCoefficients[k], chainStates[k], x);
                    if (k + 1 < numSets)
                        x = static_cast<double> (static_cast<float> (x));
                }
                samples[i] = static_cast<float> (x);
            }
        }

        size_t k = 0;
        ((sets.states[channel] = State { flushed (chainStates[k].s1), flushed (chainStates[k].s2) }, ++k), ...);
    }
}

inline void BiquadSet::setCoefficients (const Coefficients& raw, int part) noexcept
{
    // Two divisions at a time; each quotient is the correctly rounded one, as with scalar division.
    const Double2 a0 (raw[3]);
    alignas (16) const double numerators[4] = { raw[0], raw[1], raw[2], raw[4] };
    alignas (16) double quotients[4];
    (Double2::load_aligned (numerators) / a0).store_aligned (quotients);
    (Double2::load_aligned (numerators + 2) / a0).store_aligned (quotients + 2);
    setNormalised ({ quotients[0], quotients[1], quotients[2], quotients[3], raw[5] / raw[3] }, part);
}

inline void BiquadSet::setCoefficients (BiquadSet& first, const Coefficients& rawFirst, BiquadSet& second,
                                        const Coefficients& rawSecond, int part) noexcept
{
    // The first set's coefficient in one lane, the second's in the other.
    const auto divided = [&rawFirst, &rawSecond] (size_t index, const Double2& a0)
    {
        alignas (16) const double numerators[2] = { rawFirst[index], rawSecond[index] };
        return Double2::load_aligned (numerators) / a0;
    };
    alignas (16) const double leading[2] = { rawFirst[3], rawSecond[3] };
    const auto a0 = Double2::load_aligned (leading);

    alignas (16) double quotients[5][2];
    size_t k = 0;
    for (const size_t index : { 0, 1, 2, 4, 5 })
        divided (index, a0).store_aligned (quotients[k++]);

    first.setNormalised ({ quotients[0][0], quotients[1][0], quotients[2][0], quotients[3][0], quotients[4][0] }, part);
    second.setNormalised ({ quotients[0][1], quotients[1][1], quotients[2][1], quotients[3][1], quotients[4][1] }, part);
}
