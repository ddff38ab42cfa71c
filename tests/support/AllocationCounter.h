#pragma once

#include <atomic>
#include <cstddef>

// Counts heap allocations made by the calling thread while a scope is alive. The global
// operator new of the test programs reports to it (AllocationCounter.cpp).
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    std::size_t count() const noexcept;

private:
    std::size_t startCount;
};

// False in sanitizer builds, whose runtimes own operator new; allocation checks are skipped there.
bool allocationCountingAvailable() noexcept;
