#include "dsp/KernelChoice.h"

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

bool KernelChoice::avx2Usable (unsigned int maxLeaf, unsigned int leaf1Ecx, unsigned int leaf7Ebx, unsigned long long xcr0) noexcept
{
    // AVX2 and FMA need the processor's word (CPUID) and the system's: the operating system must
    // save the 256-bit registers on a task switch (OSXSAVE set, and XCR0 enabling the SSE and AVX state).
    if (maxLeaf < 7)
        return false;

    const bool fma = (leaf1Ecx & (1u << 12)) != 0;
    const bool osxsave = (leaf1Ecx & (1u << 27)) != 0;
    const bool avx = (leaf1Ecx & (1u << 28)) != 0;
    const bool avx2 = (leaf7Ebx & (1u << 5)) != 0;
    return fma && osxsave && avx && avx2 && (xcr0 & 0x6) == 0x6;
}

bool KernelChoice::processorRunsAvx2() noexcept
{
#if XSIMD_WITH_SSE2
    unsigned int maxLeaf = 0, leaf1[4] {}, leaf7[4] {};
 #if defined (_MSC_VER)
    int regs[4];
    __cpuid (regs, 0);
    maxLeaf = static_cast<unsigned int> (regs[0]);
    if (maxLeaf >= 7)
    {
        __cpuid (regs, 1);
        std::memcpy (leaf1, regs, sizeof (regs));
        __cpuidex (regs, 7, 0);
        std::memcpy (leaf7, regs, sizeof (regs));
    }
 #else
    maxLeaf = __get_cpuid_max (0, nullptr);
    if (maxLeaf >= 7)
    {
        __cpuid (1, leaf1[0], leaf1[1], leaf1[2], leaf1[3]);
        __cpuid_count (7, 0, leaf7[0], leaf7[1], leaf7[2], leaf7[3]);
    }
 #endif

    // XGETBV faults where the system has not enabled it, which OSXSAVE tells.
    unsigned long long xcr0 = 0;
    if ((leaf1[2] & (1u << 27)) != 0)
    {
 #if defined (_MSC_VER)
        xcr0 = static_cast<unsigned long long> (_xgetbv (0));
 #else
        unsigned int low = 0, high = 0;
        __asm__ volatile ("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        xcr0 = (static_cast<unsigned long long> (high) << 32) | low;
 #endif
    }
    return avx2Usable (maxLeaf, leaf1[2], leaf7[1], xcr0);
#else
    return false;
#endif
}

KernelChoice::Set KernelChoice::widestAllowed() noexcept
{
    // TALVO_INSTRUCTION_SET=baseline holds every kernel to the registers every processor of the
    // architecture has, whatever this one offers (for comparing the paths, or ruling one out).
    if (const auto* setting = std::getenv ("TALVO_INSTRUCTION_SET"); setting != nullptr && std::strcmp (setting, "baseline") == 0)
        return Set::baseline;
    return Set::best;
}
