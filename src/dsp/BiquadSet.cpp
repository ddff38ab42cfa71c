#include "dsp/BiquadSet.h"

#include <cmath>

void BiquadSet::prepare (const juce::dsp::ProcessSpec& spec)
{
    states.assign (spec.numChannels, State {});
    scalarReference = DspImplementation::get() == DspImplementation::Kind::scalarReference;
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

void BiquadSet::processScalar (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min (block.getNumChannels(), states.size());
    const auto numSamples = block.getNumSamples();

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        auto state = states[channel];

        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = static_cast<float> (runScalar (*this, state, static_cast<double> (samples[i])));

        states[channel] = State { flushed (state.s1), flushed (state.s2) };
    }
}

BiquadSet::PairSection::PairSection (const BiquadSet& set, size_t firstChannel) noexcept
    : b0 (set.b0), b1 (set.b1), b2 (set.b2), a1 (set.a1), a2 (set.a2)
{
    alignas (16) const double first[2] = { set.states[firstChannel].s1, set.states[firstChannel + 1].s1 };
    alignas (16) const double second[2] = { set.states[firstChannel].s2, set.states[firstChannel + 1].s2 };
    s1 = Double2::load_aligned (first);
    s2 = Double2::load_aligned (second);
}

void BiquadSet::PairSection::store (BiquadSet& set, size_t firstChannel) const noexcept
{
    alignas (16) double first[2];
    alignas (16) double second[2];
    s1.store_aligned (first);
    s2.store_aligned (second);
    set.states[firstChannel] = State { flushed (first[0]), flushed (second[0]) };
    set.states[firstChannel + 1] = State { flushed (first[1]), flushed (second[1]) };
}
