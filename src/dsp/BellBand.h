#pragma once

#include "dsp/FilterChain.h"
#include "dsp/FilterStepCore.h"

#include <atomic>

// Everything a bell step does, for a given tuning: a peak at the centre and, only while the band
// boosts, two dips of a fraction of the boost below and above the centre. The two bell steps
// each own one and differ only in their tuning and tail length.
class BellBand
{
public:
    struct Tuning
    {
        double centreFrequency;         // Hz
        double lowCompanionFrequency;   // Hz
        double highCompanionFrequency;  // Hz
        double companionGainRatio;      // companion gain = -ratio x boost (dB)
        double boostQ;                  // Q of the peak for values above 0
        double cutQ;                    // Q of the peak for values of 0 or below
        double companionQ;
    };

    BellBand (std::atomic<float>* parameterValue, const Tuning& bellTuning) noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec, double tailSeconds);
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    void reset() noexcept;

    // process() in two halves, for a pipeline that runs the filter steps together (see
    // FilterChain): the peak runs, and the companions after it while the band boosts. A glide
    // through 0 dB changes the sets within the block: the band then runs it alone.
    FilterStepCore::Plan planBlock (int numSamples) noexcept { return core.planBlock (numSamples); }
    void chainSets (juce::AudioBuffer<float>& buffer, FilterChain& chain) noexcept;
    void processPlanned (juce::AudioBuffer<float>& buffer) noexcept;

    // Redesigns the peak from a smoothed value in dB and, if it boosts, the companions too; while
    // it cuts, the companions keep the coefficients that they last had. In use or planned for a
    // glide's part (see BiquadSet::setCoefficients); kept out of line: a glide calls it between
    // the parts of a pass, where inlined it would crowd the filters' registers.
    [[gnu::noinline]] void update (float value, int part = BiquadSet::inUse) noexcept;

private:
    // The glide's parts, as process() runs them (one chain before 0 dB is crossed, another after).
    void runParts (juce::dsp::AudioBlock<float>& block, const GlidingValue::Parts& parts) noexcept;

    // Runs the peak, then (only while boosting) the low and the high companion. Idle companions
    // keep their filter state and resume from it at the next boost.
    void run (juce::dsp::AudioBlock<float>& block, float value) noexcept;
    void resetSets (size_t numChannels = std::numeric_limits<size_t>::max()) noexcept;

    FilterStepCore core;
    BiquadSet mainSet;
    BiquadSet lowCompanionSet;
    BiquadSet highCompanionSet;
    AudioUtils::PeakShape boostShape, cutShape, lowCompanionShape, highCompanionShape;
    const Tuning tuning;
};
