#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A few seconds of synthesised music for the demo: a kick and bass line, a chord pad, a plucked
// melody and hi-hats, in stereo. The same every time.
class DemoSignal
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double seconds = 6.0;

    static juce::AudioBuffer<float> make();
};
