/*
 * Sizes each set's channel states when prepared, clears them on reset, and runs a chain of sets
 * chosen at run time through the skewed kernel, sixteen channels at a time.
 */
#include "dsp/BiquadSet.h"

#include <algorithm>
#include <cmath>

void BiquadSet::prepare (const juce::dsp::ProcessSpec& spec)
{
    numChannels = spec.numChannels;
    fewStates.fill (State {});
    // With two channels or fewer the heap vector stays empty and stateData returns the in-place
    // array.
    moreStates.assign (numChannels > fewStates.size() ? numChannels : 0, State {});
}

void BiquadSet::reset (size_t numChannelsToClear) noexcept
{
    // Clamping to numStates lets the default maximum clear just the existing states.
    std::fill_n (stateData(), std::min (numChannelsToClear, numStates()), State {});
}

void BiquadSet::processChain (juce::dsp::AudioBlock<float>& block, BiquadSet* const* sets, const int* const* partBounds, size_t numSets,
                              float* inputPeaks) noexcept
{
    jassert (numSets >= 1 && numSets <= BiquadKernels::maxSets);
    // Keeps runs within its maxSets entries when the assertion is compiled out.
    numSets = std::min (numSets, BiquadKernels::maxSets);
    if (numSets == 0)
        return;
    const auto& firstSet = *sets[0];
    const auto numChannels = std::min (block.getNumChannels(), firstSet.numStates());
    const auto kernel = kernelFor (firstSet.fused, numSets, true);

    const int bounds[2] = { 0, static_cast<int> (block.getNumSamples()) };
    constexpr size_t channelsAtOnce = 16;
    for (size_t start = 0; start < numChannels; start += channelsAtOnce)
    {
        const auto count = std::min (channelsAtOnce, numChannels - start);
        float* channels[channelsAtOnce];
        for (size_t c = 0; c < count; ++c)
            channels[c] = block.getChannelPointer (start + c);

        BiquadKernels::SetRun runs[BiquadKernels::maxSets];
        for (size_t k = 0; k < numSets; ++k)
            runs[k] = { partBounds[k] != nullptr ? &sets[k]->planned[0] : &sets[k]->coefficients, sets[k]->stateData() + start, partBounds[k] };
        kernel (channels, count, bounds, 0, 1, runs, numSets, inputPeaks);
    }
}
