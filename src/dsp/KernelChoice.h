#pragma once

// Which compiled copy of the vector kernels (the waveshaper's, the oversampler's, the filters')
// runs: on x86-64 processors with AVX2 and FMA (and systems that save their registers), the copies
// compiled for them; elsewhere, or when held to it, the baseline that every processor of the
// architecture runs (SSE2 on x86-64, NEON on arm64). The choice is made when a unit is prepared
// or made, never per block.
class KernelChoice
{
public:
    enum class Set
    {
        best,       // the widest this processor runs
        baseline    // SSE2 on x86-64, NEON on arm64
    };

    // True where both the processor and the operating system run AVX2 and FMA code.
    static bool processorRunsAvx2() noexcept;

    // The decision processorRunsAvx2 makes, from what it reads on x86-64: the highest CPUID leaf
    // (leaf 0's EAX), leaf 1's ECX, leaf 7's EBX (subleaf 0) and XCR0 (from XGETBV, which only
    // runs where leaf 1 reports OSXSAVE). Registers that were not read are passed as 0.
    static bool avx2Usable (unsigned int maxLeaf, unsigned int leaf1Ecx, unsigned int leaf7Ebx, unsigned long long xcr0) noexcept;

    // `best` unless the environment variable TALVO_INSTRUCTION_SET is "baseline"; `best` then
    // still means the baseline, for every kernel chosen while it is set.
    static Set widestAllowed() noexcept;

    // True where a unit asking for `set` runs the AVX2 and FMA copies.
    static bool usesAvx2 (Set set) noexcept { return set == Set::best && widestAllowed() == Set::best && processorRunsAvx2(); }
};
