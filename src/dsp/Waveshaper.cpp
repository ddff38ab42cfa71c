#include "dsp/Waveshaper.h"

#include "dsp/SimdBatch.h"

#include <juce_core/juce_core.h>

Waveshaper::Waveshaper (const WaveshaperKernels::Constants& shaperConstants, InstructionSet set) noexcept
    : constants (shaperConstants),
      atRest (&WaveshaperKernels::shapeAtRest<SimdBatch::Arch>),
      ramping (&WaveshaperKernels::shapeRamping<SimdBatch::Arch>),
      name (XSIMD_WITH_SSE2 ? "SSE2" : "NEON")
{
#if XSIMD_WITH_SSE2
    if (set == InstructionSet::best && juce::SystemStats::hasAVX2())
    {
        atRest = &WaveshaperKernels::shapeAtRestAvx2;
        ramping = &WaveshaperKernels::shapeRampingAvx2;
        name = "AVX2";
    }
#else
    (void) set;
#endif
}
