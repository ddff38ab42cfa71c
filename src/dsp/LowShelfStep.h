#pragma once

#include "dsp/AudioProcessingStep.h"
#include "dsp/ShelfBand.h"

#include <atomic>

// Low shelf at 80 Hz, driven by `lowShelfGain` (dB). Boosts are scaled down to 3.7/6 of the
// setting and use a higher Q than cuts, so a full boost gives a tight +3.7 dB shelf while a full
// cut gives a broad -6 dB one.
class LowShelfStep : public AudioProcessingStep
{
public:
    explicit LowShelfStep (std::atomic<float>* parameterValue);

    using AudioProcessingStep::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    void reset() override;
    double getTailLengthSeconds() const override;

    // process() in two halves, for a pipeline that runs the filter steps together (see FilterChain).
    FilterStepCore::Plan planBlock (int numSamples) noexcept { return band.planBlock (numSamples); }
    void chainSets (juce::AudioBuffer<float>& buffer, FilterChain& chain) noexcept { band.chainSets (buffer, chain); }
    void processPlanned (juce::AudioBuffer<float>& buffer) noexcept { band.processPlanned (buffer); }

    // Redesigns the shelf from a smoothed value in dB (already mapped by mapTarget), in use or
    // planned for a glide's part (see BiquadSet::setCoefficients).
    void updateFilter (float value, int part = BiquadSet::inUse);

    // The value that the glide follows for a parameter value: boosts times 3.7/6, cuts as they are.
    static float mapTarget (float parameterValue) noexcept;

private:
    ShelfBand band;
};
