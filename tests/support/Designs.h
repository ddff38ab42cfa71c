#pragma once

#include "dsp/AudioUtils.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The plug-in's filter designs from a sample rate and a frequency, as the tests and benchmarks
// ask for them (the plug-in works out each frequency's angle once and designs from it).
namespace designs
{
inline BiquadSet::Coefficients lowShelf (double sampleRate, double frequency, double q, double gainFactor)
{
    return AudioUtils::makeLowShelfAt (AudioUtils::designAngle (sampleRate, frequency), q, gainFactor);
}

inline BiquadSet::Coefficients highShelf (double sampleRate, double frequency, double q, double gainFactor)
{
    return AudioUtils::makeHighShelfAt (AudioUtils::designAngle (sampleRate, frequency), q, gainFactor);
}

inline BiquadSet::Coefficients peak (double sampleRate, double frequency, double q, double gainFactor)
{
    return AudioUtils::makePeak (AudioUtils::peakShape (AudioUtils::designAngle (sampleRate, frequency), q), gainFactor);
}

// The samples a set's coefficients in use give from cleared states: an impulse followed by noise,
// 512 samples through a copy of the set, exactly as they come out. Two sets whose samples are the
// same here are the same filter to every bit a sample shows.
inline std::vector<float> samplesThrough (BiquadSet set)
{
    set.prepare ({ 48000.0, 512, 1 });
    juce::AudioBuffer<float> buffer (1, 512);
    juce::Random rng (11);
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, i == 0 ? 1.0f : rng.nextFloat() - 0.5f);
    juce::dsp::AudioBlock<float> block (buffer);
    set.process (block);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + 512 };
}
}
