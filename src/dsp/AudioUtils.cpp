#include "dsp/AudioUtils.h"

#include <cmath>

namespace AudioUtils
{
float decibelsToGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, defaultMinusInfinitydB);
}

double decibelsToDesignGain (double decibels) noexcept
{
    // 10^(dB/20) as e^(dB ln(10)/20): the same to a unit or two in the last place of a double, far
    // below what a float sample can show, and quicker to work out while a filter glides.
    constexpr double nepersPerDecibel = 0.11512925464970228420;   // ln (10) / 20
    return decibels > static_cast<double> (defaultMinusInfinitydB) ? std::exp (decibels * nepersPerDecibel) : 0.0;
}

namespace
{
    struct DesignInputs
    {
        double A, cosw, sinw;
    };

    DesignInputs designInputs (const DesignAngle& angle, double gainFactor) noexcept
    {
        return { designAmplitude (gainFactor), angle.cosw, angle.sinw };
    }
}

double designAmplitude (double gainFactor) noexcept
{
    return std::sqrt (std::max (gainFactor, minimumDesignGain));
}

DesignAngle designAngle (double sampleRate, double frequency) noexcept
{
    const auto omega = 2.0 * juce::MathConstants<double>::pi * std::max (frequency, 2.0) / sampleRate;
    return { std::cos (omega), std::sin (omega) };
}

BiquadSet::Coefficients makeLowShelf (double sampleRate, double frequency, double q, double gainFactor) noexcept
{
    return makeLowShelfAt (designAngle (sampleRate, frequency), q, gainFactor);
}

BiquadSet::Coefficients makeHighShelf (double sampleRate, double frequency, double q, double gainFactor) noexcept
{
    return makeHighShelfAt (designAngle (sampleRate, frequency), q, gainFactor);
}

BiquadSet::Coefficients makePeak (double sampleRate, double frequency, double q, double gainFactor) noexcept
{
    return makePeakAt (designAngle (sampleRate, frequency), q, gainFactor);
}

BiquadSet::Coefficients makeLowShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept
{
    const auto [A, cosw, sinw] = designInputs (angle, gainFactor);
    const auto aminus1 = A - 1.0;
    const auto aplus1 = A + 1.0;
    const auto beta = sinw * std::sqrt (A) / q;
    const auto aminus1TimesCos = aminus1 * cosw;

    return { A * (aplus1 - aminus1TimesCos + beta),
             A * 2.0 * (aminus1 - aplus1 * cosw),
             A * (aplus1 - aminus1TimesCos - beta),
             aplus1 + aminus1TimesCos + beta,
             -2.0 * (aminus1 + aplus1 * cosw),
             aplus1 + aminus1TimesCos - beta };
}

BiquadSet::Coefficients makeHighShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept
{
    const auto [A, cosw, sinw] = designInputs (angle, gainFactor);
    const auto aminus1 = A - 1.0;
    const auto aplus1 = A + 1.0;
    const auto beta = sinw * std::sqrt (A) / q;
    const auto aminus1TimesCos = aminus1 * cosw;

    return { A * (aplus1 + aminus1TimesCos + beta),
             A * -2.0 * (aminus1 + aplus1 * cosw),
             A * (aplus1 + aminus1TimesCos - beta),
             aplus1 - aminus1TimesCos + beta,
             2.0 * (aminus1 - aplus1 * cosw),
             aplus1 - aminus1TimesCos - beta };
}

BiquadSet::Coefficients makePeakAt (const DesignAngle& angle, double q, double gainFactor) noexcept
{
    return makePeakAt (peakShape (angle, q), designAmplitude (gainFactor));
}

PeakShape peakShape (const DesignAngle& angle, double q) noexcept
{
    return { angle.sinw / (q * 2.0), -2.0 * angle.cosw };
}

BiquadSet::Coefficients makePeakAt (const PeakShape& shape, double amplitude) noexcept
{
    const auto alphaTimesA = shape.alpha * amplitude;
    const auto alphaOverA = shape.alpha / amplitude;

    return { 1.0 + alphaTimesA, shape.c2, 1.0 - alphaTimesA, 1.0 + alphaOverA, shape.c2, 1.0 - alphaOverA };
}
}
