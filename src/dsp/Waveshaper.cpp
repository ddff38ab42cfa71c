/*
 * Picks the shaper's kernel pair once, at construction: the baseline vector kernels for
 * SimdBatch::Arch, replaced on x86-64 by the AVX2 pair when KernelChoice selects it.
 */
#include "dsp/Waveshaper.h"

#include "dsp/SimdBatch.h"

Waveshaper::Waveshaper (const WaveshaperKernels::Constants& shaperConstants, InstructionSet set) noexcept
    : constants (shaperConstants),
      atRest (&WaveshaperKernels::shapeAtRest<SimdBatch::Arch>),
      gliding (&WaveshaperKernels::shapeGliding<SimdBatch::Arch>)
{
#if XSIMD_WITH_SSE2
    if (KernelChoice::usesAvx2 (set))
    {
        atRest = &WaveshaperKernels::shapeAtRestAvx2;
        gliding = &WaveshaperKernels::shapeGlidingAvx2;
    }
#else
    (void) set;
#endif
}
