#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Level of one audio block: the largest root-mean-square level among its channels, as a linear
// amplitude (1.0 is full scale). Runs on the audio thread; keeps only the last reading.
class LevelMeter
{
public:
    void read (const juce::AudioBuffer<float>& buffer);

    float level = 0.0f;
};
