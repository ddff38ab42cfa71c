// The waveshaper's kernels for processors with AVX2 and FMA: eight samples per register. This file
// (with the other kernels' files) is compiled with -mavx2 -mfma, and Waveshaper calls into it only
// after asking the processor.
#include "dsp/WaveshaperKernels.h"

namespace WaveshaperKernels
{
    void shapeAtRestAvx2 (float* samples, std::size_t numSamples, float amount, const Constants& k) noexcept
    {
        shapeAtRest<xsimd::fma3<xsimd::avx2>> (samples, numSamples, amount, k);
    }

    void shapeGlidingAvx2 (float* samples, const float* amounts, std::size_t numSamples, const Constants& k) noexcept
    {
        shapeGliding<xsimd::fma3<xsimd::avx2>> (samples, amounts, numSamples, k);
    }
}
