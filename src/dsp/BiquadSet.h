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
// Channels run two at a time, side by side in one two-double register, with the arithmetic of the
// channel-by-channel loop it replaced (kept with the tests as the reference), so the output is the
// same; an odd channel left over runs that loop.
class BiquadSet
{
public:
    // Raw coefficients b0, b1, b2, a0, a1, a2 (not yet divided by a0).
    using Coefficients = std::array<double, 6>;

    // One cleared state per channel of the spec; the coefficients are kept.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Clears the state of the first numChannels channels (of every channel by default).
    void reset (size_t numChannels = std::numeric_limits<size_t>::max()) noexcept;

    // Where new coefficients go: in use from the next sample on, or kept for the next cell of a
    // glide and taken up by useNext().
    enum class Slot
    {
        present,
        next
    };

    // New coefficients, normalised by a0; the state is kept.
    void setCoefficients (const Coefficients& raw, Slot slot = Slot::present) noexcept;

    // Two sets' new coefficients at once, the same as a setCoefficients call for each.
    static void setCoefficients (BiquadSet& first, const Coefficients& rawFirst, BiquadSet& second,
                                 const Coefficients& rawSecond, Slot slot = Slot::present) noexcept;

    // Puts the coefficients set for the next slot in use, if any were set since the last call.
    void useNext() noexcept
    {
        if (! hasNext)
            return;
        hasNext = false;
        take (next, Slot::present);
    }

    // Runs channel k of the block through section k, in place. Channels beyond the prepared
    // ones are left as they are.
    void process (juce::dsp::AudioBlock<float>& block) noexcept { processChain (block, *this); }

    // Runs the block through the given sets one after another, as successive process() calls
    // would (each set's output rounded to float), in one pass over the samples, so that the
    // processor works on all the sets at once. All must be prepared for the same channels.
    template <typename... Sets>
    static void processChain (juce::dsp::AudioBlock<float>& block, Sets&... sets) noexcept;

    // The normalised coefficients b0, b1, b2, a1, a2.
    std::array<double, 5> getCoefficients() const noexcept { return { b0, b1, b2, a1, a2 }; }

private:
    using Double2 = SimdBatch::Double2;

    struct State
    {
        double s1 = 0.0, s2 = 0.0;
    };

    // One section of the chain on a pair of channels, with its coefficients and both states in
    // registers.
    struct PairSection
    {
        Double2 b0, b1, b2, a1, a2, s1, s2;

        PairSection (const BiquadSet& set, size_t firstChannel) noexcept;
        void store (BiquadSet& set, size_t firstChannel) const noexcept;

        Double2 run (Double2 x) noexcept
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    // Normalised coefficients b0, b1, b2, a1, a2 into the slot.
    void take (const std::array<double, 5>& normalised, Slot slot) noexcept
    {
        if (slot == Slot::next)
        {
            next = normalised;
            hasNext = true;
            return;
        }
        b0 = normalised[0];
        b1 = normalised[1];
        b2 = normalised[2];
        a1 = normalised[3];
        a2 = normalised[4];
    }

    static double runScalar (const BiquadSet& set, State& state, double x) noexcept
    {
        const auto y = set.b0 * x + state.s1;
        state.s1 = set.b1 * x - set.a1 * y + state.s2;
        state.s2 = set.b2 * x - set.a2 * y;
        return y;
    }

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

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    std::array<double, 5> next {};
    bool hasNext = false;
    std::vector<State> states;
};

template <typename... Sets>
void BiquadSet::processChain (juce::dsp::AudioBlock<float>& block, Sets&... sets) noexcept
{
    static_assert (sizeof... (Sets) >= 1);
    const auto& first = std::get<0> (std::forward_as_tuple (sets...));
    const auto numChannels = std::min (block.getNumChannels(), first.states.size());
    const auto numSamples = block.getNumSamples();

    size_t channel = 0;
    for (; channel + 1 < numChannels; channel += 2)
    {
        auto* left = block.getChannelPointer (channel);
        auto* right = block.getChannelPointer (channel + 1);
        std::array<PairSection, sizeof... (Sets)> sections { PairSection (sets, channel)... };

        for (size_t i = 0; i < numSamples; ++i)
        {
            alignas (16) double lanes[2] = { static_cast<double> (left[i]), static_cast<double> (right[i]) };
            auto x = Double2::load_aligned (lanes);
            for (size_t k = 0; k < sections.size(); ++k)
            {
                x = sections[k].run (x);
                if (k + 1 < sections.size())
                    x = roundedToFloat (x);
            }
            x.store_aligned (lanes);
            left[i] = static_cast<float> (lanes[0]);
            right[i] = static_cast<float> (lanes[1]);
        }

        size_t k = 0;
        (sections[k++].store (sets, channel), ...);
    }

    // An odd channel left over: the scalar loop.
    if (channel < numChannels)
    {
        auto* samples = block.getChannelPointer (channel);
        std::array<State, sizeof... (Sets)> chainStates { sets.states[channel]... };
        const std::array<const BiquadSet*, sizeof... (Sets)> chain { &sets... };

        for (size_t i = 0; i < numSamples; ++i)
        {
            auto x = static_cast<double> (samples[i]);
            for (size_t k = 0; k < chain.size(); ++k)
            {
                x = runScalar (*chain[k], chainStates[k], x);
                if (k + 1 < chain.size())
                    x = static_cast<double> (static_cast<float> (x));
            }
            samples[i] = static_cast<float> (x);
        }

        size_t k = 0;
        ((sets.states[channel] = State { flushed (chainStates[k].s1), flushed (chainStates[k].s2) }, ++k), ...);
    }
}
