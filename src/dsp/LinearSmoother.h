#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

// A linear ramp towards a target that gives exactly the values of juce::SmoothedValue<float>
// (linear smoothing), plus fill(), which writes the next values into an array in one tight loop
// instead of one call per value. The saturation steps its amount once per oversampled sample.
class LinearSmoother
{
public:
    // The ramp length in steps. The current value jumps to the target.
    void reset (int rampLengthInSteps) noexcept
    {
        stepsToTarget = rampLengthInSteps;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        target = currentValue = value;
        countdown = 0;
    }

    // Starts a ramp from the current value, unless the target is (about) the same as before.
    void setTargetValue (float value) noexcept
    {
        if (juce::approximatelyEqual (value, target))
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (value);
            return;
        }

        target = value;
        countdown = stepsToTarget;
        step = (target - currentValue) / static_cast<float> (countdown);
    }

    float getCurrentValue() const noexcept { return currentValue; }
    float getTargetValue() const noexcept { return target; }
    bool isSmoothing() const noexcept { return countdown > 0; }

    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        if (--countdown > 0)
            currentValue += step;
        else
            currentValue = target;
        return currentValue;
    }

    // Writes the next numValues values, as numValues calls of getNextValue() would return them.
    void fill (float* values, size_t numValues) noexcept
    {
        size_t k = 0;
        if (countdown > 0)
        {
            // Every step but the ramp's last adds the step; the last lands on the target.
            const auto adding = std::min (numValues, static_cast<size_t> (countdown - 1));
            auto value = currentValue;
            for (; k < adding; ++k)
            {
                value += step;
                values[k] = value;
            }
            currentValue = value;
            countdown -= static_cast<int> (adding);

            if (k < numValues)
            {
                countdown = 0;
                currentValue = target;
                values[k++] = target;
            }
        }
        std::fill (values + k, values + numValues, target);
    }

private:
    float currentValue = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};
