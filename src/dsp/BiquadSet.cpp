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
