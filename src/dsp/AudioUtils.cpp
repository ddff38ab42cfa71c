#include "dsp/AudioUtils.h"

namespace AudioUtils
{
float decibelsToGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, defaultMinusInfinitydB);
}

namespace
{
    struct DesignInputs
    {
        float A, cosw, sinw;
    };

    DesignInputs designInputs (double sampleRate, float frequency, float gainFactor) noexcept
    {
        const auto A = std::sqrt (juce::jmax (gainFactor, minimumDesignGain));
        const auto omega = (2.0f * juce::MathConstants<float>::pi * juce::jmax (frequency, 2.0f))
                           / static_cast<float> (sampleRate);
        return { A, std::cos (omega), std::sin (omega) };
    }
}

Biquad makeLowShelf (double sampleRate, float frequency, float q, float gainFactor) noexcept
{
    const auto [A, cosw, sinw] = designInputs (sampleRate, frequency, gainFactor);
    const auto aminus1 = A - 1.0f;
    const auto aplus1 = A + 1.0f;
    const auto beta = sinw * std::sqrt (A) / q;
    const auto aminus1TimesCos = aminus1 * cosw;

    return { A * (aplus1 - aminus1TimesCos + beta),
             A * 2.0f * (aminus1 - aplus1 * cosw),
             A * (aplus1 - aminus1TimesCos - beta),
             aplus1 + aminus1TimesCos + beta,
             -2.0f * (aminus1 + aplus1 * cosw),
             aplus1 + aminus1TimesCos - beta };
}

Biquad makeHighShelf (double sampleRate, float frequency, float q, float gainFactor) noexcept
{
    const auto [A, cosw, sinw] = designInputs (sampleRate, frequency, gainFactor);
    const auto aminus1 = A - 1.0f;
    const auto aplus1 = A + 1.0f;
    const auto beta = sinw * std::sqrt (A) / q;
    const auto aminus1TimesCos = aminus1 * cosw;

    return { A * (aplus1 + aminus1TimesCos + beta),
             A * -2.0f * (aminus1 + aplus1 * cosw),
             A * (aplus1 + aminus1TimesCos - beta),
             aplus1 - aminus1TimesCos + beta,
             2.0f * (aminus1 - aplus1 * cosw),
             aplus1 - aminus1TimesCos - beta };
}

Biquad makePeak (double sampleRate, float frequency, float q, float gainFactor) noexcept
{
    const auto [A, cosw, sinw] = designInputs (sampleRate, frequency, gainFactor);
    const auto alpha = sinw / (q * 2.0f);
    const auto c2 = -2.0f * cosw;
    const auto alphaTimesA = alpha * A;
    const auto alphaOverA = alpha / A;

    return { 1.0f + alphaTimesA, c2, 1.0f - alphaTimesA, 1.0f + alphaOverA, c2, 1.0f - alphaOverA };
}

void assignCoefficients (const FilterSet& set, const Biquad& biquad) noexcept
{
    // Coefficients::operator= normalises by a0 into the object's existing storage, which was
    // sized for a biquad when the object was created.
    *set.state = biquad;
}
}
