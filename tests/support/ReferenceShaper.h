#pragma once

#include "dsp/WaveshaperKernels.h"

#include <cmath>

// The saturation's waveshaper for one sample, in single precision with std::tanh: the scalar
// reference the vectorised kernels are held to. The operations are those of the kernels, in the
// same order, so that only tanh differs.
inline float referenceShape (float x, float a, const WaveshaperKernels::Constants& k) noexcept
{
    const auto v = (1.0f + k.preDrive * a) * x;
    const auto t = std::tanh ((1.0f + k.drive * a) * v);
    const auto w = (1.0f + 0.6f * k.softening) * t / (1.0f + k.levelCompensation * a) - a * k.softening * v * std::abs (v);
    const auto s = (1.0f + k.makeUpMinusOne * a) * w;
    const auto m = k.wetScale * a;
    return (1.0f - m) * x + m * s;
}
