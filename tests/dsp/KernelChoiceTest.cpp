#include "dsp/KernelChoice.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
using Set = KernelChoice::Set;

// Whether Linux lists avx2 and fma among this processor's flags: it leaves the flags out where
// the system does not save the AVX registers (or was told not to use them), so it is the answer
// the kernels' own check of the processor and the system must give.
bool linuxListsAvx2AndFma()
{
    std::ifstream cpuinfo ("/proc/cpuinfo");
    std::string line;
    while (std::getline (cpuinfo, line))
        if (line.rfind ("flags", 0) == 0)
            return (line + " ").find (" avx2 ") != std::string::npos && (line + " ").find (" fma ") != std::string::npos;
    ADD_FAILURE() << "no flags line in /proc/cpuinfo";
    return false;
}
}

TEST (KernelChoice, UsesTheWidestInstructionSetTheProcessorAndSystemRun)
{
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ (KernelChoice::processorRunsAvx2(), linuxListsAvx2AndFma());
#else
    EXPECT_FALSE (KernelChoice::processorRunsAvx2());
#endif

    // The environment can hold every kernel chosen while it is set to the baseline.
    EXPECT_EQ (KernelChoice::widestAllowed(), Set::best);
    EXPECT_EQ (KernelChoice::usesAvx2 (Set::best), KernelChoice::processorRunsAvx2());
    EXPECT_FALSE (KernelChoice::usesAvx2 (Set::baseline));
    {
        const ScopedEnvironment held ("TALVO_INSTRUCTION_SET", "baseline");
        EXPECT_EQ (KernelChoice::widestAllowed(), Set::baseline);
        EXPECT_FALSE (KernelChoice::usesAvx2 (Set::best));
    }
    EXPECT_EQ (KernelChoice::widestAllowed(), Set::best);
}

// The decision from the registers, for processors and systems other than this one: registers as
// an AVX2 processor of the Haswell kind gives them (leaf 0 up to 0xd, leaf 1 ECX 0x7ffafbff, leaf 7
// EBX 0x27ab, other feature bits set around the ones that count) under a system that saves the
// x87, SSE and AVX state (XCR0 0x7), with one thing taken away at a time. XCR0's bit 1 is the SSE
// (XMM) state, bit 2 the upper halves of the YMM registers.
TEST (KernelChoice, AVX2NeedsTheProcessorsAndTheSystemsWord)
{
    constexpr unsigned int fma = 1u << 12, osxsave = 1u << 27, avx = 1u << 28, avx2 = 1u << 5;
    constexpr unsigned int leaf1 = 0x7ffafbffu, leaf7 = 0x27abu;
    static_assert ((leaf1 & fma) != 0 && (leaf1 & osxsave) != 0 && (leaf1 & avx) != 0 && (leaf7 & avx2) != 0);

    const struct
    {
        const char* what;
        unsigned int maxLeaf, leaf1Ecx, leaf7Ebx;
        unsigned long long xcr0;
        bool usable;
    } cases[] = {
        { "all set", 0xd, leaf1, leaf7, 0x7, true },
        { "all set, leaf 7 the highest", 7, leaf1, leaf7, 0x7, true },
        { "all set, AVX-512 state saved too", 0x16, leaf1, leaf7, 0xe7, true },
        { "system saves no YMM state", 0xd, leaf1, leaf7, 0x3, false },
        { "system saves YMM but not XMM state", 0xd, leaf1, leaf7, 0x5, false },
        { "system saves only the x87 state", 0xd, leaf1, leaf7, 0x1, false },
        { "OSXSAVE clear", 0xd, leaf1 & ~osxsave, leaf7, 0x7, false },
        { "AVX clear", 0xd, leaf1 & ~avx, leaf7, 0x7, false },
        { "AVX2 clear", 0xd, leaf1, leaf7 & ~avx2, 0x7, false },
        { "FMA clear", 0xd, leaf1 & ~fma, leaf7, 0x7, false },
        { "highest leaf below 7", 6, leaf1, leaf7, 0x7, false },
        { "nothing read", 0, 0, 0, 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KernelChoice::avx2Usable (c.maxLeaf, c.leaf1Ecx, c.leaf7Ebx, c.xcr0), c.usable) << c.what;
}
