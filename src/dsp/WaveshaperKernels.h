#pragma once

// The saturation's waveshaper over a run of samples, written once for any xsimd architecture and
// compiled once per instruction set (see Waveshaper). This header includes nothing from JUCE so
// that a file compiled for a newer instruction set shares no inline code with the rest.

#include <xsimd/xsimd.hpp>

#include <cstddef>
#include <cstdint>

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

    // tanh of each lane, within 3 ulp of the exact value (measured over every 7th float from 0 to
    // 11, both signs), with no branch (a batch of audio often holds samples
    // on both sides of any switch-over point, where a branch would be mispredicted): tanh x =
    // -e / (2 + e) with e = expm1 (-2 |x|), the sign put back. expm1 u = 2^k (expm1 r + 1) - 1
    // with u = k ln 2 + r and |r| <= ln 2 / 2, and expm1 r from its Taylor series to r^7, whose
    // remainder stays below 2e-8 of it: relative accuracy at every size, down to the smallest
    // samples. From |x| = 9.5 on, tanh is 1 in float, and so is the result.
    template <class Arch>
    inline xsimd::batch<float, Arch> tanh (xsimd::batch<float, Arch> x) noexcept
    {
        using Batch = xsimd::batch<float, Arch>;
        using Ints = xsimd::batch<std::int32_t, Arch>;
        const auto sign = x & Batch (-0.0f);
        const auto u = Batch (-2.0f) * xsimd::min (xsimd::abs (x), Batch (9.5f));

        // ln 2 in two parts, the first with 11 significant bits, so that k times it is exact.
        const Batch ln2High (0.69287109375f), ln2Low (2.760868228506297e-4f);
        const auto k = xsimd::nearbyint (u * Batch (1.4426950408889634f));
        const auto r = xsimd::fnma (k, ln2Low, xsimd::fnma (k, ln2High, u));

        // 1/k! for k = 6 down to 1, after 1/7! (a plain array: nothing here may call out to code
        // another file could share).
        constexpr float taylor[] = { 1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f };
        auto p = Batch (1.0f / 5040.0f);
        for (const float c : taylor)
            p = xsimd::fma (p, r, Batch (c));
        const auto expm1r = p * r;

        // 2^k, built in the exponent bits (k lies between -28 and 0).
        const auto scale = xsimd::bitwise_cast<Batch> ((xsimd::to_int (k) << 23) + Ints (0x3f800000));
        const auto e = xsimd::fma (scale, expm1r, scale - Batch (1.0f));
        return xsimd::abs (e / (Batch (2.0f) + e)) | sign;   // tanh 0 is +0, as std::tanh
    }

    // The shaper's factors for an amount, each lane its own: with v = preDriven x,
    //     shaped = dry x + tanhScale tanh (driven v) - squareScale v |v|,
    // which is the mix of x with the made-up, level-compensated, softened tanh that the scalar
    // shaper computes step by step. The same operations give the same factors whether an amount
    // stays for a whole run or moves from sample to sample.
    template <class Arch>
    struct Factors
    {
        using Batch = xsimd::batch<float, Arch>;
        Batch preDriven, driven, dry, tanhScale, squareScale;

        Factors (Batch a, const Constants& k) noexcept
        {
            const Batch one (1.0f);
            const auto mix = Batch (k.wetScale) * a;
            const auto madeUp = mix * (one + Batch (k.makeUpMinusOne) * a);
            preDriven = one + Batch (k.preDrive) * a;
            driven = one + Batch (k.drive) * a;
            dry = one - mix;
            tanhScale = madeUp * (Batch (1.0f + 0.6f * k.softening) / (one + Batch (k.levelCompensation) * a));
            squareScale = madeUp * (a * Batch (k.softening));
        }

        Batch shape (Batch x) const noexcept
        {
            const auto v = preDriven * x;
            const auto t = WaveshaperKernels::tanh<Arch> (driven * v);
            return xsimd::fma (tanhScale, t, xsimd::fnma (squareScale, v * xsimd::abs (v), dry * x));
        }
    };

    template <class Arch>
    void shapeAtRest (float* samples, std::size_t numSamples, float amount, const Constants& k) noexcept
    {
        using Batch = xsimd::batch<float, Arch>;
        constexpr auto lanes = Batch::size;
        const Factors<Arch> factors (Batch (amount), k);

        std::size_t i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            factors.shape (Batch::load_unaligned (samples + i)).store_unaligned (samples + i);

        // The last few samples through the same vector code, so every sample gets the same tanh.
        if (i < numSamples)
        {
            alignas (64) float rest[lanes] = {};
            for (std::size_t j = 0; i + j < numSamples; ++j)
                rest[j] = samples[i + j];
            factors.shape (Batch::load_aligned (rest)).store_aligned (rest);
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

        auto run = [&k, zero] (Batch x, Batch a) noexcept { return xsimd::select (a > zero, Factors<Arch> (a, k).shape (x), x); };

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
