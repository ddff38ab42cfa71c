#pragma once

#include "dsp/BiquadSet.h"
#include "dsp/FilterStepCore.h"
#include "dsp/GlidingValue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <initializer_list>

// The filter steps of a block, run in one pass: each step in turn adds the sets it would run (on
// their coefficients in use at rest, on the glide's parts while it glides), and the pass takes
// the block through all of them, each set's output rounded to float as between steps, so the
// samples are those of the steps one after another. On its own a step's pass waits on each
// sample's way through its one to three sections; the sets of five steps in one pass keep the
// processor busy (see BiquadKernels' runSkewed). Each step's gate then counts the peak of the
// block that step took, which the pass measures on the way.
class FilterChain
{
public:
    static constexpr size_t maxSteps = 8;

    // Adds a step planned as chained (FilterStepCore::Plan::chained) with the sets it runs, in
    // their order: on their coefficients in use, or, with parts, on the parts planned for the
    // glide's cells (as BiquadSet::processParts over all of them). When they would not fit, what
    // was added before runs first.
    void add (juce::AudioBuffer<float>& buffer, FilterStepCore& step, std::initializer_list<BiquadSet*> stepSets,
              const GlidingValue::Parts* parts = nullptr) noexcept;

    // Runs the sets added since the last run on the block and tells each step the peak of its
    // input; then the chain is empty. Nothing happens when it is.
    void run (juce::AudioBuffer<float>& buffer) noexcept;

private:
    std::array<BiquadSet*, BiquadKernels::maxSets> sets {};
    size_t numSets = 0;
    std::array<FilterStepCore*, maxSteps> steps {};
    std::array<size_t, maxSteps> firstSets {};   // each step's first set in `sets`
    std::array<std::array<int, GlidingValue::maxParts + 1>, maxSteps> stepBounds {};   // a gliding step's parts
    std::array<const int*, BiquadKernels::maxSets> setBounds {};   // per set: its step's parts, or null
    size_t numSteps = 0;
};
