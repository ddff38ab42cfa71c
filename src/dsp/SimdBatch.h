#pragma once

#include <xsimd/xsimd.hpp>

// The vector registers that every x86-64 and arm64 processor has: four floats or two doubles.
// The filters and the oversampler put two channels (and, in the oversampler, the two polyphase
// branches of each) side by side in one of these; their baseline kernels compute with the same
// arithmetic, in the same order, as the channel-by-channel code. Their AVX2-and-FMA copies keep
// the same widths and fuse the multiply-adds (see KernelChoice).
namespace SimdBatch
{
#if XSIMD_WITH_SSE2
    using Arch = xsimd::sse2;
#elif XSIMD_WITH_NEON64
    using Arch = xsimd::neon64;
#else
    #error "Needs SSE2 (x86-64) or NEON (arm64)"
#endif

    using Float4 = xsimd::batch<float, Arch>;
    using Double2 = xsimd::batch<double, Arch>;

    static_assert (Float4::size == 4 && Double2::size == 2);
}
