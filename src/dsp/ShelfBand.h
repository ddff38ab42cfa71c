#pragma once

#include "dsp/FilterChain.h"
#include "dsp/FilterStepCore.h"

#include <atomic>

// Everything a shelf step does, for a given tuning: one shelf, low or high, at a fixed frequency,
// with one Q for boosts and another for cuts, gliding with its parameter. The two shelf steps
// each own one and differ only in their tuning, their target mapping and their tail length.
class ShelfBand
{
public:
    struct Tuning
    {
        bool high;          // a high shelf, else a low one
        double frequency;   // Hz
        double boostQ;      // Q for values above 0
        double cutQ;        // Q for values of 0 or below
    };

    // targetMapping, if given, maps a parameter value to the value the band glides to.
    ShelfBand (std::atomic<float>* parameterValue, const Tuning& shelfTuning, float (*targetMapping) (float) = nullptr) noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec, double tailSeconds);
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    void reset() noexcept;

    // process() in two halves, for a pipeline that runs the filter steps together (see FilterChain).
    FilterStepCore::Plan planBlock (int numSamples) noexcept { return core.planBlock (numSamples); }
    void chainSets (juce::AudioBuffer<float>& buffer, FilterChain& chain) noexcept;
    void processPlanned (juce::AudioBuffer<float>& buffer) noexcept;

    // Redesigns the shelf from a smoothed value in dB (already mapped), in use or planned for a
    // glide's part (see BiquadSet::setCoefficients). Kept out of line: a glide calls it between
    // the parts of a pass, where inlined it would crowd the filters' registers.
    [[gnu::noinline]] void update (float value, int part = BiquadSet::inUse) noexcept;

private:
    FilterStepCore core;
    BiquadSet mainSet;
    AudioUtils::DesignAngle angle;
    const Tuning tuning;
};
