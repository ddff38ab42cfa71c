/*
 * Turns decibels into gain and writes peak designs into BiquadSets. A DesignAngle worked out per
 * frequency and a PeakShape per Q are reused for each new gain; setPeakWithCompanions designs a
 * bell's peak and low companion together in two register lanes.
 */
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
    using detail::Double2;
    using detail::pair;

    // A peak's design into the set, each term divided by a0 as BiquadSet::setCoefficients
    // divides them, two at a time; b1 and a1 are the same term.
    void setPeakTerms (BiquadSet& set, const BiquadSet::Coefficients& c, int part) noexcept
    {
        // a0 fills both lanes, so b0 and b2, then b1 and a2, are divided in two steps.
        const Double2 a0 (c[3]);
        alignas (16) double quotients[4];
        (pair (c[0], c[2]) / a0).store_aligned (quotients);       // b0, b2
        (pair (c[1], c[5]) / a0).store_aligned (quotients + 2);   // b1 = a1, a2
        // Slots run b0, b1, b2, a1, a2; b1/a0 fills both b1 and a1.
        set.setNormalised ({ quotients[0], quotients[2], quotients[1], quotients[2], quotients[3] }, part);
    }
}

DesignAngle designAngle (double sampleRate, double frequency) noexcept
{
    // At 48 kHz and 1 kHz, omega is 2π/48, about 0.131; the 2 Hz floor keeps sin w above 0 when
    // the frequency is 0.
    const auto omega = 2.0 * juce::MathConstants<double>::pi * std::max (frequency, 2.0) / sampleRate;
    return { std::cos (omega), std::sin (omega) };
}

PeakShape peakShape (const DesignAngle& angle, double q) noexcept
{
    return { angle.sinw / (q * 2.0), -2.0 * angle.cosw };
}

BiquadSet::Coefficients makePeak (const PeakShape& shape, double gainFactor) noexcept
{
    const auto t = detail::peak<double> (shape.alpha, shape.c2, gainFactor);
    return { t.b0, t.b1, t.b2, t.a0, t.a1, t.a2 };
}

void setPeak (BiquadSet& set, const PeakShape& shape, double gainFactor, int part) noexcept
{
    setPeakTerms (set, makePeak (shape, gainFactor), part);
}

void setPeakWithCompanions (BiquadSet& peak, const PeakShape& peakShape, double peakGainFactor, BiquadSet& lowCompanion,
                            const PeakShape& lowShape, BiquadSet& highCompanion, const PeakShape& highShape,
                            double companionGainFactor, int part) noexcept
{
    // The peak in the first lane, the low companion in the second.
    const auto t = detail::peak<Double2> (pair (peakShape.alpha, lowShape.alpha), pair (peakShape.c2, lowShape.c2),
                                          pair (peakGainFactor, companionGainFactor));
    alignas (16) double b0[2], b2[2], a0[2], a2[2];
    t.b0.store_aligned (b0);
    t.b2.store_aligned (b2);
    t.a0.store_aligned (a0);
    t.a2.store_aligned (a2);

    // b1 and a1 are c2 exactly, so they are taken from the shape, not the lanes.
    setPeakTerms (peak, { b0[0], peakShape.c2, b2[0], a0[0], peakShape.c2, a2[0] }, part);
    setPeakTerms (lowCompanion, { b0[1], lowShape.c2, b2[1], a0[1], lowShape.c2, a2[1] }, part);
    // Two lanes hold two designs, so the high companion is designed alone.
    setPeakTerms (highCompanion, makePeak (highShape, companionGainFactor), part);
}
}
