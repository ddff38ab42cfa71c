#pragma once

#include <atomic>
#include <cmath>

// A parameter's value as a processing step reads it. A host can write any float into a parameter
// (a VST3 host passes normalised values straight through, not-a-number and infinities included);
// such a value counts as the last finite one read, or as the value the parameter held when the
// step was made (the fallback if that was not finite either), so it changes nothing audible.
class GuardedParameter
{
public:
    explicit GuardedParameter (std::atomic<float>* source, float fallback = 0.0f) noexcept
        : value (source), lastFinite (fallback)
    {
        if (const auto initial = value->load (std::memory_order_relaxed); std::isfinite (initial))
            lastFinite = initial;
    }

    float load() noexcept
    {
        if (const auto current = value->load (std::memory_order_relaxed); std::isfinite (current))
            lastFinite = current;
        return lastFinite;
    }

private:
    std::atomic<float>* value;   // not owned; the parameter tree outlives the step
    float lastFinite;
};
