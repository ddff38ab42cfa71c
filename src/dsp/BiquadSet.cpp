#include "dsp/BiquadSet.h"

#include <cmath>

void BiquadSet::prepare (const juce::dsp::ProcessSpec& spec)
{
    states.assign (spec.numChannels, State {});
}

void BiquadSet::reset() noexcept
{
    for (auto& state : states)
        state = State {};
}

void BiquadSet::setCoefficients (const Coefficients& raw) noexcept
{
    const auto a0 = raw[3];
    b0 = raw[0] / a0;
    b1 = raw[1] / a0;
    b2 = raw[2] / a0;
    a1 = raw[4] / a0;
    a2 = raw[5] / a0;
}

void BiquadSet::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min (block.getNumChannels(), states.size());
    const auto numSamples = block.getNumSamples();

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        auto s1 = states[channel].s1;
        auto s2 = states[channel].s2;

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto x = static_cast<double> (samples[i]);
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            samples[i] = static_cast<float> (y);
        }

        // A decaying state would otherwise end in subnormal numbers, which are slow on some
        // processors where the caller has not switched them off.
        states[channel].s1 = std::abs (s1) < 1.0e-30 ? 0.0 : s1;
        states[channel].s2 = std::abs (s2) < 1.0e-30 ? 0.0 : s2;
    }
}
