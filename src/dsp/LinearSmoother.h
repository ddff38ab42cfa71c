#pragma once

#include "dsp/SimdBatch.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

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
            currentValue = addSteps (values, adding, currentValue, step);
            k = adding;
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

    // values[i] = values[i - 1] + step in single precision, from `from` before the first;
    // returns the last (`from` when there are none).
    //
    // One by one, each sum waits for the one before. But while the sums stay between the same two
    // powers of two, each adds the same amount r (the step rounded to the spacing of floats
    // there), so four at a time are guessed as value + r, + 2r, + 3r, + 4r and then proved: the
    // guess holds when each guessed value equals the guessed one before it (the first: `value`)
    // plus the step. Where the proof fails (the sums cross a power of two, or a tie rounds the
    // other way) those four are added one by one and the guessing starts again from there.
    static float addSteps (float* values, size_t numValues, float from, float step) noexcept
    {
        using Float4 = SimdBatch::Float4;
        using Int4 = xsimd::batch<std::int32_t, SimdBatch::Arch>;
        constexpr size_t lanes = Float4::size;

        auto value = from;
        size_t k = 0;
        const Float4 steps (step);
        alignas (16) static constexpr float multiples[lanes] = { 1.0f, 2.0f, 3.0f, 4.0f };

        while (k + lanes <= numValues)
        {
            const auto r = (value + step) - value;
            const auto increments = Float4::load_aligned (multiples) * Float4 (r);
            const auto fourR = 4.0f * r;   // as the last lane of increments

            for (; k + lanes <= numValues; k += lanes)
            {
                const auto guess = Float4 (value) + increments;
                const auto sums = sumsBefore (value, guess) + steps;
                if (! xsimd::all (xsimd::bitwise_cast<Int4> (sums) == xsimd::bitwise_cast<Int4> (guess)))
                    break;
                guess.store_unaligned (values + k);
                value += fourR;   // the guess's last value
            }

            for (const auto end = std::min (k + lanes, numValues); k < end; ++k)
            {
                value += step;
                values[k] = value;
            }
        }

        for (; k < numValues; ++k)
        {
            value += step;
            values[k] = value;
        }
        return value;
    }

private:
    // { first, guess[0], guess[1], guess[2] }: the values that the guessed ones each follow.
    static SimdBatch::Float4 sumsBefore (float first, const SimdBatch::Float4& guess) noexcept
    {
#if XSIMD_WITH_SSE2
        const __m128 g = guess;
        return _mm_move_ss (_mm_shuffle_ps (g, g, _MM_SHUFFLE (2, 1, 0, 0)), _mm_set_ss (first));
#elif XSIMD_WITH_NEON64
        return vextq_f32 (vdupq_n_f32 (first), guess, 3);
#endif
    }

    float currentValue = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};
