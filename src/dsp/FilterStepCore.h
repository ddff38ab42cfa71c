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

    // The block procedure. Returns after leaving the buffer untouched (at rest at 0 dB), after
    // writing silence (gate closed), or after running the sets on the block: at rest, runSets
    // (block, value); while the value glides, runParts (block, parts) runs the sets through the
    // glide's cells, redesigned for each (see GlidingValue::walk for updateFilters and
    // usePlanned).
    template <typename UpdateFilters, typename UsePlanned, typename RunSets, typename RunParts, typename ResetSets>
    void process (juce::AudioBuffer<float>& buffer, UpdateFilters&& updateFilters, UsePlanned&& usePlanned, RunSets&& runSets,
                  RunParts&& runParts, ResetSets&& resetSets)
    {
        const auto numSamples = buffer.getNumSamples();
        const bool gliding = glide.update();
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
