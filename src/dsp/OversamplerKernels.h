#pragma once

// The oversampler's loops over a pair of channels, written once for any four-float xsimd
// architecture and compiled once per instruction set (see PolyphaseOversampler). This header
// includes nothing from JUCE so that a file compiled for a newer instruction set shares no inline
// code with the rest.
//
// A pair runs in one four-float register: per channel, the direct and the delayed polyphase
// branch side by side, lanes [first direct, first delayed, second direct, second delayed]. Each
// section is a first-order allpass, y = c x + s; s = x - c y. On the baseline both products are
// rounded before the sums, as juce::dsp::Oversampling computes them; with FMA each line is one
// fused multiply-add, which shortens every sample's way through the sections and leaves it at
// least as exact.

#include "dsp/FusedArithmetic.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace OversamplerKernels
{
    // The oversampler snaps its states to zero every this many samples of the stream at the host
    // rate (see PolyphaseOversampler).
    constexpr std::size_t snapInterval = 32;

    // The most sections a branch of a stage may have (the designs in use have two to four).
    constexpr std::size_t maxSections = 16;

    // One direction of one stage on one pair of channels: per section four coefficients (one per
    // lane) and four states, 16-byte aligned.
    struct StageRun
    {
        const float* coefficients;
        float* states;
        std::size_t numSections;
    };

    // Per pair, downsampling: each stage's delayed branch's previous output (first stage, second
    // stage), then the fractional delay's previous input and output; four floats each.
    struct PairState
    {
        float* firstLast;
        float* secondLast;
        float* delayInput;
        float* delayOutput;
    };

    // Upsamples one pair through both stages: numSamples in each of a and b, four times as many
    // out of each of outA and outB. The states are snapped after untilSnap samples (1 to
    // snapInterval), then every snapInterval samples.
    using Up = void (*) (const float* a, const float* b, float* outA, float* outB, std::size_t numSamples, std::size_t untilSnap,
                         StageRun first, StageRun second) noexcept;

    // Downsamples one pair through both stages: four times numSamples in each of a and b,
    // numSamples out of each of outA and outB; with a fractional delay of coefficient alpha after
    // the first stage when `delaying` was asked for; the stages' states snapped as in Up.
    using Down = void (*) (const float* a, const float* b, float* outA, float* outB, std::size_t numSamples, std::size_t untilSnap,
                           StageRun second, StageRun first, PairState pair, float alpha) noexcept;

    struct Loops
    {
        Up up;
        Down down;
    };

    // With `fused`, each section's lines are fused multiply-adds (only in code compiled for FMA).
    template <class Arch, bool fused>
    struct Kernels
    {
        using Float4 = xsimd::batch<float, Arch>;
        using Lanes = xsimd::batch<std::uint32_t, Arch>;
        static_assert (Float4::size == 4);

        static Float4 loadPair (float a, float b) noexcept
        {
            alignas (16) const float lanes[4] = { a, a, b, b };
            return Float4::load_aligned (lanes);
        }

        // fixedSections > 0: that many sections, known to the compiler, so that the loop unrolls
        // and the states stay in registers; 0: numSections of them.
        template <std::size_t fixedSections>
        static Float4 runSections (Float4 x, const float* coefficients, Float4* states, std::size_t numSections) noexcept
        {
            const auto count = fixedSections > 0 ? fixedSections : numSections;
            for (std::size_t n = 0; n < count; ++n)
            {
                const auto c = Float4::load_aligned (coefficients + 4 * n);
                const auto y = FusedArithmetic::mulAdd<fused> (c, x, states[n]);
                states[n] = FusedArithmetic::subMul<fused> (x, c, y);
                x = y;
            }
            return x;
        }

        // The states of a stage while a loop runs: in registers when the section count is a
        // template argument (fixedSections > 0), else where they are kept.
        template <std::size_t fixedSections>
        struct States
        {
            States (float* kept, std::size_t count) noexcept : where (kept), numSections (fixedSections > 0 ? fixedSections : count)
            {
                for (std::size_t n = 0; n < size(); ++n)
                    local[n] = Float4::load_aligned (where + 4 * n);
            }

            ~States()
            {
                for (std::size_t n = 0; n < size(); ++n)
                    local[n].store_aligned (where + 4 * n);
            }

            std::size_t size() const noexcept { return fixedSections > 0 ? fixedSections : numSections; }

            Float4* data() noexcept { return local; }

            // As JUCE_SNAP_TO_ZERO: anything not beyond +-1e-8, not-a-number included, becomes 0.
            void snap() noexcept
            {
                const Float4 limit (1.0e-8f);
                for (std::size_t n = 0; n < size(); ++n)
                    local[n] = xsimd::select ((local[n] < -limit) || (local[n] > limit), local[n], Float4 (0.0f));
            }

            static constexpr std::size_t room = fixedSections > 0 ? fixedSections : maxSections;
            Float4 local[room];
            float* where;
            const std::size_t numSections;
        };

        // Runs sample(i) for i from 0 to numSamples - 1, and snap() wherever the stream reaches a
        // multiple of snapInterval samples: after untilSnap samples, then every snapInterval.
        template <typename Sample, typename Snap>
        static void withSnaps (std::size_t numSamples, std::size_t untilSnap, Sample&& sample, Snap&& snap) noexcept
        {
            std::size_t i = 0;
            while (i < numSamples)
            {
                const auto stretch = std::min (numSamples - i, untilSnap);
                for (const auto end = i + stretch; i < end; ++i)
                    sample (i);
                if (stretch == untilSnap)
                    snap();
                untilSnap = snapInterval;
            }
        }

        template <std::size_t firstSections, std::size_t secondSections>
        static void upsample (const float* a, const float* b, float* outA, float* outB, std::size_t numSamples, std::size_t untilSnap,
                              StageRun first, StageRun second) noexcept
        {
            States<firstSections> firstStates (first.states, first.numSections);
            States<secondSections> secondStates (second.states, second.numSections);

            withSnaps (numSamples, untilSnap, [&] (std::size_t i)
            {
                // Lanes: [a even, a odd, b even, b odd] at twice the rate.
                const auto doubled = runSections<firstSections> (loadPair (a[i], b[i]), first.coefficients, firstStates.data(), firstStates.numSections);
                const auto even = runSections<secondSections> (xsimd::swizzle (doubled, xsimd::batch_constant<Lanes, 0, 0, 2, 2> {}),
                                               second.coefficients, secondStates.data(), secondStates.numSections);
                const auto odd = runSections<secondSections> (xsimd::swizzle (doubled, xsimd::batch_constant<Lanes, 1, 1, 3, 3> {}),
                                              second.coefficients, secondStates.data(), secondStates.numSections);
                alignas (16) float lanes[8];
                even.store_aligned (lanes);
                odd.store_aligned (lanes + 4);
                outA[4 * i] = lanes[0];
                outA[4 * i + 1] = lanes[1];
                outA[4 * i + 2] = lanes[4];
                outA[4 * i + 3] = lanes[5];
                outB[4 * i] = lanes[2];
                outB[4 * i + 1] = lanes[3];
                outB[4 * i + 2] = lanes[6];
                outB[4 * i + 3] = lanes[7];
            },
            [&]
            {
                firstStates.snap();
                secondStates.snap();
            });
        }

        // One downsampling step of a stage: lanes 0 and 2 of the result are the outputs, the mean
        // of the direct branch's output and the delayed branch's previous one.
        template <std::size_t fixedSections>
        static Float4 downStep (Float4 in, const float* coefficients, Float4* states, std::size_t numSections, Float4& previous) noexcept
        {
            const auto y = runSections<fixedSections> (in, coefficients, states, numSections);
            // The delayed branch's previous output moves from lanes 1 and 3 into lanes 0 and 2.
            const auto delayed = xsimd::swizzle (previous, xsimd::batch_constant<Lanes, 1, 0, 3, 2> {});
            previous = y;
            return (delayed + y) * Float4 (0.5f);
        }

        // Lanes 0 and 2 of `even` and of `odd` side by side: [even 0, odd 0, even 2, odd 2].
        static Float4 interleaveOutputs (Float4 even, Float4 odd) noexcept
        {
            alignas (16) const float lanes[4] = { 1.0f, 0.0f, 1.0f, 0.0f };
            const auto oddMoved = xsimd::swizzle (odd, xsimd::batch_constant<Lanes, 0, 0, 2, 2> {});
            return xsimd::select (Float4::load_aligned (lanes) > Float4 (0.5f), even, oddMoved);
        }

        template <std::size_t secondSections, std::size_t firstSections, bool withDelay>
        static void downsample (const float* a, const float* b, float* outA, float* outB, std::size_t numSamples, std::size_t untilSnap,
                                StageRun second, StageRun first, PairState pair, float alpha) noexcept
        {
            States<secondSections> secondStates (second.states, second.numSections);
            States<firstSections> firstStates (first.states, first.numSections);
            auto secondPrevious = Float4::load_aligned (pair.secondLast);
            auto firstPrevious = Float4::load_aligned (pair.firstLast);
            auto dx = Float4::load_aligned (pair.delayInput);
            auto dy = Float4::load_aligned (pair.delayOutput);
            const Float4 delayAlpha (alpha);

            withSnaps (numSamples, untilSnap, [&] (std::size_t i)
            {
                alignas (16) const float in[8] = { a[4 * i],     a[4 * i + 1], b[4 * i],     b[4 * i + 1],
                                                   a[4 * i + 2], a[4 * i + 3], b[4 * i + 2], b[4 * i + 3] };
                const auto even = downStep<secondSections> (Float4::load_aligned (in), second.coefficients, secondStates.data(),
                                            secondStates.numSections, secondPrevious);
                const auto odd = downStep<secondSections> (Float4::load_aligned (in + 4), second.coefficients, secondStates.data(),
                                           secondStates.numSections, secondPrevious);
                auto out = downStep<firstSections> (interleaveOutputs (even, odd), first.coefficients, firstStates.data(), firstStates.numSections,
                                     firstPrevious);

                // The first-order Thiran allpass: y[n] = x[n-1] + alpha (x[n] - y[n-1]).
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
            },
            [&]
            {
                secondStates.snap();
                firstStates.snap();
            });

            secondPrevious.store_aligned (pair.secondLast);
            firstPrevious.store_aligned (pair.firstLast);
            dx.store_aligned (pair.delayInput);
            dy.store_aligned (pair.delayOutput);
        }

        // The loops for the section counts of the designs in use take the counts as template
        // arguments; any other counts (up to maxSections per stage) run the loops that take them at run time.
        static Loops loopsFor (std::size_t upFirst, std::size_t upSecond, std::size_t downSecond, std::size_t downFirst,
                               bool delaying) noexcept
        {
            Loops loops { &upsample<0, 0>, delaying ? &downsample<0, 0, true> : &downsample<0, 0, false> };
            if (upFirst == 4 && upSecond == 3)
                loops.up = &upsample<4, 3>;
            if (downSecond == 2 && downFirst == 3)
                loops.down = delaying ? &downsample<2, 3, true> : &downsample<2, 3, false>;
            return loops;
        }
    };

#if XSIMD_WITH_SSE2
    // Compiled with AVX2 and FMA in their own file; only called where the processor has both.
    Loops loopsWithFma (std::size_t upFirst, std::size_t upSecond, std::size_t downSecond, std::size_t downFirst,
                        bool delaying) noexcept;
#endif
}
