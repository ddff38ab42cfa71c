#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define TALVO_SANITIZER_OWNS_NEW 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define TALVO_SANITIZER_OWNS_NEW 1
#endif

namespace
{
    thread_local std::size_t allocationsOnThisThread = 0;
    thread_local int activeCounters = 0;

    void* allocate (std::size_t size)
    {
        if (activeCounters > 0)
            ++allocationsOnThisThread;
        if (size == 0)
            size = 1;
        if (auto* p = std::malloc (size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (activeCounters > 0)
            ++allocationsOnThisThread;
        const auto align = static_cast<std::size_t> (alignment);
        const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
        if (auto* p = std::aligned_alloc (align, rounded))
            return p;
        throw std::bad_alloc();
    }
}

AllocationCounter::AllocationCounter() : startCount (allocationsOnThisThread) { ++activeCounters; }
AllocationCounter::~AllocationCounter() { --activeCounters; }
std::size_t AllocationCounter::count() const noexcept { return allocationsOnThisThread - startCount; }

// Sanitizer runtimes bring their own allocator hooks; the counter is only built without them.
#if ! defined (TALVO_SANITIZER_OWNS_NEW)
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif

bool allocationCountingAvailable() noexcept
{
#if ! defined (TALVO_SANITIZER_OWNS_NEW)
    return true;
#else
    return false;
#endif
}
