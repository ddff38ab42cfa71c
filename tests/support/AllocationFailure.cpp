/*
 * Holds the failure state per thread. The constructor arms it with a count, nextAllocationFails
 * counts successes down and then fails once, and failed stays set so later allocations succeed.
 */
#include "AllocationFailure.h"

namespace
{
    thread_local bool armed = false;
    thread_local bool failed = false;
    thread_local std::size_t allocationsLeft = 0;
}

AllocationFailure::AllocationFailure (std::size_t successfulAllocations)
{
    armed = true;
    failed = false;
    allocationsLeft = successfulAllocations;
}

AllocationFailure::~AllocationFailure() { armed = false; }

bool AllocationFailure::hasFailed() const noexcept { return failed; }

bool AllocationFailure::nextAllocationFails() noexcept
{
    if (! armed || failed)
        return false;
    if (allocationsLeft > 0)
    {
        --allocationsLeft;
        return false;
    }
    failed = true;
    return true;
}
