#include "dsp/AudioUtils.h"

#include "dsp/SimdBatch.h"

#include <cmath>

namespace AudioUtils
{
float decibelsToGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, defaultMinusInfinitydB);
}

namespace
{
    using Double2 = SimdBatch::Double2;
    using detail::pair;

    // makePeakAt's terms 1 + alpha A, c2, 1 - alpha A, 1 + alpha / A, c2, 1 - alpha / A, each
    // divided by the fourth as BiquadSet::setCoefficients divides them, two at a time.
    void setPeakTerms (BiquadSet& set, double alphaTimesA, double alphaOverA, double c2, int part) noexcept
    {
        const Double2 a0 (1.0 + alphaOverA);
        alignas (16) double quotients[4];
        (pair (1.0 + alphaTimesA, 1.0 - alphaTimesA) / a0).store_aligned (quotients);   // b0, b2
        (pair (c2, 1.0 - alphaOverA) / a0).store_aligned (quotients + 2);               // b1 = a1, a2
        set.setNormalised ({ quotients[0], quotients[2], quotients[1], quotients[2], quotients[3] }, part);
    }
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

BiquadSet::Coefficients makePeakAt (const DesignAngle& angle, double q, double gainFactor) noexcept
{
    return makePeakAt (peakShape (angle, q), designAmplitude (gainFactor));
}

PeakShape peakShape (const DesignAngle& angle, double q) noexcept
{
    return { angle.sinw / (q * 2.0), -2.0 * angle.cosw };
}

void setPeak (BiquadSet& set, const PeakShape& shape, double gainFactor, int part) noexcept
{
    const auto amplitude = designAmplitude (gainFactor);
    setPeakTerms (set, shape.alpha * amplitude, shape.alpha / amplitude, shape.c2, part);
}

void setPeakWithCompanions (BiquadSet& peak, const PeakShape& peakShape, double peakGainFactor, BiquadSet& lowCompanion,
                            const PeakShape& lowShape, BiquadSet& highCompanion, const PeakShape& highShape,
                            double companionGainFactor, int part) noexcept
{
    // The peak in the first lane, the companions' amplitude and the low companion in the second.
    const auto amplitudes = xsimd::sqrt (xsimd::max (pair (peakGainFactor, companionGainFactor), Double2 (minimumDesignGain)));
    const auto alphas = pair (peakShape.alpha, lowShape.alpha);
    alignas (16) double a[2], timesA[2], overA[2];
    amplitudes.store_aligned (a);
    (alphas * amplitudes).store_aligned (timesA);
    (alphas / amplitudes).store_aligned (overA);

    setPeakTerms (peak, timesA[0], overA[0], peakShape.c2, part);
    setPeakTerms (lowCompanion, timesA[1], overA[1], lowShape.c2, part);
    setPeakTerms (highCompanion, highShape.alpha * a[1], highShape.alpha / a[1], highShape.c2, part);
}

BiquadSet::Coefficients makePeakAt (const PeakShape& shape, double amplitude) noexcept
{
    const auto alphaTimesA = shape.alpha * amplitude;
    const auto alphaOverA = shape.alpha / amplitude;

    return { 1.0 + alphaTimesA, shape.c2, 1.0 - alphaTimesA, 1.0 + alphaOverA, shape.c2, 1.0 - alphaOverA };
}
}
