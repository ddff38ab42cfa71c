#pragma once

#include "dsp/AudioProcessingStep.h"
#include "dsp/BellBand.h"

#include <atomic>

// Bell at 500 Hz, driven by `bell500HzGain` (dB). A boost is a peak of Q 0.85 with dips of half the
// boost at 100 Hz and 2 kHz (Q 1.8); a cut is a single peak of Q 1.7.
class Bell500HzStep : public AudioProcessingStep
{
public:
    explicit Bell500HzStep (std::atomic<float>* parameterValue);

    using AudioProcessingStep::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    void reset() override;
    double getTailLengthSeconds() const override;

    // process() in two halves, for a pipeline that runs the filter steps together (see FilterChain).
    FilterStepCore::Plan planBlock (int numSamples) noexcept { return band.planBlock (numSamples); }
    void chainSets (juce::AudioBuffer<float>& buffer, FilterChain& chain) noexcept { band.chainSets (buffer, chain); }
    void processPlanned (juce::AudioBuffer<float>& buffer) noexcept { band.processPlanned (buffer); }

    // Redesigns the bell from a smoothed value in dB.
    void updateFilter (float value);

private:
    BellBand band;
};
