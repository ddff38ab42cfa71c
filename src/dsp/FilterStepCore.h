#pragma once

#include "dsp/AudioUtils.h"
#include "dsp/GlidingValue.h"
#include "dsp/SilenceGate.h"

#include <atomic>

// State and block procedure shared by the five filter steps (shelves, bells, tilt). A step
// owns one of these plus its filter sets, and supplies three things to the procedure: how to
// redesign its sets from a smoothed dB value, how to run its active sets on a stretch of the
// block, and how to reset them. The step's parameter value (mapped by the step's mapping, if
// any) is the value in dB that its filters follow.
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
        updateFilters (glide.targetValue, BiquadSet::Slot::present);
    }

    // The block procedure. Returns after leaving the buffer untouched (at rest at 0 dB), after
    // writing silence (gate closed), or after running the sets on the block. While the value
    // glides, the block is cut at the glide's grid cells and the filters are redesigned at the
    // start of each cell (see GlidingValue::walk for updateFilters and useNext).
    template <typename UpdateFilters, typename UseNext, typename RunSets, typename ResetSets>
    void process (juce::AudioBuffer<float>& buffer, UpdateFilters&& updateFilters, UseNext&& useNext, RunSets&& runSets,
                  ResetSets&& resetSets)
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
            glide.walk (numSamples, updateFilters, useNext, [] (int, int, float) {});
            resetSets (static_cast<size_t> (buffer.getNumChannels()));
            if (! buffer.hasBeenCleared())
                buffer.clear();
            return;
        }

        juce::dsp::AudioBlock<float> block (buffer);
        auto runPart = [&] (int start, int length, float partValue)
        {
            auto part = block.getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
            runSets (part, partValue);
        };
        const auto done = glide.walk (numSamples, updateFilters, useNext, runPart);
        if (done < numSamples)
            runPart (done, numSamples - done, target);
    }

    void reset() noexcept { gate.reset(); }
};
