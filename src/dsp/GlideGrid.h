#pragma once

#include <algorithm>
#include <cmath>

// Where a parameter glide stands on a fixed grid of `cellLength`-sample cells counted from the
// glide's first sample. A step redesigns its filters once per cell, from the value the glide
// reaches at the cell's end, so the designs and the samples they apply to are the same however
// the host cuts the audio into blocks. The glide is a straight line from `startValue` to
// `targetValue` over `length` samples, as juce::SmoothedValue's linear ramp; the last cell ends
// on the target exactly.
struct GlideGrid
{
    static constexpr int cellLength = 32;

    float startValue = 0.0f;
    float targetValue = 0.0f;
    int length = 0;     // samples from the first to the target
    int position = 0;   // samples of the glide already done

    // Glide length in samples for a ramp of `seconds`, as juce::SmoothedValue::reset counts it.
    static int lengthFor (double sampleRate, float seconds) noexcept
    {
        return static_cast<int> (std::floor (static_cast<double> (seconds) * sampleRate));
    }

    void start (float from, float to, int lengthInSamples) noexcept
    {
        startValue = from;
        targetValue = to;
        length = lengthInSamples;
        position = 0;
    }

    void stop() noexcept { position = length; }

    bool isGliding() const noexcept { return position < length; }

    // True where a new cell begins: the moment to redesign.
    bool atCellStart() const noexcept { return position % cellLength == 0; }

    // Samples from here to the end of the present cell, or to the end of the glide if sooner.
    int samplesLeftInCell() const noexcept
    {
        return std::min (cellLength - position % cellLength, length - position);
    }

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

    // Walks the cells within the next numSamples samples: calls redesign (value) at each cell
    // start and runPart (start, length, value) for each stretch, with the cell's end value.
    // Returns how many samples the glide covered; the rest of the block lies past its end.
    template <typename Redesign, typename RunPart>
    int walk (int numSamples, Redesign&& redesign, RunPart&& runPart)
    {
        int done = 0;
        while (done < numSamples && isGliding())
        {
            const auto cellValue = cellEndValue();
            if (atCellStart())
                redesign (cellValue);
            const auto partLength = std::min (numSamples - done, samplesLeftInCell());
            runPart (done, partLength, cellValue);
            advance (partLength);
            done += partLength;
        }
        return done;
    }
};
