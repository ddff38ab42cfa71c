#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace AudioUtils
{
    // Levels at or below this many decibels are treated as silence (gain 0).
    constexpr float defaultMinusInfinitydB = -100.0f;

    // Floor applied to a gain factor before it enters a biquad design.
    constexpr float minimumDesignGain = 1.0e-15f;

    // One second-order IIR filter per channel, all sharing one coefficient object.
    using FilterSet = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                     juce::dsp::IIR::Coefficients<float>>;

    // Raw biquad coefficients b0, b1, b2, a0, a1, a2 (not yet divided by a0).
    using Biquad = std::array<float, 6>;

    // 10^(dB/20) in single precision; exactly 0 at or below defaultMinusInfinitydB.
    float decibelsToGain (float decibels) noexcept;

    // Audio EQ Cookbook designs (shelves in their Q form). The frequency is floored at 2 Hz and
    // the gain factor at minimumDesignGain. At a gain factor of 1 each is an exact pass-through.
    Biquad makeLowShelf (double sampleRate, float frequency, float q, float gainFactor) noexcept;
    Biquad makeHighShelf (double sampleRate, float frequency, float q, float gainFactor) noexcept;
    Biquad makePeak (double sampleRate, float frequency, float q, float gainFactor) noexcept;

    // Writes a design into the set's shared coefficient object, normalised by a0. The values are
    // copied into the existing object (no new object, no allocation), so every channel filter
    // uses them from its next sample on and keeps its state. The set itself is not modified (only
    // the object it shares), so a step can redesign its filters from a const member function.
    void assignCoefficients (const FilterSet& set, const Biquad& biquad) noexcept;
}
