/*
 * Counts heap calls, operator new calls and mutex locks per thread by defining malloc, calloc,
 * realloc, free, the aligned allocators, pthread_mutex_lock and the operator new and delete forms
 * in the test program itself. Each definition forwards to the C library's own entry point.
 * Counters read thread-local totals, which only advance while an AllocationCounter is alive on
 * that thread. Operator new asks AllocationFailure whether to throw before it allocates through
 * the counted malloc.
 */
#include "AllocationCounter.h"
#include "AllocationFailure.h"

#include <cstdlib>
#include <new>

#include <malloc.h>
#include <pthread.h>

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
    // Running totals for this thread. They only grow, and counters report differences of them.
    thread_local std::size_t heapCallsOnThisThread = 0;
    thread_local std::size_t newCallsOnThisThread = 0;
    thread_local std::size_t locksOnThisThread = 0;
    // Live AllocationCounter objects on this thread; while it is zero, nothing is counted.
    thread_local int activeCounters = 0;

    inline void countHeapCall() noexcept
    {
        if (activeCounters > 0)
            ++heapCallsOnThisThread;
    }
}

// The totals are taken before this counter becomes active. A counter nested inside another
// therefore sees only the calls made during its own life, and the outer one sees them as well.
AllocationCounter::AllocationCounter()
    : startHeapCalls (heapCallsOnThisThread), startNewCalls (newCallsOnThisThread), startLocks (locksOnThisThread)
{
    ++activeCounters;
}
AllocationCounter::~AllocationCounter() { --activeCounters; }
std::size_t AllocationCounter::heapCalls() const noexcept { return heapCallsOnThisThread - startHeapCalls; }
std::size_t AllocationCounter::newCalls() const noexcept { return newCallsOnThisThread - startNewCalls; }
std::size_t AllocationCounter::locks() const noexcept { return locksOnThisThread - startLocks; }
// newCalls is left out because each operator new already shows as a malloc heap call. A new int
// and its delete inside one scope give count 2 and newCalls 1.
std::size_t AllocationCounter::count() const noexcept { return heapCalls() + locks(); }

// Sanitizer runtimes bring their own allocator and lock hooks; the counter is only built without them.
#if ! defined (TALVO_SANITIZER_OWNS_NEW)

// The C library's own entry points, which the definitions below hand on to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
    int talvo_libc_pthread_mutex_lock (pthread_mutex_t*);
}
// Binds the declared name to the C library's own mutex lock, so the pthread_mutex_lock defined
// below forwards to it rather than to itself.
__asm__ (".symver talvo_libc_pthread_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");

extern "C"
{
    void* malloc (size_t size)
    {
        countHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countHeapCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        countHeapCall();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        // Freeing a null pointer does nothing and is not counted, so deleting a null pointer adds
        // nothing to the totals.
        if (p != nullptr)
            countHeapCall();
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countHeapCall();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countHeapCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countHeapCall();
        // The alignment must be a power of two and a multiple of the pointer size. With 8-byte
        // pointers, 24 passes the first test, but 24 & 23 is 16, so it is rejected. The call is
        // counted either way, and *result is left untouched on failure.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22;   // EINVAL
        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12;   // ENOMEM
        *result = p;
        return 0;
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (activeCounters > 0)
            ++locksOnThisThread;
        return talvo_libc_pthread_mutex_lock (mutex);
    }
}

namespace
{
    void* allocate (std::size_t size)
    {
        if (activeCounters > 0)
            ++newCallsOnThisThread;
        // Asked before malloc, so an injected failure counts as a new call but not as a heap call.
        if (AllocationFailure::nextAllocationFails())
            throw std::bad_alloc();
        // A zero-size request becomes one byte, because malloc may return null for zero bytes and
        // that would be taken for running out of memory.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (activeCounters > 0)
            ++newCallsOnThisThread;
        if (AllocationFailure::nextAllocationFails())
            throw std::bad_alloc();
        if (auto* p = memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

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
