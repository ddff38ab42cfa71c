#pragma once

// The saturation's waveshaper over a run of samples, written once for any xsimd architecture and
// compiled once per instruction set (see Waveshaper). This header includes nothing from JUCE so
// that a file compiled for a newer instruction set shares no inline code with the rest.

#include <xsimd/xsimd.hpp>

#include <cstddef>

namespace WaveshaperKernels
{
    // The shaper's constants, as SaturationStep defines them.
    struct Constants
    {
        float preDrive, drive, levelCompensation, softening, wetScale, makeUpMinusOne;
    };

    // One function per case: every sample at one amount, or one amount per sample (samples whose
    // amount is not above 0 are left as they are).
    using AtRest = void (*) (float* samples, std::size_t numSamples, float amount, const Constants&) noexcept;
    using Gliding = void (*) (float* samples, const float* amounts, std::size_t numSamples, const Constants&) noexcept;

    // The shaped batch, with the scalar shaper's operations in the same order; only tanh differs
    // (xsimd's, within 1 ulp of the exact value).
    template <class Arch>
    inline xsimd::batch<float, Arch> shape (xsimd::batch<float, Arch> x, xsimd::batch<float, Arch> a, const Constants& k) noexcept
    {
        using Batch = xsimd::batch<float, Arch>;
        const Batch one (1.0f);
        const auto v = (one + Batch (k.preDrive) * a) * x;
        const auto t = xsimd::tanh ((one + Batch (k.drive) * a) * v);
        const auto w = Batch (1.0f + 0.6f * k.softening) * t / (one + Batch (k.levelCompensation) * a)
                       - a * Batch (k.softening) * v * xsimd::abs (v);
        const auto s = (one + Batch (k.makeUpMinusOne) * a) * w;
        const auto m = Batch (k.wetScale) * a;
        return (one - m) * x + m * s;
    }

    template <class Arch>
    void shapeAtRest (float* samples, std::size_t numSamples, float amount, const Constants& k) noexcept
    {
        using Batch = xsimd::batch<float, Arch>;
        constexpr auto lanes = Batch::size;
        const Batch a (amount);

        std::size_t i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            shape<Arch> (Batch::load_unaligned (samples + i), a, k).store_unaligned (samples + i);

        // The last few samples through the same vector code, so every sample gets the same tanh.
        if (i < numSamples)
        {
            alignas (64) float rest[lanes] = {};
            for (std::size_t j = 0; i + j < numSamples; ++j)
                rest[j] = samples[i + j];
            shape<Arch> (Batch::load_aligned (rest), a, k).store_aligned (rest);
            for (std::size_t j = 0; i + j < numSamples; ++j)
                samples[i + j] = rest[j];
        }
    }

    template <class Arch>
    void shapeGliding (float* samples, const float* amounts, std::size_t numSamples, const Constants& k) noexcept
    {
        using Batch = xsimd::batch<float, Arch>;
        constexpr auto lanes = Batch::size;
        const Batch zero (0.0f);

        auto run = [&k, zero] (Batch x, Batch a) noexcept { return xsimd::select (a > zero, shape<Arch> (x, a, k), x); };

        std::size_t i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            run (Batch::load_unaligned (samples + i), Batch::load_unaligned (amounts + i)).store_unaligned (samples + i);

        if (i < numSamples)
        {
            alignas (64) float rest[lanes] = {};
            alignas (64) float restAmounts[lanes] = {};
            for (std::size_t j = 0; i + j < numSamples; ++j)
            {
                rest[j] = samples[i + j];
                restAmounts[j] = amounts[i + j];
            }
            run (Batch::load_aligned (rest), Batch::load_aligned (restAmounts)).store_aligned (rest);
            for (std::size_t j = 0; i + j < numSamples; ++j)
                samples[i + j] = rest[j];
        }
    }

#if XSIMD_WITH_SSE2
    // Compiled with AVX2 and FMA in their own file; only called where the processor has both.
    void shapeAtRestAvx2 (float* samples, std::size_t numSamples, float amount, const Constants&) noexcept;
    void shapeGlidingAvx2 (float* samples, const float* amounts, std::size_t numSamples, const Constants&) noexcept;
#endif
}
