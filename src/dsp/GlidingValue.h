#pragma once

#include "dsp/BiquadSet.h"
#include "dsp/GuardedParameter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>

// The value a step follows, and its glide. It reads its parameter (through the guard against
// non-finite values, then the step's mapping, if any) and keeps the target; a new target starts a
// glide to it, a straight line over `glideSeconds` from the value the present glide has reached.
// The glide is walked on a fixed grid of `cellLength`-sample cells counted from its first sample:
// a step redesigns its filters once per cell, from the value the glide reaches at the cell's end,
// so the designs and the samples they apply to are the same however the host cuts the audio into
// blocks. The last cell ends on the target exactly. A target about equal to the present one (as
// juce::approximatelyEqual judges) starts no glide. Everything that asks whether a step is
// gliding asks this object.
struct GlidingValue
{
    // 32 samples: short enough that a redesign every cell follows a 50 ms glide without an audible
    // step (under a millisecond at 44.1 kHz and above), long enough that the redesigns cost little
    // beside the filtering itself.
    static constexpr int cellLength = 32;
    static constexpr float glideSeconds = 0.05f;

    // A value read from one parameter. Without one (nullptr), the step works its value out itself
    // and gives it with setTarget (the saturation's amount, from two parameters).
    explicit GlidingValue (std::atomic<float>* source = nullptr, float (*targetMapping) (float) = nullptr) noexcept
        : mapping (targetMapping)
    {
        if (source != nullptr)
            parameter.emplace (source);
    }

    // The glide's length in samples at this rate: floor (glideSeconds x rate), as
    // juce::SmoothedValue counts a glide (its ramp) of that many seconds.
    static int lengthFor (double sampleRate) noexcept
    {
        return static_cast<int> (std::floor (static_cast<double> (glideSeconds) * sampleRate));
    }

    // Sets the rate; the value jumps to its parameter's present value (where it has one).
    void prepare (double sampleRate) noexcept
    {
        length = lengthFor (sampleRate);
        if (parameter.has_value())
            jumpTo (read());
    }

    // The parameter's value as the step follows it.
    float read() noexcept
    {
        const auto value = parameter->load();
        return mapping != nullptr ? mapping (value) : value;
    }

    // Reads the parameter and takes its value as the target. Returns whether the value glides.
    bool update() noexcept { return setTarget (read()); }

    // A new target starts a glide to it from the value reached. Returns whether the value glides.
    bool setTarget (float target) noexcept
    {
        if (juce::approximatelyEqual (target, targetValue))
            return isGliding();
        if (length <= 0)
        {
            jumpTo (target);
            return false;
        }
        startValue = valueAfter (position);
        targetValue = target;
        position = 0;
        return true;
    }

    // Ends any glide at `value`.
    void jumpTo (float value) noexcept
    {
        startValue = targetValue = value;
        position = length;
    }

    bool isGliding() const noexcept { return position < length; }

    // Samples from here to the end of the present cell, or to the end of the glide if sooner.
    int samplesLeftInCell() const noexcept { return std::min (cellLength - position % cellLength, length - position); }

    // The value the glide reaches after `samples` of its samples (the target from `length` on).
    float valueAfter (int samples) const noexcept
    {
        if (samples >= length)
            return targetValue;
        return startValue + (targetValue - startValue) * (static_cast<float> (samples) / static_cast<float> (length));
    }

    // The value the glide reaches at the end of the present cell (the target in the last cell).
    float cellEndValue() const noexcept { return valueAfter ((position / cellLength + 1) * cellLength); }

    void advance (int numSamples) noexcept { position = std::min (length, position + numSamples); }

    // The cells of a glide within a block, as the parts of a pass through it: part k is samples
    // bounds[k] to bounds[k + 1] - 1 of the block, a cell or the piece of one that lies in the
    // block, and its filters get the design for values[k], the cell's end value.
    static constexpr int maxParts = BiquadSet::maxParts;
    struct Parts
    {
        int count = 0;
        std::array<int, maxParts + 1> bounds {};
        std::array<float, maxParts> values {};
    };

    // Walks the cells within the next numSamples samples, a pass of up to maxParts cells at a
    // time: redesign (value, k) plans the step's filters for each part k's value, runParts (parts)
    // runs the pass, and usePlanned() then puts the last part's designs in use.
    // A part that continues a cell begun in an earlier block is designed again, for the same
    // value: the same design as the one in use. With runTail, the samples after the glide's end
    // are part of its last part (the design for the target); otherwise the pass ends with the
    // glide.
    template <typename Redesign, typename UsePlanned, typename RunParts>
    void walk (int numSamples, bool runTail, Redesign&& redesign, UsePlanned&& usePlanned, RunParts&& runParts)
    {
        int done = 0;
        while (done < numSamples && isGliding())
        {
            Parts parts;
            parts.bounds[0] = done;
            while (parts.count < maxParts && done < numSamples && isGliding())
            {
                const auto partLength = std::min (numSamples - done, samplesLeftInCell());
                parts.values[static_cast<size_t> (parts.count)] = cellEndValue();
                advance (partLength);
                done += partLength;
                parts.bounds[static_cast<size_t> (++parts.count)] = done;
            }
            if (runTail && ! isGliding())
            {
                done = numSamples;
                parts.bounds[static_cast<size_t> (parts.count)] = done;
            }

            for (int part = 0; part < parts.count; ++part)
                redesign (parts.values[static_cast<size_t> (part)], part);
            runParts (static_cast<const Parts&> (parts));
            usePlanned();
        }
    }

    std::optional<GuardedParameter> parameter;
    float (*mapping) (float) = nullptr;
    float startValue = 0.0f;
    float targetValue = 0.0f;
    int length = 0;     // samples from a glide's first to its target
    int position = 0;   // samples of the present glide done; `length` at rest
};
