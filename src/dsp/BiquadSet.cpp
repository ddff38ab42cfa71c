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

void BiquadSet::setCoefficients (const Coefficients& raw, int part) noexcept
{
    // Two divisions at a time; each quotient is the correctly rounded one, as with scalar division.
    const Double2 a0 (raw[3]);
    alignas (16) const double numerators[4] = { raw[0], raw[1], raw[2], raw[4] };
    alignas (16) double quotients[4];
    (Double2::load_aligned (numerators) / a0).store_aligned (quotients);
    (Double2::load_aligned (numerators + 2) / a0).store_aligned (quotients + 2);
    take ({ quotients[0], quotients[1], quotients[2], quotients[3], raw[5] / raw[3] }, part);
}

void BiquadSet::setCoefficients (BiquadSet& first, const Coefficients& rawFirst, BiquadSet& second,
                                 const Coefficients& rawSecond, int part) noexcept
{
    // The first set's coefficient in one lane, the second's in the other.
    const auto divided = [&rawFirst, &rawSecond] (size_t index, const Double2& a0)
    {
        alignas (16) const double numerators[2] = { rawFirst[index], rawSecond[index] };
        return Double2::load_aligned (numerators) / a0;
    };
    alignas (16) const double leading[2] = { rawFirst[3], rawSecond[3] };
    const auto a0 = Double2::load_aligned (leading);

    alignas (16) double quotients[5][2];
    size_t k = 0;
    for (const size_t index : { 0, 1, 2, 4, 5 })
        divided (index, a0).store_aligned (quotients[k++]);

    first.take ({ quotients[0][0], quotients[1][0], quotients[2][0], quotients[3][0], quotients[4][0] }, part);
    second.take ({ quotients[0][1], quotients[1][1], quotients[2][1], quotients[3][1], quotients[4][1] }, part);
}

BiquadSet::PairSection::PairSection (const Normalised& c, const BiquadSet& set, size_t firstChannel) noexcept
    : b0 (c[0]), b1 (c[1]), b2 (c[2]), a1 (c[3]), a2 (c[4])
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
