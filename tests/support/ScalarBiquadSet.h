#pragma once

#include "dsp/BiquadSet.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The reference for BiquadSet: one second-order section per channel, run channel by channel in
// double precision, transposed direct form II, the state flushed to zero below 1e-30 between
// blocks. This is the loop the vectorised sets replaced; on the baseline instruction set they must
// give its samples to the bit, with fused multiply-adds within -130 dB of them.
class ScalarBiquadSet
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec) { states.assign (spec.numChannels, State {}); }

    void reset() { std::fill (states.begin(), states.end(), State {}); }

    // Raw b0, b1, b2, a0, a1, a2, normalised by a0 (correctly rounded divisions).
    void setCoefficients (const BiquadSet::Coefficients& raw)
    {
        b0 = raw[0] / raw[3];
        b1 = raw[1] / raw[3];
        b2 = raw[2] / raw[3];
        a1 = raw[4] / raw[3];
        a2 = raw[5] / raw[3];
    }

    void process (juce::dsp::AudioBlock<float>& block)
    {
        const auto numChannels = std::min (block.getNumChannels(), states.size());
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = block.getChannelPointer (channel);
            auto s = states[channel];
            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                const auto x = static_cast<double> (samples[i]);
                const auto y = b0 * x + s.s1;
                s.s1 = b1 * x - a1 * y + s.s2;
                s.s2 = b2 * x - a2 * y;
                samples[i] = static_cast<float> (y);
            }
            states[channel] = State { flushed (s.s1), flushed (s.s2) };
        }
    }

private:
    struct State
    {
        double s1 = 0.0, s2 = 0.0;
    };

    static double flushed (double s) { return std::abs (s) < 1.0e-30 ? 0.0 : s; }

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    std::vector<State> states;
};
