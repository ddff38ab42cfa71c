#pragma once

#include "dsp/KernelChoice.h"
#include "dsp/WaveshaperKernels.h"

#include <cstddef>

// The saturation's waveshaper (its constants are SaturationStep's) over whole runs of samples, vectorised.
// The instruction set is chosen when the object is made (see KernelChoice). The results differ
// from the scalar shaper only by the vector tanh (see WaveshaperKernels::tanh: within 3 ulp, where
// std::tanh is within 2) and by the amount's factors, worked out in another order, so by a few ulp
// of the output at most.
class Waveshaper
{
public:
    using InstructionSet = KernelChoice::Set;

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

private:
    WaveshaperKernels::Constants constants;
    WaveshaperKernels::AtRest atRest;
    WaveshaperKernels::Gliding gliding;
};
