#pragma once

// a b + c and c - a b on xsimd batches of the 128-bit registers, computed as the kernels of one
// instruction set compute them: with `fused`, as one fused multiply-add (one rounding; only in
// code compiled for FMA), else the product rounded, then the sum. JUCE-free, as the kernels are.

#include <xsimd/xsimd.hpp>

#include <type_traits>

#if XSIMD_WITH_SSE2
 #include <immintrin.h>
#endif

namespace FusedArithmetic
{
    template <bool fused, class T, class Arch>
    inline xsimd::batch<T, Arch> mulAdd (xsimd::batch<T, Arch> a, xsimd::batch<T, Arch> b, xsimd::batch<T, Arch> c) noexcept
    {
        if constexpr (fused)
        {
#if XSIMD_WITH_SSE2 && defined(__FMA__)
            if constexpr (std::is_same_v<T, float>)
                return _mm_fmadd_ps (a, b, c);
            else
                return _mm_fmadd_pd (a, b, c);
#else
            static_assert (! fused, "fused arithmetic needs code compiled for FMA");
            return a * b + c;
#endif
        }
        else
        {
            return a * b + c;
        }
    }

    template <bool fused, class T, class Arch>
    inline xsimd::batch<T, Arch> subMul (xsimd::batch<T, Arch> c, xsimd::batch<T, Arch> a, xsimd::batch<T, Arch> b) noexcept
    {
        if constexpr (fused)
        {
#if XSIMD_WITH_SSE2 && defined(__FMA__)
            if constexpr (std::is_same_v<T, float>)
                return _mm_fnmadd_ps (a, b, c);
            else
                return _mm_fnmadd_pd (a, b, c);
#else
            static_assert (! fused, "fused arithmetic needs code compiled for FMA");
            return c - a * b;
#endif
        }
        else
        {
            return c - a * b;
        }
    }
}
