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
        double sum = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const float square = samples[i] * samples[i];
            sum += static_cast<double> (square);
        }

        const auto rms = static_cast<float> (std::sqrt (sum / static_cast<double> (numSamples)));
        // A NaN wins over every level (std::max would drop it), so a block holding a NaN or an
        // infinity always reads as non-finite and the caller can tell.
        if (std::isnan (rms) || rms > loudest)
            loudest = rms;
    }

    level = loudest;
}
