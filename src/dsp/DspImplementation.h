#pragma once

#include <atomic>

// Which code the filters and the saturation run: the vectorised code, or the scalar code it
// replaced, kept as the reference that the tests and benchmarks compare the vectorised code with.
// A step reads it when it is prepared. The plug-in never changes it.
namespace DspImplementation
{
    enum class Kind
    {
        vectorised,
        scalarReference
    };

    inline std::atomic<Kind> current { Kind::vectorised };

    inline Kind get() noexcept { return current.load (std::memory_order_relaxed); }
    inline void set (Kind kind) noexcept { current.store (kind, std::memory_order_relaxed); }

    // Sets a kind for the lifetime of the object (a test or benchmark preparing its reference).
    struct Scoped
    {
        explicit Scoped (Kind kind) noexcept : previous (get()) { set (kind); }
        ~Scoped() { set (previous); }
        Scoped (const Scoped&) = delete;
        Scoped& operator= (const Scoped&) = delete;

        const Kind previous;
    };
}
