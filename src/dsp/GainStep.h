#pragma once

#include "dsp/AudioProcessingStep.h"

#include "dsp/GlidingValue.h"

#include <atomic>
#include <vector>

// Output gain: applies `outputGain` (dB) to every channel and glides to a new setting over
// 50 ms as a straight line of the linear gain factor, sample by sample.
class GainStep : public AudioProcessingStep
{
public:
    explicit GainStep (std::atomic<float>* outputGainValue);

    using AudioProcessingStep::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    void reset() override;

private:
    GlidingValue glide;   // the gain factor, a straight line while it glides

    // k / glide.length for k = 0 .. glide.length, divided as GlidingValue::valueAfter divides:
    // the part of the glide done after k samples, worked out once at preparation instead of
    // once per sample of every glide.
    std::vector<float> fractionsDone;
};
