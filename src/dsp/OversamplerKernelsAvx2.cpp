// The oversampler's loops for processors with AVX2 and FMA: the same four-float registers (as
// xsimd's SSE4.2 batches, which no other code instantiates), each section's two lines as fused
// multiply-adds. This file alone (with the other kernels' files) is
// compiled with -mavx2 -mfma, and PolyphaseOversampler calls into it only after asking the processor.
#include "dsp/OversamplerKernels.h"

namespace OversamplerKernels
{
    Loops loopsWithFma (std::size_t upFirst, std::size_t upSecond, std::size_t downSecond, std::size_t downFirst,
                        bool delaying) noexcept
    {
        return Kernels<xsimd::sse4_2, true>::loopsFor (upFirst, upSecond, downSecond, downFirst, delaying);
    }
}
