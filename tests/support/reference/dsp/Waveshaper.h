#pragma once

#include "support/ReferenceShaper.h"

#include <cstddef>

// The reference build's waveshaper: it takes the place of the product's vectorised one (same
// name, same calls) when the saturation step is compiled from this folder, and shapes sample by
// sample with std::tanh.
class Waveshaper
{
public:
    enum class InstructionSet
    {
        best,
        baseline
    };

    explicit Waveshaper (const WaveshaperKernels::Constants& shaperConstants, InstructionSet = InstructionSet::best) noexcept
        : constants (shaperConstants)
    {
    }

    void shapeAtRest (float* samples, std::size_t numSamples, float amount) const noexcept
    {
        for (std::size_t i = 0; i < numSamples; ++i)
            samples[i] = referenceShape (samples[i], amount, constants);
    }

    void shapeGliding (float* samples, const float* amounts, std::size_t numSamples) const noexcept
    {
        for (std::size_t i = 0; i < numSamples; ++i)
            if (amounts[i] > 0.0f)
                samples[i] = referenceShape (samples[i], amounts[i], constants);
    }

private:
    WaveshaperKernels::Constants constants;
};
