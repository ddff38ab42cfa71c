#pragma once

#include <atomic>
#include <cstddef>

// Counts what a real-time audio call must not do, on the calling thread, while a scope is
// alive: heap calls (operator new and delete, malloc, calloc, realloc, the aligned allocators
// and free) and mutex locks (pthread_mutex_lock). The test programs' own definitions of those
// functions report to it (AllocationCounter.cpp); a plug-in loaded into a test program calls
// them too, as the program's definitions stand in for the C library's.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    // Heap calls and locks together.
    std::size_t count() const noexcept;
    // Every heap call: allocations (operator new included, which allocates through malloc) and frees.
    std::size_t heapCalls() const noexcept;
    // Calls of operator new alone.
    std::size_t newCalls() const noexcept;
    std::size_t locks() const noexcept;

private:
    std::size_t startHeapCalls, startNewCalls, startLocks;
};

// False in sanitizer builds, whose runtimes own the allocator and the locks; the checks are
// skipped there.
bool allocationCountingAvailable() noexcept;
