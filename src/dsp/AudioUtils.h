#pragma once

#include "dsp/BiquadSet.h"
#include "dsp/SimdBatch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace AudioUtils
{
    // Levels at or below this many decibels are treated as silence (gain 0).
    constexpr float defaultMinusInfinitydB = -100.0f;

    // Floor applied to a gain factor before it enters a biquad design.
    constexpr double minimumDesignGain = 1.0e-15;

    // 10^(dB/20) in single precision; exactly 0 at or below defaultMinusInfinitydB.
    float decibelsToGain (float decibels) noexcept;

    // The same in double precision, for the filter designs.
    inline double decibelsToDesignGain (double decibels) noexcept;

    // Audio EQ Cookbook designs (shelves in their Q form), computed in double precision. The
    // frequency is floored at 2 Hz and the gain factor at minimumDesignGain. At a gain factor of
    // 1 each is an exact pass-through.
    BiquadSet::Coefficients makeLowShelf (double sampleRate, double frequency, double q, double gainFactor) noexcept;
    BiquadSet::Coefficients makeHighShelf (double sampleRate, double frequency, double q, double gainFactor) noexcept;
    BiquadSet::Coefficients makePeak (double sampleRate, double frequency, double q, double gainFactor) noexcept;

    // cos and sin of a design's angular frequency, 2 pi f / fs with f floored at 2 Hz. A filter
    // that glides is redesigned every few samples at the same frequency, so it works these out
    // once and uses the overloads below, which give the same designs as those above.
    struct DesignAngle
    {
        double cosw = 1.0, sinw = 0.0;
    };
    DesignAngle designAngle (double sampleRate, double frequency) noexcept;

    inline BiquadSet::Coefficients makeLowShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept;
    inline BiquadSet::Coefficients makeHighShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept;
    BiquadSet::Coefficients makePeakAt (const DesignAngle& angle, double q, double gainFactor) noexcept;

    // A low shelf and a high shelf designed together, the same designs as makeLowShelfAt and
    // makeHighShelfAt give, worked out side by side (for the steps that redesign such a pair every
    // few samples while they glide).
    inline std::array<BiquadSet::Coefficients, 2> makeShelfPairAt (const DesignAngle& lowAngle, double lowQ,
                                                                   double lowGainFactor, const DesignAngle& highAngle,
                                                                   double highQ, double highGainFactor) noexcept;

    // What a peak's design takes from its frequency and Q alone, worked out once for a peak that
    // glides; with the amplitude (the square root of the gain factor, floored as above) the
    // overload below gives the same design as makePeakAt.
    struct PeakShape
    {
        double alpha = 0.0, c2 = -2.0;   // sin w / 2Q, -2 cos w
    };
    PeakShape peakShape (const DesignAngle& angle, double q) noexcept;
    inline double designAmplitude (double gainFactor) noexcept;
    BiquadSet::Coefficients makePeakAt (const PeakShape& shape, double amplitude) noexcept;

    // A peak designed into a filter set, the coefficients of makePeakAt (shape, amplitude of the
    // gain factor) normalised as BiquadSet::setCoefficients does, for the part given (see
    // BiquadSet::setCoefficients); a peak's b1 and a1 are one term, so it takes four divisions
    // where a design of any kind takes five. The second form designs a bell's peak and its two
    // companions, which share a gain factor, with the steps the three have in common worked out
    // side by side (for a bell redesigned every few samples while it glides).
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

    inline double designAmplitude (double gainFactor) noexcept
    {
        return std::sqrt (std::max (gainFactor, minimumDesignGain));
    }

    namespace detail
    {
        // Two doubles in the two lanes of a register.
        inline SimdBatch::Double2 pair (double first, double second) noexcept
        {
            alignas (16) const double lanes[2] = { first, second };
            return SimdBatch::Double2::load_aligned (lanes);
        }

        // The low shelf (sign -1) or the high shelf (sign +1): the two differ only by signs, which
        // are multiplied in first, exactly, so that x - y comes out as x + (-y), the same number.
        inline BiquadSet::Coefficients makeShelfAt (const DesignAngle& angle, double q, double gainFactor, double sign) noexcept
        {
            const auto A = designAmplitude (gainFactor);
            const auto aminus1 = A - 1.0;
            const auto aplus1 = A + 1.0;
            const auto beta = angle.sinw * std::sqrt (A) / q;
            const auto signedAminus1TimesCos = sign * (aminus1 * angle.cosw);
            const auto aplus1TimesCos = aplus1 * angle.cosw;
            const auto p = aplus1 + signedAminus1TimesCos;
            const auto r = aplus1 - signedAminus1TimesCos;

            return { A * (p + beta),
                     (A * (-2.0 * sign)) * (aminus1 + sign * aplus1TimesCos),
                     A * (p - beta),
                     r + beta,
                     (2.0 * sign) * (aminus1 - sign * aplus1TimesCos),
                     r - beta };
        }
    }

    inline BiquadSet::Coefficients makeLowShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept
    {
        return detail::makeShelfAt (angle, q, gainFactor, -1.0);
    }

    inline BiquadSet::Coefficients makeHighShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept
    {
        return detail::makeShelfAt (angle, q, gainFactor, 1.0);
    }

    inline std::array<BiquadSet::Coefficients, 2> makeShelfPairAt (const DesignAngle& lowAngle, double lowQ,
                                                                   double lowGainFactor, const DesignAngle& highAngle,
                                                                   double highQ, double highGainFactor) noexcept
    {
        // makeLowShelfAt in the first lane, makeHighShelfAt in the second, with the same operations
        // in the same order (see detail::makeShelfAt).
        using Double2 = SimdBatch::Double2;
        using detail::pair;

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
}
