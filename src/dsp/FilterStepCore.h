#pragma once

#include "dsp/AudioUtils.h"
#include "dsp/GlidingValue.h"
#include "dsp/SilenceGate.h"

#include <atomic>

// State and block procedure shared by the five filter steps (shelves, bells, tilt). A step
// owns one of these plus its filter sets, and supplies what the procedure does with them: how to
// redesign its sets from a smoothed dB value, how to run its active sets on the block at rest and
// through a glide's parts, and how to reset them. The step's parameter value (mapped by the
// step's mapping, if any) is the value in dB that its filters follow.
struct FilterStepCore
{
    explicit FilterStepCore (std::atomic<float>* parameterValue, float (*targetMapping) (float) = nullptr) noexcept
        : glide (parameterValue, targetMapping)
    {
    }

    SilenceGate gate;
    GlidingValue glide;   // the value in dB, and when the filters are redesigned while it glides
    bool gliding = false; // as planBlock() found it for the present block

    // What a step does with a block, as planBlock() decides it.
    enum class Plan
    {
        untouched,   // at rest at 0 dB: the block passes as it is
        chained,     // filtering whatever the block's peak: its sets can run with others'
        alone        // its gate may close, or its glide takes more than one pass: the step runs the block itself
    };

    // The longest block whose glide a chained step walks in one pass (see GlidingValue::walk).
    static constexpr int longestChainedGlide = (GlidingValue::maxParts - 1) * GlidingValue::cellLength;

    // The block's first half, for a pipeline that runs the filter steps together (see
    // FilterChain): moves the glide on and says what the step does with the block. A chained
    // step's sets run the block (at rest, or through the glide's parts), and chainedBlockDone()
    // then gets the peak of the block the step took; a step planned alone is run by runPlanned().
    // Either way the block comes out as process() makes it.
    Plan planBlock (int numSamples) noexcept
    {
        beginBlock();
        if (! gliding && glide.targetValue == 0.0f)
            return Plan::untouched;
        if (! gate.silent && gate.silentCount < gate.tailLength - numSamples && (! gliding || numSamples <= longestChainedGlide))
            return Plan::chained;
        return Plan::alone;
    }

    // The gate's count after a chained block: process() counts the same.
    void chainedBlockDone (float inputPeak, int numSamples) noexcept
    {
        if (inputPeak > gate.threshold)
        {
            gate.silentCount = 0;
            gate.silent = false;
        }
        else
        {
            gate.silentCount += numSamples;
        }
    }

    // Steps 1 to 3 of preparation; the caller prepares its filter sets in between (see prepare()).
    template <typename PrepareSets, typename UpdateFilters>
    void prepare (const juce::dsp::ProcessSpec& spec, double tailSeconds, PrepareSets&& prepareSets,
                  UpdateFilters&& updateFilters)
    {
        gate.prepare (spec.sampleRate, tailSeconds);
        prepareSets();
        glide.prepare (spec.sampleRate);
        updateFilters (glide.targetValue, BiquadSet::inUse);
    }

    // A block's start when the step runs it alone, without planBlock(): moves the glide on.
    void beginBlock() noexcept { gliding = glide.update(); }

    // The block procedure, after beginBlock() or planBlock(). Returns after leaving the buffer
    // untouched (at rest at 0 dB), after writing silence (gate closed), or after running the
    // sets on the block: at rest, runSets
    // (block, value); while the value glides, runParts (block, parts) runs the sets through the
    // glide's cells, redesigned for each (see GlidingValue::walk for updateFilters and
    // usePlanned).
    template <typename UpdateFilters, typename UsePlanned, typename RunSets, typename RunParts, typename ResetSets>
    void runPlanned (juce::AudioBuffer<float>& buffer, UpdateFilters&& updateFilters, UsePlanned&& usePlanned, RunSets&& runSets,
                     RunParts&& runParts, ResetSets&& resetSets)
    {
        const auto numSamples = buffer.getNumSamples();
        const auto target = glide.targetValue;

        if (! gliding && target == 0.0f)
            return;

        const auto peak = buffer.hasBeenCleared() ? 0.0f : buffer.getMagnitude (0, numSamples);

        bool filter = true;
        if (peak > gate.threshold)
        {
            gate.silentCount = 0;
            gate.silent = false;
        }
        else if (gate.silent || (gate.silentCount += numSamples) >= gate.tailLength)
        {
            gate.silent = true;
            filter = false;
        }

        if (! filter)
        {
            // The filters of the block's channels are reset, but their designs still follow the glide.
            glide.walk (numSamples, false, updateFilters, usePlanned, [] (const GlidingValue::Parts&) {});
            resetSets (static_cast<size_t> (buffer.getNumChannels()));
            if (! buffer.hasBeenCleared())
                buffer.clear();
            return;
        }

        juce::dsp::AudioBlock<float> block (buffer);
        if (! gliding)
        {
            runSets (block, target);
            return;
        }
        glide.walk (numSamples, true, updateFilters, usePlanned,
                    [&] (const GlidingValue::Parts& parts) { runParts (block, parts); });
    }

    void reset() noexcept { gate.reset(); }
};
