// The filters' loop for processors with AVX2 and FMA: the same two-double registers (as xsimd's
// SSE4.2 batches, which no other code instantiates), each section's lines as fused multiply-adds. This file (with the other kernels' files) is compiled
// with -mavx2 -mfma, and BiquadSet calls into it only after asking the processor.
#include "dsp/BiquadKernels.h"

namespace BiquadKernels
{
    Run runWithFma (std::size_t numSets, bool resting) noexcept
    {
        return Kernels<xsimd::sse4_2, true>::runFor (numSets, resting);
    }
}
