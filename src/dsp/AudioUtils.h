#pragma once

#include "dsp/BiquadSet.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace AudioUtils
{
    // Levels at or below this many decibels are treated as silence (gain 0).
    constexpr float defaultMinusInfinitydB = -100.0f;

    // Floor applied to a gain factor before it enters a biquad design.
    constexpr double minimumDesignGain = 1.0e-15;

    // 10^(dB/20) in single precision; exactly 0 at or below defaultMinusInfinitydB.
    float decibelsToGain (float decibels) noexcept;

    // The same in double precision, for the filter designs.
    double decibelsToDesignGain (double decibels) noexcept;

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

    BiquadSet::Coefficients makeLowShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept;
    BiquadSet::Coefficients makeHighShelfAt (const DesignAngle& angle, double q, double gainFactor) noexcept;
    BiquadSet::Coefficients makePeakAt (const DesignAngle& angle, double q, double gainFactor) noexcept;

    // A low shelf and a high shelf designed together, the same designs as makeLowShelfAt and
    // makeHighShelfAt give, worked out side by side (for the steps that redesign such a pair every
    // few samples while they glide).
    std::array<BiquadSet::Coefficients, 2> makeShelfPairAt (const DesignAngle& lowAngle, double lowQ, double lowGainFactor,
                                                            const DesignAngle& highAngle, double highQ,
                                                            double highGainFactor) noexcept;

    // What a peak's design takes from its frequency and Q alone, worked out once for a peak that
    // glides; with the amplitude (the square root of the gain factor, floored as above) the
    // overload below gives the same design as makePeakAt.
    struct PeakShape
    {
        double alpha = 0.0, c2 = -2.0;   // sin w / 2Q, -2 cos w
    };
    PeakShape peakShape (const DesignAngle& angle, double q) noexcept;
    double designAmplitude (double gainFactor) noexcept;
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
}
