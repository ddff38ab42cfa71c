#pragma once

#include "dsp/AudioProcessingStep.h"
#include "dsp/BellBand.h"

#include <atomic>

// Bell at 2 kHz, driven by `bell2kHzGain` (dB). A boost is a peak of Q 1.0 with dips of half the
// boost at 400 Hz and 8.5 kHz (Q 1.7); a cut is a single peak of Q 1.7.
class Bell2kHzStep : public AudioProcessingStep
{
public:
    explicit Bell2kHzStep (std::atomic<float>* parameterValue);

    using AudioProcessingStep::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    void reset() override;
    double getTailLengthSeconds() const override;

    // Redesigns the bell from a smoothed value in dB.
    void updateFilter (float value);

private:
    BellBand band;
};
