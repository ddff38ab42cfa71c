/*
 * Collects the sets of chained filter steps and runs them in one pass: add() records each step,
 * where its sets start and any glide part bounds; run() processes them all, gives each step the
 * input peak at its first set, then empties the chain.
 */
#include "dsp/FilterChain.h"

#include <algorithm>

void FilterChain::add (juce::AudioBuffer<float>& buffer, FilterStepCore& step, std::initializer_list<BiquadSet*> stepSets,
                       const GlidingValue::Parts* parts) noexcept
{
    jassert (stepSets.size() >= 1 && stepSets.size() <= sets.size());
    // Running what is already queued first keeps the steps in order when the arrays are full.
    if (numSteps == steps.size() || numSets + stepSets.size() > sets.size())
        run (buffer);

    const int* bounds = nullptr;
    if (parts != nullptr)
    {
        // Count parts need count + 1 bounds, and all of this step's sets share the copy.
        std::copy_n (parts->bounds.begin(), parts->count + 1, stepBounds[numSteps].begin());
        bounds = stepBounds[numSteps].data();
    }
    steps[numSteps] = &step;
    firstSets[numSteps] = numSets;
    ++numSteps;
    for (auto* set : stepSets)
    {
        setBounds[numSets] = bounds;
        sets[numSets++] = set;
    }
}

void FilterChain::run (juce::AudioBuffer<float>& buffer) noexcept
{
    if (numSteps == 0)
        return;

    std::array<float, BiquadKernels::maxSets> inputPeaks {};
    juce::dsp::AudioBlock<float> block (buffer);
    BiquadSet::processChain (block, sets.data(), setBounds.data(), numSets, inputPeaks.data());

    for (size_t k = 0; k < numSteps; ++k)
        steps[k]->chainedBlockDone (inputPeaks[firstSets[k]], buffer.getNumSamples());
    numSteps = 0;
    numSets = 0;
}
