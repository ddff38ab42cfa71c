#pragma once

#include <cstddef>

// Makes one operator new on the calling thread fail with std::bad_alloc while the object is
// alive: the one after `successfulAllocations` that succeed. Lets a test run code through every
// point where it may run out of memory. The test programs' operator new (AllocationCounter.cpp)
// asks it; in sanitizer builds, whose runtimes own operator new, nothing fails
// (allocationCountingAvailable() is false there).
class AllocationFailure
{
public:
    explicit AllocationFailure (std::size_t successfulAllocations);
    ~AllocationFailure();

    AllocationFailure (const AllocationFailure&) = delete;
    AllocationFailure& operator= (const AllocationFailure&) = delete;

    // Whether the failing allocation has happened.
    bool hasFailed() const noexcept;

    // Called by operator new: true for the allocation that is to fail.
    static bool nextAllocationFails() noexcept;
};
