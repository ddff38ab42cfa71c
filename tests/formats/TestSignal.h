#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A deterministic, musically busy test signal (two tones, a sweep and a little noise), the same
// in every process that asks for it.
namespace testsignal
{
inline void fill (juce::AudioBuffer<float>& buffer, double sampleRate, long long startSample)
{
    constexpr double twoPi = 6.283185307179586;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        juce::Random noise (1234 + ch * 7919 + startSample);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = double (startSample + i) / sampleRate;
            const double sweep = 40.0 * std::pow (400.0, std::fmod (t, 1.0));
            const double v = 0.3 * std::sin (twoPi * 110.0 * t + ch) + 0.2 * std::sin (twoPi * 2500.0 * t)
                             + 0.15 * std::sin (twoPi * sweep * t) + 0.02 * (noise.nextDouble() - 0.5);
            buffer.setSample (ch, i, float (v));
        }
    }
}
}
