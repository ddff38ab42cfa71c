// The filters' loop for processors with AVX2 and FMA: the same two-double registers (as xsimd's
// SSE4.2 batches, which no other code instantiates), each section's lines as fused multiply-adds. This file (with the other kernels' files) is compiled
// with -mavx2 -mfma, and BiquadSet calls into it only after asking the processor.
//
// The skewed pass (see Kernels::runSkewed) here runs two sets in one register: a pair of
// channels takes a four-double register, [set k on both channels, set k + 1 on both channels],
// and a lone channel a two-double one, [set k, set k + 1]. The pass is skewed by two samples a
// set (in step t set k takes sample t - 2k): the half of a register that takes the other half's
// output takes it from two steps before, so a register waits on itself (a shuffle, the section's
// first line and the rounding to float) once in two steps. Each lane does what runSkewed's lane
// does for its set and sample, so the samples are the same to the bit, in half the operations.
// An odd last set is paired with a set that passes its input through unchanged (b0 = 1, the rest
// 0: y = 1 x + 0 exactly, and the states stay 0).
#include "dsp/BiquadKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace BiquadKernels
{
    namespace
    {
        // Two sets on a pair of channels: each half of a register is one set's two channels.
        struct Wide
        {
            using Reg = __m256d;
            using Half = __m128d;

            static Reg combine (Half low, Half high) noexcept { return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1); }
            static Reg coefficient (const PairCoefficients& first, const PairCoefficients& second, int k) noexcept
            {
                return combine (_mm_load_pd (first.lanes[k]), _mm_load_pd (second.lanes[k]));
            }
            // [the earlier register's second set, the later register's first set]: each set's
            // input is what the set before it gave in the step before.
            static Reg shifted (Reg earlier, Reg later) noexcept { return _mm256_permute2f128_pd (earlier, later, 0x21); }
            static Reg enter (Half sample, Reg later) noexcept { return combine (sample, _mm256_castpd256_pd128 (later)); }
            static Reg roundedToFloat (Reg x) noexcept { return _mm256_cvtps_pd (_mm256_cvtpd_ps (x)); }
            static Reg abs (Reg x) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), x); }
            static Reg max (Reg a, Reg b) noexcept { return _mm256_max_pd (a, b); }
            static Reg fma (Reg a, Reg b, Reg c) noexcept { return _mm256_fmadd_pd (a, b, c); }
            static Reg fnma (Reg a, Reg b, Reg c) noexcept { return _mm256_fnmadd_pd (a, b, c); }
            static Reg mul (Reg a, Reg b) noexcept { return _mm256_mul_pd (a, b); }
            static Reg zero() noexcept { return _mm256_setzero_pd(); }
            static Reg flushed (Reg s) noexcept
            {
                const auto tiny = _mm256_cmp_pd (abs (s), _mm256_set1_pd (1.0e-30), _CMP_LT_OQ);
                return _mm256_andnot_pd (tiny, s);
            }
            // The low half of `first`, the high half of `second`.
            static Reg lowFromFirst (Reg first, Reg second) noexcept { return _mm256_blend_pd (first, second, 0xc); }
            static Half high (Reg x) noexcept { return _mm256_extractf128_pd (x, 1); }
        };

        // Two sets on one channel: each lane is one set.
        struct Narrow
        {
            using Reg = __m128d;
            using Half = __m128d;   // the channel's sample in lane 0

            static Reg coefficient (const PairCoefficients& first, const PairCoefficients& second, int k) noexcept
            {
                return _mm_unpacklo_pd (_mm_load_pd (first.lanes[k]), _mm_load_pd (second.lanes[k]));
            }
            static Reg shifted (Reg earlier, Reg later) noexcept { return _mm_shuffle_pd (earlier, later, 0x1); }
            static Reg enter (Half sample, Reg later) noexcept { return _mm_unpacklo_pd (sample, later); }
            static Reg roundedToFloat (Reg x) noexcept { return _mm_cvtps_pd (_mm_cvtpd_ps (x)); }
            static Reg abs (Reg x) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), x); }
            static Reg max (Reg a, Reg b) noexcept { return _mm_max_pd (a, b); }
            static Reg fma (Reg a, Reg b, Reg c) noexcept { return _mm_fmadd_pd (a, b, c); }
            static Reg fnma (Reg a, Reg b, Reg c) noexcept { return _mm_fnmadd_pd (a, b, c); }
            static Reg mul (Reg a, Reg b) noexcept { return _mm_mul_pd (a, b); }
            static Reg zero() noexcept { return _mm_setzero_pd(); }
            static Reg flushed (Reg s) noexcept
            {
                const auto tiny = _mm_cmplt_pd (abs (s), _mm_set1_pd (1.0e-30));
                return _mm_andnot_pd (tiny, s);
            }
            static Reg lowFromFirst (Reg first, Reg second) noexcept { return _mm_blend_pd (first, second, 0x2); }
            static Half high (Reg x) noexcept { return _mm_unpackhi_pd (x, x); }
        };

        using SetParts = Kernels<xsimd::sse4_2, true>::SetParts;

        constexpr PairCoefficients passThrough { { { 1.0, 1.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 } } };

        // f (integral_constant<j>) for j from the last index down to 0.
        template <std::size_t... indices, typename F>
        void descending (std::index_sequence<indices...>, F&& f) noexcept
        {
            (f (std::integral_constant<std::size_t, sizeof... (indices) - 1 - indices> {}), ...);
        }

        double flushed (double s) noexcept { return std::abs (s) < 1.0e-30 ? 0.0 : s; }

        // The skewed pass of numSets sets on one pair of channels (Wide) or one channel (Narrow),
        // numPairs registers of two sets each.
        template <typename Layout, std::size_t numPairs, bool withParts>
        void runPaired (float* left, float* right, std::size_t numSamples, const SetRun* sets, std::size_t numSets, std::size_t channel,
                        float* inputPeaks) noexcept
        {
            using Reg = typename Layout::Reg;
            constexpr bool wide = std::is_same_v<Layout, Wide>;
            const auto lastSet = 2 * numPairs - 1;   // the pass-through set when numSets is odd

            SetParts parts[2 * numPairs];
            for (std::size_t k = 0; k < numSets; ++k)
                parts[k] = SetParts (sets[k], numSamples);
            const auto coefficientsOf = [&] (std::size_t k) -> const PairCoefficients& { return k < numSets ? *parts[k].coefficients : passThrough; };

            Reg b0[numPairs], b1[numPairs], b2[numPairs], a1[numPairs], a2[numPairs];
            const auto design = [&] (auto index) noexcept
            {
                constexpr std::size_t j = decltype (index)::value;
                const auto& first = coefficientsOf (2 * j);
                const auto& second = coefficientsOf (2 * j + 1);
                b0[j] = Layout::coefficient (first, second, 0);
                b1[j] = Layout::coefficient (first, second, 1);
                b2[j] = Layout::coefficient (first, second, 2);
                a1[j] = Layout::coefficient (first, second, 3);
                a2[j] = Layout::coefficient (first, second, 4);
            };
            // given: each register's output of the step before, rounded to float; givenBefore: of the
            // step before that, which the sets after take.
            Reg s1[numPairs], s2[numPairs], given[numPairs], givenBefore[numPairs], peaks[numPairs];
            descending (std::make_index_sequence<numPairs> {}, design);
            for (std::size_t j = 0; j < numPairs; ++j)
            {
                alignas (32) double firstStates[4] = {}, secondStates[4] = {};   // lanes as the register's
                for (std::size_t half = 0; half < 2; ++half)
                {
                    const auto k = 2 * j + half;
                    if (k >= numSets)
                        continue;
                    const auto& a = sets[k].states[channel];
                    const auto& b = wide ? sets[k].states[channel + 1] : a;
                    const auto lane = wide ? 2 * half : half;
                    firstStates[lane] = a.s1;
                    secondStates[lane] = a.s2;
                    if (wide)
                    {
                        firstStates[lane + 1] = b.s1;
                        secondStates[lane + 1] = b.s2;
                    }
                }
                if constexpr (wide)
                {
                    s1[j] = _mm256_load_pd (firstStates);
                    s2[j] = _mm256_load_pd (secondStates);
                }
                else
                {
                    s1[j] = _mm_load_pd (firstStates);
                    s2[j] = _mm_load_pd (secondStates);
                }
                given[j] = Layout::zero();
                givenBefore[j] = Layout::zero();
                peaks[j] = Layout::zero();
            }

            const auto input = [&] (std::size_t i) noexcept
            {
                if constexpr (wide)
                    return _mm_set_pd (static_cast<double> (right[i]), static_cast<double> (left[i]));
                else
                    return _mm_set_sd (static_cast<double> (left[i]));
            };

            // Where sets move on to their next part: before the step in which set k takes sample
            // nextBound, that part's coefficients and the set's states flushed. The steps between
            // such events run with no check of parts.
            constexpr auto none = std::size_t (-1);
            std::size_t eventAt[2 * numPairs];   // per set, the step of its next part, or none
            const auto eventOf = [&] (std::size_t k) noexcept
            {
                return k < numSets && parts[k].nextBound < numSamples ? parts[k].nextBound + 2 * k : none;
            };
            for (std::size_t k = 0; k < 2 * numPairs; ++k)
                eventAt[k] = eventOf (k);
            const auto nextEvent = [&] () noexcept
            {
                auto soonest = none;
                for (std::size_t k = 0; k < 2 * numPairs; ++k)
                    soonest = std::min (soonest, eventAt[k]);
                return soonest;
            };
            const auto movePair = [&] (auto index, std::size_t t) noexcept
            {
                {
                    constexpr std::size_t j = decltype (index)::value;
                    const bool lowMoves = eventAt[2 * j] == t, highMoves = eventAt[2 * j + 1] == t;
                    if (! lowMoves && ! highMoves)
                        return;
                    if (lowMoves)
                    {
                        parts[2 * j].reach (t - 4 * j, numSamples);
                        eventAt[2 * j] = eventOf (2 * j);
                    }
                    if (highMoves)
                    {
                        parts[2 * j + 1].reach (t - 4 * j - 2, numSamples);
                        eventAt[2 * j + 1] = eventOf (2 * j + 1);
                    }
                    design (index);
                    const auto flushedS1 = Layout::flushed (s1[j]), flushedS2 = Layout::flushed (s2[j]);
                    s1[j] = highMoves ? (lowMoves ? flushedS1 : Layout::lowFromFirst (s1[j], flushedS1)) : Layout::lowFromFirst (flushedS1, s1[j]);
                    s2[j] = highMoves ? (lowMoves ? flushedS2 : Layout::lowFromFirst (s2[j], flushedS2)) : Layout::lowFromFirst (flushedS2, s2[j]);
                }
            };

            // One step; `active (k)` says whether set k has a sample in it (always, in the body).
            // With `checking`, each register first moves its sets to their next parts where
            // they reach them.
            // A register whose sets both have none only passes its outputs on; one with one set
            // idle keeps that set's states and leaves its input out of the peak.
            const auto step = [&] (std::size_t t, auto active, auto checking) noexcept
            {
                // From the last register to the first, so that each takes what the one before it
                // gave in the step before.
                descending (std::make_index_sequence<numPairs> {}, [&] (auto index) noexcept
                {
                    constexpr std::size_t j = decltype (index)::value;
                    if constexpr (decltype (checking)::value)
                        movePair (index, t);
                    const bool lowOn = active (2 * j), highOn = active (2 * j + 1);
                    if (! lowOn && ! highOn)
                    {
                        givenBefore[j] = given[j];
                        return;
                    }
                    Reg x;
                    if constexpr (j == 0)
                        x = Layout::enter (input (lowOn ? t : 0), givenBefore[0]);
                    else
                        x = Layout::shifted (givenBefore[j - 1], givenBefore[j]);
                    const auto y = Layout::fma (b0[j], x, s1[j]);
                    auto newS1 = Layout::fnma (a1[j], y, Layout::fma (b1[j], x, s2[j]));
                    auto newS2 = Layout::fnma (a2[j], y, Layout::mul (b2[j], x));
                    auto magnitude = Layout::abs (x);
                    if (! highOn)
                    {
                        newS1 = Layout::lowFromFirst (newS1, s1[j]);
                        newS2 = Layout::lowFromFirst (newS2, s2[j]);
                        magnitude = Layout::lowFromFirst (magnitude, Layout::zero());
                    }
                    else if (! lowOn)
                    {
                        newS1 = Layout::lowFromFirst (s1[j], newS1);
                        newS2 = Layout::lowFromFirst (s2[j], newS2);
                        magnitude = Layout::lowFromFirst (Layout::zero(), magnitude);
                    }
                    s1[j] = newS1;
                    s2[j] = newS2;
                    peaks[j] = Layout::max (peaks[j], magnitude);
                    givenBefore[j] = given[j];
                    given[j] = Layout::roundedToFloat (y);
                });

                if (active (lastSet))
                {
                    const auto out = Layout::high (given[numPairs - 1]);
                    const auto i = t - 2 * lastSet;
                    left[i] = static_cast<float> (_mm_cvtsd_f64 (out));
                    if constexpr (wide)
                        right[i] = static_cast<float> (_mm_cvtsd_f64 (_mm_unpackhi_pd (out, out)));
                }
            };

            std::size_t t = 0;
            auto event = nextEvent();
            const auto runUntil = [&] (std::size_t end, auto active) noexcept
            {
                if constexpr (! withParts)
                {
                    for (; t < end; ++t)
                        step (t, active, std::false_type {});
                    return;
                }
                // Up to the next part's start, no checks; from there, checks for as many steps as
                // it takes every set to reach that sample.
                while (t < end)
                {
                    for (const auto until = std::min (end, event); t < until; ++t)
                        step (t, active, std::false_type {});
                    for (const auto until = std::min (end, t + 2 * lastSet + 1); t < until; ++t)
                        step (t, active, std::true_type {});
                    event = nextEvent();
                }
            };

            // Set k takes samples in steps 2k to 2k + numSamples - 1. A block longer than the skew
            // runs in three loops: while the sets start, while all run, while they finish.
            const auto span = 2 * lastSet;
            const auto steps = numSamples + span;
            if (numSamples <= span)
            {
                runUntil (steps, [&t, numSamples] (std::size_t k) { return 2 * k <= t && t - 2 * k < numSamples; });
            }
            else
            {
                runUntil (span, [&t] (std::size_t k) { return 2 * k <= t; });
                runUntil (numSamples, [] (std::size_t) { return true; });
                runUntil (steps, [&t, numSamples] (std::size_t k) { return t - 2 * k < numSamples; });
            }

            for (std::size_t j = 0; j < numPairs; ++j)
            {
                alignas (32) double firstStates[4], secondStates[4], peakLanes[4];
                if constexpr (wide)
                {
                    _mm256_store_pd (firstStates, s1[j]);
                    _mm256_store_pd (secondStates, s2[j]);
                    _mm256_store_pd (peakLanes, peaks[j]);
                }
                else
                {
                    _mm_store_pd (firstStates, s1[j]);
                    _mm_store_pd (secondStates, s2[j]);
                    _mm_store_pd (peakLanes, peaks[j]);
                }
                for (std::size_t half = 0; half < 2; ++half)
                {
                    const auto k = 2 * j + half;
                    if (k >= numSets)
                        continue;
                    const auto lane = wide ? 2 * half : half;
                    sets[k].states[channel] = State { flushed (firstStates[lane]), flushed (secondStates[lane]) };
                    auto peak = peakLanes[lane];
                    if (wide)
                    {
                        sets[k].states[channel + 1] = State { flushed (firstStates[lane + 1]), flushed (secondStates[lane + 1]) };
                        peak = std::max (peak, peakLanes[lane + 1]);
                    }
                    inputPeaks[k] = std::max (inputPeaks[k], static_cast<float> (peak));
                }
            }
        }

        template <std::size_t numPairs>
        void runSkewed (float* const* channels, std::size_t numChannels, const int* bounds, int first, int, const SetRun* sets,
                         std::size_t numSets, float* inputPeaks) noexcept
        {
            const auto start = static_cast<std::size_t> (bounds[first]);
            const auto numSamples = static_cast<std::size_t> (bounds[first + 1]) - start;
            bool withParts = false;
            for (std::size_t k = 0; k < numSets; ++k)
                withParts = withParts || sets[k].partBounds != nullptr;
            for (std::size_t channel = 0; channel < numChannels; channel += 2)
            {
                auto* left = channels[channel] + start;
                if (channel + 1 < numChannels)
                {
                    auto* right = channels[channel + 1] + start;
                    if (withParts)
                        runPaired<Wide, numPairs, true> (left, right, numSamples, sets, numSets, channel, inputPeaks);
                    else
                        runPaired<Wide, numPairs, false> (left, right, numSamples, sets, numSets, channel, inputPeaks);
                }
                else if (withParts)
                {
                    runPaired<Narrow, numPairs, true> (left, nullptr, numSamples, sets, numSets, channel, inputPeaks);
                }
                else
                {
                    runPaired<Narrow, numPairs, false> (left, nullptr, numSamples, sets, numSets, channel, inputPeaks);
                }
            }
        }

        template <std::size_t... counts>
        Run skewedFor (std::size_t numSets, std::index_sequence<counts...>) noexcept
        {
            const auto numPairs = (numSets + 1) / 2;
            Run chosen = &runSkewed<maxSets / 2>;
            ((chosen = numPairs == counts + 1 ? &runSkewed<counts + 1> : chosen), ...);
            return chosen;
        }
    }

    Run runWithFma (std::size_t numSets, bool skewed) noexcept
    {
        if (skewed)
            return skewedFor (numSets, std::make_index_sequence<maxSets / 2> {});
        return Kernels<xsimd::sse4_2, true>::runFor (numSets, false);
    }
}
