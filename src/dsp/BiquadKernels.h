#pragma once

// The loop of BiquadSet's passes, written once for any two-double xsimd architecture and compiled
// once per instruction set (see BiquadSet). This header includes nothing from JUCE so that a file
// compiled for a newer instruction set shares no inline code with the rest.
//
// Channels run two at a time, side by side in one two-double register; an odd channel left over
// runs in both lanes of its own register, its second lane dropped. Every channel therefore gives
// the same samples whichever way it is run. Each section is the transposed direct form II:
//     y = b0 x + s1;  s1 = b1 x - a1 y + s2;  s2 = b2 x - a2 y.
// On the baseline each product is rounded before the sums, in that order, as the plain
// channel-by-channel loop computes it, so the samples are that loop's to the bit. With FMA the
// lines are fused multiply-adds, s1 = (b1 x + s2) - a1 y: the state comes back to the next sample
// through two operations instead of four, which is what a section's speed waits on, and each line
// is rounded once instead of three times.

#include "dsp/FusedArithmetic.h"

#include <xsimd/xsimd.hpp>

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace BiquadKernels
{
    // Normalised coefficients b0, b1, b2, a1, a2, each in both lanes of a register, as a pair of
    // channels runs them.
    struct alignas (16) PairCoefficients
    {
        double lanes[5][2];
    };

    // A channel's two states; State {} is the cleared one.
    struct State
    {
        double s1, s2;
    };

    // One set in a pass: the coefficients of the pass's first part (each further part's follow in
    // memory) and the states of the set's channels.
    struct SetRun
    {
        const PairCoefficients* coefficients;
        State* states;
        // In a skewed pass (runSkewed), the set's own parts, if it glides: part p is samples
        // partBounds[p] to partBounds[p + 1] - 1 of the pass, on the p th coefficients from
        // `coefficients`, the states flushed between parts; null: one part, the whole pass.
        const int* partBounds = nullptr;
    };

    // The most sets one pass runs.
    constexpr std::size_t maxSets = 12;

    // Runs channels 0 to numChannels - 1 of the block through the sets one after another (each
    // set's output rounded to float), from sample bounds[first] to bounds[end] - 1, part k (its
    // samples bounds[k] to bounds[k + 1] - 1) on each set's k - first th coefficients after the
    // first. Between parts the states are flushed as between blocks. With inputPeaks (numSets
    // floats), each is raised to the largest magnitude of its set's input in the pass, over every
    // channel: the peaks of the blocks between the sets, which the sets' own loop sees anyway.
    using Run = void (*) (float* const* channels, std::size_t numChannels, const int* bounds, int first, int end, const SetRun* sets,
                          std::size_t numSets, float* inputPeaks) noexcept;

    // With `fused`, the sections' lines are fused multiply-adds (only in code compiled for FMA).
    template <class Arch, bool fused>
    struct Kernels
    {
        using Double2 = xsimd::batch<double, Arch>;
        static_assert (Double2::size == 2);

        // Where a set is in its parts during a skewed pass (see SetRun). A member of the
        // kernels, so that each copy of them has its own (no code compiled for AVX2 is shared).
        struct SetParts
        {
            const PairCoefficients* coefficients;   // the present part's
            const int* bounds;
            std::size_t nextBound;   // the sample at which the next part starts (numSamples: none)

            SetParts() = default;   // left unset until a set's run is given
            SetParts (const SetRun& set, std::size_t numSamples) noexcept
                : coefficients (set.coefficients), bounds (set.partBounds), nextBound (numSamples)
            {
                if (bounds != nullptr)
                    nextBound = std::min (static_cast<std::size_t> (bounds[1]), numSamples);
            }

            // Given each of the set's samples in turn, moves on to the part that sample i is in;
            // returns whether it moved.
            bool reach (std::size_t i, std::size_t numSamples) noexcept
            {
                if (i != nextBound)
                    return false;
                while (i == nextBound && nextBound < numSamples)
                {
                    ++coefficients;
                    ++bounds;
                    nextBound = std::min (static_cast<std::size_t> (bounds[1]), numSamples);
                }
                return true;
            }
        };

        // The state as it is kept between blocks: a decaying state would otherwise end in
        // subnormal numbers, which are slow on some processors where the caller has not switched
        // them off.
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

        // The states of one section on a pair of channels, in registers while a pass runs.
        struct PairStates
        {
            Double2 s1, s2;

            void load (const State& a, const State& b) noexcept
            {
                alignas (16) const double first[2] = { a.s1, b.s1 };
                alignas (16) const double second[2] = { a.s2, b.s2 };
                s1 = Double2::load_aligned (first);
                s2 = Double2::load_aligned (second);
            }

            void store (State& a, State& b) const noexcept
            {
                alignas (16) double first[2], second[2];
                flushed (s1).store_aligned (first);
                flushed (s2).store_aligned (second);
                a = State { first[0], second[0] };
                b = State { first[1], second[1] };
            }

            void flush() noexcept
            {
                s1 = flushed (s1);
                s2 = flushed (s2);
            }

            Double2 run (const PairCoefficients& c, Double2 x) noexcept
            {
                const auto b0 = Double2::load_aligned (c.lanes[0]);
                const auto b1 = Double2::load_aligned (c.lanes[1]);
                const auto b2 = Double2::load_aligned (c.lanes[2]);
                const auto a1 = Double2::load_aligned (c.lanes[3]);
                const auto a2 = Double2::load_aligned (c.lanes[4]);
                if constexpr (fused)
                {
                    using FusedArithmetic::mulAdd, FusedArithmetic::subMul;
                    const auto y = mulAdd<true> (b0, x, s1);
                    s1 = subMul<true> (mulAdd<true> (b1, x, s2), a1, y);
                    s2 = subMul<true> (b2 * x, a2, y);
                    return y;
                }
                else
                {
                    const auto y = b0 * x + s1;
                    s1 = b1 * x - a1 * y + s2;
                    s2 = b2 * x - a2 * y;
                    return y;
                }
            }
        };

        template <std::size_t numSets>
        static void run (float* const* channels, std::size_t numChannels, const int* bounds, int first, int end, const SetRun* sets,
                         std::size_t, float*) noexcept
        {
            const auto passStart = static_cast<std::size_t> (bounds[first]);
            const auto passEnd = static_cast<std::size_t> (bounds[end]);

            for (std::size_t channel = 0; channel < numChannels; channel += 2)
            {
                // A lone last channel runs in both lanes; the second lane's output and state are dropped.
                const bool single = channel + 1 == numChannels;
                auto* left = channels[channel];
                auto* right = single ? left : channels[channel + 1];

                PairStates sections[numSets];
                const PairCoefficients* partCoefficients[numSets];
                for (std::size_t k = 0; k < numSets; ++k)
                {
                    const auto& a = sets[k].states[channel];
                    sections[k].load (a, single ? a : sets[k].states[channel + 1]);
                    partCoefficients[k] = sets[k].coefficients;
                }

                // The samples run in one loop over the pass (with no call in it, so that the
                // states stay in registers); where a part ends, the next one's coefficients are taken.
                int part = first;
                auto partEnd = static_cast<std::size_t> (bounds[part + 1]);
                for (auto i = passStart; i < passEnd; ++i)
                {
                    while (i == partEnd)
                    {
                        ++part;
                        for (std::size_t k = 0; k < numSets; ++k)
                        {
                            ++partCoefficients[k];
                            sections[k].flush();
                        }
                        partEnd = static_cast<std::size_t> (bounds[part + 1]);
                    }

                    alignas (16) double lanes[2] = { static_cast<double> (left[i]), static_cast<double> (right[i]) };
                    auto x = Double2::load_aligned (lanes);
                    for (std::size_t k = 0; k < numSets; ++k)
                    {
                        x = sections[k].run (*partCoefficients[k], x);
                        if (k + 1 < numSets)
                            x = roundedToFloat (x);
                    }
                    x.store_aligned (lanes);
                    left[i] = static_cast<float> (lanes[0]);
                    if (! single)
                        right[i] = static_cast<float> (lanes[1]);
                }

                for (std::size_t k = 0; k < numSets; ++k)
                {
                    State dropped {};
                    sections[k].store (sets[k].states[channel], single ? dropped : sets[k].states[channel + 1]);
                }
            }
        }

        // f (integral_constant<k>) for k from the last index down to 0.
        template <std::size_t... indices, typename F>
        static void descending (std::index_sequence<indices...>, F&& f) noexcept
        {
            (f (std::integral_constant<std::size_t, sizeof... (indices) - 1 - indices> {}), ...);
        }

        // The samples of run() over one part (bounds[first] to bounds[first + 1] - 1), each set on
        // its own parts (see SetRun), and the sets' input peaks, with the sets skewed: in step t
        // set k takes sample t - k, which set k - 1 gave in step t - 1. In run() each sample
        // waits on its way through every set before the next can go far, and a long chain holds
        // more samples in flight than the processor can look ahead; here the sets of one step
        // are independent of each other, and the chain's length costs nothing. The sets run in
        // the same arithmetic on the same samples, so the output is run()'s to the bit.
        template <std::size_t numSets>
        static void runSkewed (float* const* channels, std::size_t numChannels, const int* bounds, int first, int, const SetRun* sets,
                               std::size_t, float* inputPeaks) noexcept
        {
            const auto start = static_cast<std::size_t> (bounds[first]);
            const auto numSamples = static_cast<std::size_t> (bounds[first + 1]) - start;
            const auto steps = numSamples + numSets - 1;

            for (std::size_t channel = 0; channel < numChannels; channel += 2)
            {
                const bool single = channel + 1 == numChannels;
                auto* left = channels[channel] + start;
                auto* right = single ? left : channels[channel + 1] + start;

                PairStates sections[numSets];
                Double2 carried[numSets];   // each set's output of the step before, rounded to float
                Double2 peaks[numSets];
                SetParts parts[numSets];
                for (std::size_t k = 0; k < numSets; ++k)
                {
                    parts[k] = SetParts (sets[k], numSamples);
                    const auto& a = sets[k].states[channel];
                    sections[k].load (a, single ? a : sets[k].states[channel + 1]);
                    carried[k] = Double2 (0.0);
                    peaks[k] = Double2 (0.0);
                }

                // From the last set to the first, so that set k takes what set k - 1 gave in the
                // step before; the sets unrolled, so that their states can stay in registers.
                const auto step = [&] (std::size_t t, auto takesSample) noexcept
                {
                    descending (std::make_index_sequence<numSets> {}, [&] (auto index) noexcept
                    {
                        constexpr std::size_t k = decltype (index)::value;
                        if (! takesSample (k))
                            return;
                        Double2 x;
                        if constexpr (k == 0)
                        {
                            alignas (16) const double lanes[2] = { static_cast<double> (left[t]), static_cast<double> (right[t]) };
                            x = Double2::load_aligned (lanes);
                        }
                        else
                        {
                            x = carried[k - 1];
                        }
                        peaks[k] = xsimd::max (peaks[k], xsimd::abs (x));
                        if (parts[k].reach (t - k, numSamples))
                            sections[k].flush();
                        const auto y = sections[k].run (*parts[k].coefficients, x);
                        if constexpr (k + 1 < numSets)
                        {
                            carried[k] = roundedToFloat (y);
                        }
                        else
                        {
                            alignas (16) double lanes[2];
                            y.store_aligned (lanes);
                            left[t - k] = static_cast<float> (lanes[0]);
                            if (! single)
                                right[t - k] = static_cast<float> (lanes[1]);
                        }
                    });
                };
                const auto edge = [&] (std::size_t t) { step (t, [t, numSamples] (std::size_t k) { return k <= t && t - k < numSamples; }); };

                std::size_t t = 0;
                for (; t < std::min (numSets - 1, steps); ++t)
                    edge (t);
                for (; t < numSamples; ++t)
                    step (t, [] (std::size_t) { return true; });
                for (; t < steps; ++t)
                    edge (t);

                for (std::size_t k = 0; k < numSets; ++k)
                {
                    State dropped {};
                    sections[k].store (sets[k].states[channel], single ? dropped : sets[k].states[channel + 1]);
                    alignas (16) double lanes[2];
                    peaks[k].store_aligned (lanes);
                    inputPeaks[k] = std::max (inputPeaks[k], static_cast<float> (std::max (lanes[0], lanes[1])));
                }
            }
        }

        template <bool skewed, std::size_t... counts>
        static Run pick (std::size_t numSets, std::index_sequence<counts...>) noexcept
        {
            Run chosen = skewed ? &runSkewed<maxSets> : &run<maxSets>;
            ((chosen = numSets != counts + 1 ? chosen : skewed ? &runSkewed<counts + 1> : &run<counts + 1>), ...);
            return chosen;
        }

        // The loop for 1 to maxSets sets (more are not run): run(), or runSkewed() when `skewed`.
        static Run runFor (std::size_t numSets, bool skewed) noexcept
        {
            return skewed ? pick<true> (numSets, std::make_index_sequence<maxSets> {})
                           : pick<false> (numSets, std::make_index_sequence<maxSets> {});
        }
    };

#if XSIMD_WITH_SSE2
    // Compiled with AVX2 and FMA in its own file; only called where the processor has both.
    Run runWithFma (std::size_t numSets, bool skewed) noexcept;
#endif
}
