#pragma once

#include "dsp/WaveshaperKernels.h"

#include <cstddef>

// The saturation's waveshaper (its constants are SaturationStep's) over whole runs of samples, vectorised.
// The instruction set is chosen when the object is made, from what the processor offers: AVX2 on
// x86-64 processors that have it (and systems that save its registers), else the registers every
// x86-64 or arm64 processor has. The
// results differ from the scalar shaper only by the vector tanh (within 1 ulp, where std::tanh is
// within 2), so by a few ulp of the output at most.
class Waveshaper
{
public:
    enum class InstructionSet
    {
        best,       // the widest this processor runs
        baseline    // SSE2 on x86-64, NEON on arm64
    };

    explicit Waveshaper (const WaveshaperKernels::Constants& shaperConstants, InstructionSet set = InstructionSet::best) noexcept;

    // Shapes every sample at the amount a (0 to 1).
    void shapeAtRest (float* samples, std::size_t numSamples, float amount) const noexcept
    {
        atRest (samples, numSamples, amount, constants);
    }

    // Shapes sample i at amounts[i]; leaves samples whose amount is not above 0 as they are.
    void shapeGliding (float* samples, const float* amounts, std::size_t numSamples) const noexcept
    {
        gliding (samples, amounts, numSamples, constants);
    }

    // True where both the processor and the operating system run AVX2 code.
    static bool processorRunsAvx2() noexcept;

    // The decision processorRunsAvx2 makes, from what it reads on x86-64: the highest CPUID leaf
    // (leaf 0's EAX), leaf 1's ECX, leaf 7's EBX (subleaf 0) and XCR0 (from XGETBV, which only
    // runs where leaf 1 reports OSXSAVE). Registers that were not read are passed as 0.
    static bool avx2Usable (unsigned int maxLeaf, unsigned int leaf1Ecx, unsigned int leaf7Ebx,
                            unsigned long long xcr0) noexcept;

    // `best` unless the environment variable TALVO_INSTRUCTION_SET is "baseline"; `best` then
    // still means the baseline, for every shaper made while it is set.
    static InstructionSet widestAllowed() noexcept;

private:
    WaveshaperKernels::Constants constants;
    WaveshaperKernels::AtRest atRest;
    WaveshaperKernels::Gliding gliding;
};
