#include "dsp/Waveshaper.h"

#include "dsp/SimdBatch.h"

#include <cstdlib>
#include <cstring>

#if XSIMD_WITH_SSE2
 #if defined (_MSC_VER)
  #include <immintrin.h>
  #include <intrin.h>
 #else
  #include <cpuid.h>
 #endif
#endif

bool Waveshaper::processorRunsAvx2() noexcept
{
#if XSIMD_WITH_SSE2
    // AVX2 needs the processor's word (CPUID) and the system's: the operating system must save the
    // 256-bit registers on a task switch (OSXSAVE set, and XCR0 enabling the SSE and AVX state).
    unsigned int leaf1[4] {}, leaf7[4] {};
 #if defined (_MSC_VER)
    int regs[4];
    __cpuid (regs, 0);
    if (regs[0] < 7)
        return false;
    __cpuid (regs, 1);
    std::memcpy (leaf1, regs, sizeof (regs));
    __cpuidex (regs, 7, 0);
    std::memcpy (leaf7, regs, sizeof (regs));
 #else
    if (__get_cpuid_max (0, nullptr) < 7)
        return false;
    __cpuid (1, leaf1[0], leaf1[1], leaf1[2], leaf1[3]);
    __cpuid_count (7, 0, leaf7[0], leaf7[1], leaf7[2], leaf7[3]);
 #endif
    const bool osxsave = (leaf1[2] & (1u << 27)) != 0;
    const bool avx = (leaf1[2] & (1u << 28)) != 0;
    const bool avx2 = (leaf7[1] & (1u << 5)) != 0;
    if (! (osxsave && avx && avx2))
        return false;

 #if defined (_MSC_VER)
    const auto xcr0 = static_cast<unsigned long long> (_xgetbv (0));
 #else
    unsigned int low = 0, high = 0;
    __asm__ volatile ("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const auto xcr0 = (static_cast<unsigned long long> (high) << 32) | low;
 #endif
    return (xcr0 & 0x6) == 0x6;
#else
    return false;
#endif
}

Waveshaper::InstructionSet Waveshaper::widestAllowed() noexcept
{
    // TALVO_INSTRUCTION_SET=baseline holds the shaper to the registers every processor of the
    // architecture has, whatever this one offers (for comparing the paths, or ruling one out).
    if (const auto* setting = std::getenv ("TALVO_INSTRUCTION_SET"); setting != nullptr && std::strcmp (setting, "baseline") == 0)
        return InstructionSet::baseline;
    return InstructionSet::best;
}

Waveshaper::Waveshaper (const WaveshaperKernels::Constants& shaperConstants, InstructionSet set) noexcept
    : constants (shaperConstants),
      atRest (&WaveshaperKernels::shapeAtRest<SimdBatch::Arch>),
      ramping (&WaveshaperKernels::shapeRamping<SimdBatch::Arch>),
      name (XSIMD_WITH_SSE2 ? "SSE2" : "NEON")
{
#if XSIMD_WITH_SSE2
    if (set == InstructionSet::best && widestAllowed() == InstructionSet::best && processorRunsAvx2())
    {
        atRest = &WaveshaperKernels::shapeAtRestAvx2;
        ramping = &WaveshaperKernels::shapeRampingAvx2;
        name = "AVX2";
    }
#else
    (void) set;
#endif
}
