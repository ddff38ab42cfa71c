#include "dsp/BiquadSet.h"

#include <algorithm>
#include <cmath>

void BiquadSet::prepare (const juce::dsp::ProcessSpec& spec)
{
    states.assign (spec.numChannels, State {});
}

void BiquadSet::reset (size_t numChannels) noexcept
{
    std::fill_n (states.begin(), std::min (numChannels, states.size()), State {});
}

void BiquadSet::setCoefficients (const Coefficients& raw, Slot slot) noexcept
{
    // Two divisions at a time; each quotient is the correctly rounded one, as with scalar division.
    const Double2 a0 (raw[3]);
    alignas (16) const double numerators[4] = { raw[0], raw[1], raw[2], raw[4] };
    alignas (16) double quotients[4];
    (Double2::load_aligned (numerators) / a0).store_aligned (quotients);
    (Double2::load_aligned (numerators + 2) / a0).store_aligned (quotients + 2);
    const auto last = raw[5] / raw[3];
    if (slot == Slot::next)
    {
        next = { quotients[0], quotients[1], quotients[2], quotients[3], last };
        hasNext = true;
        return;
    }
    b0 = quotients[0];
    b1 = quotients[1];
    b2 = quotients[2];
    a1 = quotients[3];
    a2 = last;
}

BiquadSet::PairSection::PairSection (const BiquadSet& set, size_t firstChannel) noexcept
    : b0 (set.b0), b1 (set.b1), b2 (set.b2), a1 (set.a1), a2 (set.a2)
{
    // Each channel's state is { s1, s2 }; the pair's lanes are { left, right }.
    const auto left = Double2::load_unaligned (&set.states[firstChannel].s1);
    const auto right = Double2::load_unaligned (&set.states[firstChannel + 1].s1);
    s1 = xsimd::zip_lo (left, right);
    s2 = xsimd::zip_hi (left, right);
}

void BiquadSet::PairSection::store (BiquadSet& set, size_t firstChannel) const noexcept
{
    const auto first = flushed (s1);
    const auto second = flushed (s2);
    xsimd::zip_lo (first, second).store_unaligned (&set.states[firstChannel].s1);
    xsimd::zip_hi (first, second).store_unaligned (&set.states[firstChannel + 1].s1);
}
