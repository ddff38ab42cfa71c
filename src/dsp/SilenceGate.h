#pragma once

#include <cmath>

// Decides when a filter step has rung out on silent input: after `tailLength` consecutive
// samples whose block peak is at or below `threshold`, the step stops filtering.
struct SilenceGate
{
    int tailLength = 0;
    int silentCount = 0;
    bool silent = false;
    float threshold = 1.0e-12f;

    void prepare (double sampleRate, double tailSeconds) noexcept
    {
        threshold = 1.0e-12f;
        tailLength = sampleRate > 0.0 ? static_cast<int> (std::ceil (tailSeconds * sampleRate)) : 0;
        silentCount = 0;
        silent = false;
    }

    void reset() noexcept
    {
        silentCount = 0;
        silent = false;
    }
};
