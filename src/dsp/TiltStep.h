#pragma once

#include "dsp/AudioProcessingStep.h"
#include "dsp/FilterChain.h"
#include "dsp/FilterStepCore.h"

#include <atomic>

// Spectral tilt around 650 Hz, driven by `tiltGain` (dB): a low and a high shelf at the pivot
// with opposite gains, so a setting of +x dB lowers the lows by x dB and raises the highs by
// x dB (the reverse for negative settings) while the pivot stays at 0 dB.
class TiltStep : public AudioProcessingStep
{
public:
    explicit TiltStep (std::atomic<float>* parameterValue);

    using AudioProcessingStep::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    void reset() override;
    double getTailLengthSeconds() const override;

    // process() in two halves, for a pipeline that runs the filter steps together (see FilterChain).
    FilterStepCore::Plan planBlock (int numSamples) noexcept { return core.planBlock (numSamples); }
    void chainSets (juce::AudioBuffer<float>& buffer, FilterChain& chain) noexcept;
    void processPlanned (juce::AudioBuffer<float>& buffer);

    // Redesigns both shelves from a smoothed tilt in dB, in use or planned for a glide's part (see
    // BiquadSet::setCoefficients). Kept out of line: a glide calls it between the parts of a
    // pass, where inlined it would crowd the filters' registers.
    [[gnu::noinline]] void updateFilters (float value, int part = BiquadSet::inUse);

private:
    void resetSets (size_t numChannels = std::numeric_limits<size_t>::max()) noexcept;

    FilterStepCore core;
    BiquadSet lowSet;
    BiquadSet highSet;
    AudioUtils::DesignAngle angle;
    const double pivotFrequency = 650.0;
    const double q = 0.4;
};
