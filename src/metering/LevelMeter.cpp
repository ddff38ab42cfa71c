#include "metering/LevelMeter.h"

#include <algorithm>
#include <cmath>

void LevelMeter::read (const juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels < 1 || numSamples < 1 || buffer.hasBeenCleared())
    {
        level = 0.0f;
        return;
    }

    float loudest = 0.0f;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        // Four running sums, so that the additions do not wait on each other; their order only
        // moves the level in its last bits.
        double sums[4] = {};
        int i = 0;
        for (; i + 4 <= numSamples; i += 4)
            for (int k = 0; k < 4; ++k)
                sums[k] += static_cast<double> (samples[i + k] * samples[i + k]);
        for (; i < numSamples; ++i)
            sums[0] += static_cast<double> (samples[i] * samples[i]);
        const auto sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);

        const auto rms = static_cast<float> (std::sqrt (sum / static_cast<double> (numSamples)));
        // A NaN wins over every level (std::max would drop it), so a block holding a NaN or an
        // infinity always reads as non-finite and the caller can tell.
        if (std::isnan (rms) || rms > loudest)
            loudest = rms;
    }

    level = loudest;
}
