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

BiquadSet::PairStates::PairStates (const BiquadSet& set, size_t firstChannel) noexcept
{
    // Each channel's state is { s1, s2 }; the pair's lanes are { left, right }.
    const auto left = Double2::load_unaligned (&set.states[firstChannel].s1);
    const auto right = Double2::load_unaligned (&set.states[firstChannel + 1].s1);
    s1 = xsimd::zip_lo (left, right);
    s2 = xsimd::zip_hi (left, right);
}

void BiquadSet::PairStates::store (BiquadSet& set, size_t firstChannel) const noexcept
{
    const auto first = flushed (s1);
    const auto second = flushed (s2);
    xsimd::zip_lo (first, second).store_unaligned (&set.states[firstChannel].s1);
    xsimd::zip_hi (first, second).store_unaligned (&set.states[firstChannel + 1].s1);
}
