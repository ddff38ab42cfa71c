#include "dsp/AudioUtils.h"

#include "dsp/SimdBatch.h"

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

    using Double2 = SimdBatch::Double2;

    Double2 pair (double first, double second) noexcept
    {
        alignas (16) const double lanes[2] = { first, second };
        return Double2::load_aligned (lanes);
    }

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

std::array<BiquadSet::Coefficients, 2> makeShelfPairAt (const DesignAngle& lowAngle, double lowQ, double lowGainFactor,
                                                        const DesignAngle& highAngle, double highQ, double highGainFactor) noexcept
{
    // makeLowShelfAt in the first lane, makeHighShelfAt in the second, with the same operations
    // in the same order: where the two differ only by a sign, the sign s (-1 low, +1 high) is
    // multiplied in first, which is exact, and x - (-y) is x + y exactly.
    using Double2 = SimdBatch::Double2;
    const auto pair = [] (double low, double high)
    {
        alignas (16) const double lanes[2] = { low, high };
        return Double2::load_aligned (lanes);
    };

    const auto s = pair (-1.0, 1.0);
    const auto cosw = pair (lowAngle.cosw, highAngle.cosw);
    const auto sinw = pair (lowAngle.sinw, highAngle.sinw);
    const auto A = xsimd::sqrt (xsimd::max (pair (lowGainFactor, highGainFactor), Double2 (minimumDesignGain)));
    const auto aminus1 = A - Double2 (1.0);
    const auto aplus1 = A + Double2 (1.0);
    const auto beta = sinw * xsimd::sqrt (A) / pair (lowQ, highQ);
    const auto signedAminus1TimesCos = s * (aminus1 * cosw);
    const auto aplus1TimesCos = aplus1 * cosw;
    const auto p = aplus1 + signedAminus1TimesCos;   // low: aplus1 - amc; high: aplus1 + amc
    const auto q = aplus1 - signedAminus1TimesCos;   // low: aplus1 + amc; high: aplus1 - amc

    alignas (16) double b0[2], b1[2], b2[2], a0[2], a1[2], a2[2];
    (A * (p + beta)).store_aligned (b0);
    ((A * (Double2 (-2.0) * s)) * (aminus1 + s * aplus1TimesCos)).store_aligned (b1);
    (A * (p - beta)).store_aligned (b2);
    (q + beta).store_aligned (a0);
    ((Double2 (2.0) * s) * (aminus1 - s * aplus1TimesCos)).store_aligned (a1);
    (q - beta).store_aligned (a2);

    return { BiquadSet::Coefficients { b0[0], b1[0], b2[0], a0[0], a1[0], a2[0] },
             BiquadSet::Coefficients { b0[1], b1[1], b2[1], a0[1], a1[1], a2[1] } };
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
