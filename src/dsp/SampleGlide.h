#pragma once

#include "dsp/SimdBatch.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// A glide, sample by sample: a linear move towards a target that gives exactly the values of
// juce::SmoothedValue<float> (linear smoothing), plus fill(), which writes the next values into an
// array in one tight loop instead of one call per value. The saturation steps its amount once per
// oversampled sample.
class SampleGlide
{
public:
    // The glide's length in steps. The current value jumps to the target.
    void reset (int lengthInSteps) noexcept
    {
        stepsToTarget = lengthInSteps;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        target = currentValue = value;
        countdown = 0;
    }

    // Starts a glide from the current value, unless the target is (about) the same as before.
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

    // Writes the next numValues values: juce::SmoothedValue's getNextValue() called numValues times.
    void fill (float* values, size_t numValues) noexcept
    {
        size_t k = 0;
        if (countdown > 0)
        {
            // Every step but the glide's last adds the step; the last lands on the target.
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
    // One by one, each sum waits for the one before. But between two powers of two the floats
    // are the multiples of one spacing, and rounding a value there plus the step to the nearest of
    // them adds the same amount to every value: the step rounded to a multiple of the spacing
    // (unless the step lies exactly halfway between two multiples, a tie, which rounds to the even
    // one and so alternates). So a run of sums that all stay between the same two powers of two is
    // written as from + k times that amount, each exact, with nothing waiting; the sums where the
    // values cross a power of two, ties, and values too small or too large for that are added one
    // by one.
    static float addSteps (float* values, size_t numValues, float from, float step) noexcept
    {
        using Float4 = SimdBatch::Float4;
        using Int4 = xsimd::batch<std::int32_t, SimdBatch::Arch>;
        constexpr size_t lanes = Float4::size;

        auto value = from;
        size_t k = 0;
        while (k < numValues)
        {
            const auto run = exactRun (value, step, numValues - k);
            if (run.length > 0)
            {
                // value + j * increment for j = 1 .. run.length; j and each product are exact. The
                // multiples j count in integers, whose sums wait less than those of floats.
                const Float4 base (value), increments (run.increment);
                alignas (16) static constexpr std::int32_t firstMultiples[lanes] = { 1, 2, 3, 4 };
                auto multiples = Int4::load_aligned (firstMultiples);
                const Int4 advance (static_cast<std::int32_t> (lanes));
                size_t j = 0;
                for (; j + 2 * lanes <= run.length; j += 2 * lanes)
                {
                    (base + xsimd::to_float (multiples) * increments).store_unaligned (values + k + j);
                    (base + xsimd::to_float (multiples + advance) * increments).store_unaligned (values + k + j + lanes);
                    multiples += advance + advance;
                }
                for (; j < run.length; ++j)
                    values[k + j] = value + static_cast<float> (j + 1) * run.increment;

                value += static_cast<float> (run.length) * run.increment;
                k += run.length;
            }

            for (const auto end = std::min (k + lanes, numValues); k < end; ++k)
            {
                value += step;
                values[k] = value;
            }
        }
        return value;
    }

private:
    struct Run
    {
        size_t length = 0;
        float increment = 0.0f;
    };

    // 2^exponent as a double (exponent within the range of normal doubles).
    static double powerOfTwo (int exponent) noexcept
    {
        const auto bits = static_cast<std::uint64_t> (exponent + 1023) << 52;
        double result;
        std::memcpy (&result, &bits, sizeof (result));
        return result;
    }

    // How many of the next sums from `value` (at most maxLength) are value + j * increment
    // exactly, j = 1, 2, ...: none where that cannot be counted on.
    static Run exactRun (float value, float step, size_t maxLength) noexcept
    {
        // Normal, finite values only: the spacing follows from the exponent. (The increment and
        // its multiples are exact, so flushing subnormal results to zero leaves them alone.)
        const auto magnitude = std::abs (value);
        if (! (magnitude >= std::numeric_limits<float>::min() && magnitude <= std::numeric_limits<float>::max()))
            return {};

        std::uint32_t bits;
        std::memcpy (&bits, &magnitude, sizeof (bits));
        const auto exponent = static_cast<int> (bits >> 23) - 127;   // magnitude in [2^exponent, 2^(exponent + 1))
        const auto low = powerOfTwo (exponent), high = powerOfTwo (exponent + 1);
        const auto spacing = powerOfTwo (exponent - 23);

        // In magnitudes: sum j is W + S with W = V + (j - 1) R, and each must lie in [low, high),
        // where rounding is to multiples of the spacing; R has the sign of S (or is 0), so the last
        // sum is the one nearest a bound. A quarter of the spacing covers the rounding of these
        // sums in double. The first sum within the bounds also makes the increment, its
        // difference from the value, exact.
        const auto sign = value > 0.0f ? 1.0 : -1.0;
        const auto V = static_cast<double> (magnitude);
        const auto S = sign * static_cast<double> (step);
        const auto room = S >= 0.0 ? (high - 0.25 * spacing) - (V + S) : (V + S) - (low + 0.25 * spacing);
        if (! (room >= 0.0))   // out of bounds, or a step that is not a number
            return {};

        // A tie: the step an odd multiple of half the spacing (|S| < V here, so this is exact in
        // double and well within range).
        const auto halves = static_cast<double> (step) * powerOfTwo (24 - exponent);
        const auto wholeHalves = static_cast<std::int64_t> (halves);
        if (static_cast<double> (wholeHalves) == halves && (wholeHalves & 1) != 0)
            return {};

        const auto increment = (value + step) - value;
        const auto R = std::abs (static_cast<double> (increment));
        auto length = maxLength;
        if (R > 0.0)
            length = std::min (length, static_cast<size_t> (room / R) + 1);
        return { length, increment };
    }

    float currentValue = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};
