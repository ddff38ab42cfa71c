#pragma once

#include "dsp/BiquadSet.h"
#include "dsp/SimdBatch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

// The arithmetic the steps share: the decibel conversion with its -100 dB floor, and the filter
// designs (the Audio EQ Cookbook's low shelf, high shelf and peak, one function per shape) that
// the filter steps and the saturation's tone shelves put into their BiquadSets.
namespace AudioUtils
{
    // Levels at or below this many decibels are treated as silence (gain 0).
    constexpr float defaultMinusInfinitydB = -100.0f;

    // Floor applied to a gain factor before it enters a biquad design: -300 dB, far below anything
    // audible, keeps the design's square roots and divisions away from 0 (the -100 dB floor makes
    // a gain factor of exactly 0, which a design cannot take).
    constexpr double minimumDesignGain = 1.0e-15;

    // 10^(dB/20) in single precision; exactly 0 at or below defaultMinusInfinitydB.
    float decibelsToGain (float decibels) noexcept;

    // The same in double precision, for the filter designs.
    inline double decibelsToDesignGain (double decibels) noexcept;

    // The Audio EQ Cookbook's designs, one function per shape, computed in double precision: the
    // shelves in their Q form and the peak. A design's angle is worked out once per frequency
    // (designAngle, with the frequency floored at 2 Hz), since a filter that glides is redesigned
    // every few samples at the same frequency; the gain factor is floored at minimumDesignGain. At
    // a gain factor of 1 each is an exact pass-through.
    struct DesignAngle
    {
        double cosw = 1.0, sinw = 0.0;
    };
    DesignAngle designAngle (double sampleRate, double frequency) noexcept;

    inline BiquadSet::Coefficients makeLowShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept;
    inline BiquadSet::Coefficients makeHighShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept;

    // A low shelf and a high shelf designed together, each the same to the bit as makeLowShelfAt
    // and makeHighShelfAt give it, worked out side by side in the two lanes of a register.
    inline std::array<BiquadSet::Coefficients, 2> makeShelfPairAt (const DesignAngle& lowAngle, double lowQ,
                                                                   double lowGainFactor, const DesignAngle& highAngle,
                                                                   double highQ, double highGainFactor) noexcept;

    // What a peak's design takes from its frequency and Q alone, worked out once per frequency.
    struct PeakShape
    {
        double alpha = 0.0, c2 = -2.0;   // sin w / 2Q, -2 cos w
    };
    PeakShape peakShape (const DesignAngle& angle, double q) noexcept;
    BiquadSet::Coefficients makePeak (const PeakShape& shape, double gainFactor) noexcept;

    // A peak designed straight into a filter set, normalised as BiquadSet::setCoefficients does,
    // for the part given (see BiquadSet::setCoefficients): the same set as makePeak's design
    // given to setCoefficients, with four divisions where a design of any kind takes five (a
    // peak's b1 and a1 are one term). The second form designs a bell's peak and its two
    // companions, which share a gain factor, the peak and the low companion side by side (for a
    // bell redesigned every few samples while it glides).
    void setPeak (BiquadSet& set, const PeakShape& shape, double gainFactor, int part = BiquadSet::inUse) noexcept;
    void setPeakWithCompanions (BiquadSet& peak, const PeakShape& peakShape, double peakGainFactor, BiquadSet& lowCompanion,
                                const PeakShape& lowShape, BiquadSet& highCompanion, const PeakShape& highShape,
                                double companionGainFactor, int part = BiquadSet::inUse) noexcept;

    // The designs a filter makes every few samples while it glides are defined here, so that each
    // is worked out in registers where it is used and passed on without a copy in memory.
    inline double decibelsToDesignGain (double decibels) noexcept
    {
        // 10^(dB/20) as e^(dB ln(10)/20): the same to a unit or two in the last place of a double, far
        // below what a float sample can show, and quicker to work out while a filter glides.
        constexpr double nepersPerDecibel = 0.11512925464970228420;   // ln (10) / 20
        return decibels > static_cast<double> (defaultMinusInfinitydB) ? std::exp (decibels * nepersPerDecibel) : 0.0;
    }

    namespace detail
    {
        using Double2 = SimdBatch::Double2;

        // Two doubles in the two lanes of a register.
        inline Double2 pair (double first, double second) noexcept
        {
            alignas (16) const double lanes[2] = { first, second };
            return Double2::load_aligned (lanes);
        }

        inline double squareRoot (double x) noexcept { return std::sqrt (x); }
        inline Double2 squareRoot (const Double2& x) noexcept { return xsimd::sqrt (x); }
        inline double atLeast (double x, double floor) noexcept { return std::max (x, floor); }
        inline Double2 atLeast (const Double2& x, double floor) noexcept { return xsimd::max (x, Double2 (floor)); }

        // A design's six terms, for one design (double) or two side by side (Double2).
        template <typename T>
        struct Terms
        {
            T b0, b1, b2, a0, a1, a2;
        };

        // The cookbook's shelf in its Q form, written once for one design or two side by side:
        // the low shelf for sign -1, the high shelf for +1. The two differ only by signs, which
        // are multiplied in first, exactly, so that x - y comes out as x + (-y), the same number,
        // and a pair gives each lane what a single design gives.
        template <typename T>
        inline Terms<T> shelf (const T& cosw, const T& sinw, const T& q, const T& gainFactor, const T& sign) noexcept
        {
            const T A = squareRoot (atLeast (gainFactor, minimumDesignGain));
            const T aminus1 = A - T (1.0);
            const T aplus1 = A + T (1.0);
            const T beta = sinw * squareRoot (A) / q;
            const T signedAminus1TimesCos = sign * (aminus1 * cosw);
            const T aplus1TimesCos = aplus1 * cosw;
            const T p = aplus1 + signedAminus1TimesCos;   // low: aplus1 - amc; high: aplus1 + amc
            const T r = aplus1 - signedAminus1TimesCos;   // low: aplus1 + amc; high: aplus1 - amc

            return { A * (p + beta),
                     (A * (T (-2.0) * sign)) * (aminus1 + sign * aplus1TimesCos),
                     A * (p - beta),
                     r + beta,
                     (T (2.0) * sign) * (aminus1 - sign * aplus1TimesCos),
                     r - beta };
        }

        // The cookbook's peak, written once for one design or two side by side.
        template <typename T>
        inline Terms<T> peak (const T& alpha, const T& c2, const T& gainFactor) noexcept
        {
            const T A = squareRoot (atLeast (gainFactor, minimumDesignGain));
            const T alphaTimesA = alpha * A;
            const T alphaOverA = alpha / A;
            return { T (1.0) + alphaTimesA, c2, T (1.0) - alphaTimesA, T (1.0) + alphaOverA, c2, T (1.0) - alphaOverA };
        }
    }

    inline BiquadSet::Coefficients makeLowShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept
    {
        const auto t = detail::shelf<double> (angle.cosw, angle.sinw, q, gainFactor, -1.0);
        return { t.b0, t.b1, t.b2, t.a0, t.a1, t.a2 };
    }

    inline BiquadSet::Coefficients makeHighShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept
    {
        const auto t = detail::shelf<double> (angle.cosw, angle.sinw, q, gainFactor, 1.0);
        return { t.b0, t.b1, t.b2, t.a0, t.a1, t.a2 };
    }

    inline std::array<BiquadSet::Coefficients, 2> makeShelfPairAt (const DesignAngle& lowAngle, double lowQ,
                                                                   double lowGainFactor, const DesignAngle& highAngle,
                                                                   double highQ, double highGainFactor) noexcept
    {
        using detail::pair;
        const auto t = detail::shelf<detail::Double2> (pair (lowAngle.cosw, highAngle.cosw), pair (lowAngle.sinw, highAngle.sinw),
                                                       pair (lowQ, highQ), pair (lowGainFactor, highGainFactor), pair (-1.0, 1.0));
        alignas (16) double b0[2], b1[2], b2[2], a0[2], a1[2], a2[2];
        t.b0.store_aligned (b0);
        t.b1.store_aligned (b1);
        t.b2.store_aligned (b2);
        t.a0.store_aligned (a0);
        t.a1.store_aligned (a1);
        t.a2.store_aligned (a2);
        return { BiquadSet::Coefficients { b0[0], b1[0], b2[0], a0[0], a1[0], a2[0] },
                 BiquadSet::Coefficients { b0[1], b1[1], b2[1], a0[1], a1[1], a2[1] } };
    }
}
