#pragma once

// The signals that the vectorised DSP is compared with its scalar reference on: the quiet, the
// ordinary and the extreme, one buffer per channel count.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace signals
{
enum class Kind
{
    silence,
    denormalTail,   // noise decaying from 1e-30 into the subnormal range and to zero
    noise,          // uniform white noise, peak 1
    fullScaleSine,  // 997 Hz at 0 dBFS, a different phase per channel
    sweep,          // 20 Hz to 20 kHz, exponential, 0.9 peak
    spikes,         // quiet noise with +-1e4 impulses
    fullBandSweep   // 20 Hz to 0.49 of the rate, exponential, 0.9 peak
};

inline const std::vector<Kind>& all()
{
    static const std::vector<Kind> kinds { Kind::silence, Kind::denormalTail, Kind::noise,
                                           Kind::fullScaleSine, Kind::sweep, Kind::spikes, Kind::fullBandSweep };
    return kinds;
}

inline std::string name (Kind kind)
{
    switch (kind)
    {
        case Kind::silence: return "silence";
        case Kind::denormalTail: return "denormalTail";
        case Kind::noise: return "noise";
        case Kind::fullScaleSine: return "fullScaleSine";
        case Kind::sweep: return "sweep";
        case Kind::spikes: return "spikes";
        case Kind::fullBandSweep: return "fullBandSweep";
    }
    return "unknown";
}

inline juce::AudioBuffer<float> make (Kind kind, int numChannels, int numSamples, double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    constexpr double twoPi = 6.283185307179586;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        juce::Random rng (1234 + ch);
        auto* x = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = static_cast<double> (i) / sampleRate;
            switch (kind)
            {
                case Kind::silence: x[i] = 0.0f; break;
                case Kind::denormalTail:
                    x[i] = (2.0f * rng.nextFloat() - 1.0f) * 1.0e-30f
                           * static_cast<float> (std::pow (1.0e-20, static_cast<double> (i) / numSamples));
                    break;
                case Kind::noise: x[i] = 2.0f * rng.nextFloat() - 1.0f; break;
                case Kind::fullScaleSine: x[i] = static_cast<float> (std::sin (twoPi * 997.0 * t + 0.7 * ch)); break;
                case Kind::sweep:
                case Kind::fullBandSweep:
                {
                    const auto duration = static_cast<double> (numSamples) / sampleRate;
                    const auto k = std::log ((kind == Kind::sweep ? 20000.0 : 0.49 * sampleRate) / 20.0);
                    const auto phase = twoPi * 20.0 * duration / k * (std::exp (k * t / duration) - 1.0);
                    x[i] = static_cast<float> (0.9 * std::sin (phase + 0.3 * ch));
                    break;
                }
                case Kind::spikes:
                    x[i] = 0.01f * (2.0f * rng.nextFloat() - 1.0f);
                    if ((i + 37 * ch) % 301 == 0)
                        x[i] = (i / 301) % 2 == 0 ? 1.0e4f : -1.0e4f;
                    break;
            }
        }
    }
    return buffer;
}

// How far `actual` is from `expected`: the difference's energy relative to the expected signal's
// (dB; -infinity where both are silent and equal) and the largest difference of any sample.
struct Difference
{
    double relativeDb;
    float worst;
    bool expectedSilent;
};

inline Difference difference (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    double differenceEnergy = 0.0, signalEnergy = 0.0;
    float worst = 0.0f;
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const auto e = static_cast<double> (expected.getSample (ch, i));
            const auto d = static_cast<double> (actual.getSample (ch, i)) - e;
            differenceEnergy += d * d;
            signalEnergy += e * e;
            worst = std::isnan (d) ? std::numeric_limits<float>::infinity() : std::max (worst, static_cast<float> (std::abs (d)));
        }
    if (signalEnergy == 0.0)
        return { differenceEnergy == 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity(), worst, true };
    return { 10.0 * std::log10 (std::max (differenceEnergy, 1.0e-300) / signalEnergy), worst, false };
}

inline float peak (const juce::AudioBuffer<float>& b)
{
    return b.getNumSamples() > 0 ? b.getMagnitude (0, b.getNumSamples()) : 0.0f;
}
}
