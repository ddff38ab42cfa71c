#pragma once

#include "dsp/AudioUtils.h"
#include "dsp/GlideGrid.h"
#include "dsp/GuardedParameter.h"
#include "dsp/SilenceGate.h"

#include <atomic>

// State and block procedure shared by the five filter steps (shelves, bells, tilt). A step
// owns one of these plus its filter sets, and supplies three things to the procedure: how to
// redesign its sets from a smoothed dB value, how to run its active sets on a stretch of the
// block, and how to reset them.
struct FilterStepCore
{
    explicit FilterStepCore (std::atomic<float>* parameterValue) noexcept : parameter (parameterValue) {}

    GuardedParameter parameter;
    juce::SmoothedValue<float> smoother;     // linear, in dB
    float rampLength = 0.05f;                // seconds for a full ramp
    double sampleRate = 0.0;
    SilenceGate gate;
    GlideGrid glide;                         // when the filters are redesigned while the value glides

    float loadTarget (float (*targetMapping) (float)) noexcept
    {
        const auto value = parameter.load();
        return targetMapping != nullptr ? targetMapping (value) : value;
    }

    // Steps 1 to 3 of preparation; the caller prepares its filter sets in between (see prepare()).
    template <typename PrepareSets, typename UpdateFilters>
    void prepare (const juce::dsp::ProcessSpec& spec, double tailSeconds, float (*targetMapping) (float),
                  PrepareSets&& prepareSets, UpdateFilters&& updateFilters)
    {
        sampleRate = spec.sampleRate;
        gate.prepare (sampleRate, tailSeconds);
        prepareSets();
        smoother.reset (sampleRate, static_cast<double> (rampLength));
        const auto value = loadTarget (targetMapping);
        smoother.setCurrentAndTargetValue (value);
        glide.start (value, value, 0);
        updateFilters (value);
    }

    // The block procedure. Returns after leaving the buffer untouched (at rest at 0 dB), after
    // writing silence (gate closed), or after running the sets on the block. While the value
    // glides, the block is cut at the glide's grid cells and the filters are redesigned at the
    // start of each cell.
    template <typename UpdateFilters, typename RunSets, typename ResetSets>
    void process (juce::AudioBuffer<float>& buffer, float (*targetMapping) (float),
                  UpdateFilters&& updateFilters, RunSets&& runSets, ResetSets&& resetSets)
    {
        const auto numSamples = buffer.getNumSamples();
        const auto previousTarget = smoother.getTargetValue();
        smoother.setTargetValue (loadTarget (targetMapping));
        if (! juce::exactlyEqual (smoother.getTargetValue(), previousTarget))
            glide.start (glide.valueAfter (glide.position), smoother.getTargetValue(),
                         GlideGrid::lengthFor (sampleRate, rampLength));

        const bool wasRamping = smoother.isSmoothing();
        const auto value = smoother.skip (numSamples);

        if (! wasRamping && value == 0.0f)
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
            glide.walk (numSamples, updateFilters, [] (int, int, float) {});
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
        const auto done = glide.walk (numSamples, updateFilters, runPart);
        if (done < numSamples)
            runPart (done, numSamples - done, value);
    }

    void reset() noexcept { gate.reset(); }
};
