#pragma once

#include "dsp/AudioProcessingStep.h"
#include "dsp/ShelfBand.h"

#include <atomic>

// High shelf at 12 kHz, driven by `hiShelfGain` (dB), with the same Q for boosts and cuts.
class HiShelfStep : public AudioProcessingStep
{
public:
    explicit HiShelfStep (std::atomic<float>* parameterValue);

    using AudioProcessingStep::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    void reset() override;
    double getTailLengthSeconds() const override;

    // process() in two halves, for a pipeline that runs the filter steps together (see FilterChain).
    FilterStepCore::Plan planBlock (int numSamples) noexcept { return band.planBlock (numSamples); }
    void chainSets (juce::AudioBuffer<float>& buffer, FilterChain& chain) noexcept { band.chainSets (buffer, chain); }
    void processPlanned (juce::AudioBuffer<float>& buffer) noexcept { band.processPlanned (buffer); }

    // Redesigns the shelf from a smoothed value in dB, in use or planned for a glide's part (see
    // BiquadSet::setCoefficients).
    void updateFilter (float value, int part = BiquadSet::inUse);

private:
    ShelfBand band;
};
