/*
 * Catches heap, lock and blocking calls made from a loaded plug-in's audio callbacks. It does this
 * by defining malloc, free, operator new and delete, the pthread locks and waits, the sleeps, and
 * read, write, poll and select in the executable itself; each definition notes itself and then
 * forwards to the C library. watchBundle finds the processor's processBlock and
 * processBlockBypassed overrides in the bundle's ELF symbol tables and stores their loaded address
 * ranges. While a thread is inside an AudioCall scope, a noted call is counted only if some stack
 * frame returns into one of those ranges; the scope's length is also saved as a block time. warmUp
 * must come before any audio, and takeViolations and takeBlockTimes drain what was gathered.
 */
#include "RealtimeMonitor.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>

namespace
{
// An absolute address span; processorIsCaller treats it as begin < address <= end.
struct Range
{
    std::uintptr_t begin, end;
};

// The processor's audio calls, as address ranges. Written on the message thread while no audio
// runs (after a bundle is loaded), read by the hooks.
constexpr int maxRanges = 32;
// A fixed array rather than a vector, so the hooks can read it without allocating and it never
// moves under them. Only the first rangeCount entries are valid.
std::array<Range, maxRanges> ranges {};
// Stored with release only after the entry it covers is written, and loaded with acquire, so a
// hook never sees a count ahead of its range.
std::atomic<int> rangeCount { 0 };

// Shared by all threads; only takeViolations resets them.
std::atomic<std::uint64_t> heapCalls { 0 }, lockCalls { 0 }, blockingCalls { 0 };
// The name of the first counted call since the last takeViolations. The names are string literals,
// so the pointer stays valid.
std::atomic<const char*> firstOffender { nullptr };

// Raised by AudioCall on the calling thread only, so calls on other threads are never examined.
// Nested scopes keep it above zero until the outermost one ends.
thread_local int audioCallDepth = 0;
// Set while a hook works, so any allocation or lock made by backtrace inside the hook returns at
// once instead of recursing.
thread_local bool insideHook = false;

// Block times, preallocated so that the audio thread never grows the vector.
constexpr std::size_t maxBlockTimes = 1 << 20;
// Allocated once by warmUp and never freed; until then it is null and block times are dropped.
std::vector<float>* blockTimes = nullptr;
// Keeps counting past maxBlockTimes; the writer and takeBlockTimes both stop at the end of the
// buffer.
std::atomic<std::size_t> blockTimeCount { 0 };

// A return address points just past a call instruction, so a frame inside a watched function lies
// after its first byte and at most at its end. Frame 0 lies in this function and is skipped. Only
// the 96 innermost frames are searched.
bool processorIsCaller() noexcept
{
    const int count = rangeCount.load (std::memory_order_acquire);
    // Before watchBundle has found anything, nothing is counted.
    if (count == 0)
        return false;
    void* frames[96];
    const int depth = backtrace (frames, 96);
    for (int f = 1; f < depth; ++f)
    {
        const auto address = reinterpret_cast<std::uintptr_t> (frames[f]);
        for (int r = 0; r < count; ++r)
            if (address > ranges[(size_t) r].begin && address <= ranges[(size_t) r].end)
                return true;
    }
    return false;
}

// Called at the top of every wrapped function: counts it when it comes from the processor.
inline void note (RealtimeMonitor::Kind kind, const char* name) noexcept
{
    // Skips calls made outside any audio scope, and calls made by the hook's own work.
    if (audioCallDepth == 0 || insideHook)
        return;
    insideHook = true;
    if (processorIsCaller())
    {
        auto& counter = kind == RealtimeMonitor::Kind::heap ? heapCalls
                      : kind == RealtimeMonitor::Kind::lock ? lockCalls : blockingCalls;
        ++counter;
        // The exchange succeeds only while no name is stored, so the first offender stays even
        // when threads race.
        const char* none = nullptr;
        firstOffender.compare_exchange_strong (none, name);
    }
    insideHook = false;
}

// Finds the next definition after this executable in the lookup order, which is the library's own.
template <typename Function>
Function next (const char* name) noexcept
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

// Demangled names of the functions through which a JUCE plug-in wrapper hands the host's audio
// to the processor: any class's override outside JUCE's own namespace.
bool isProcessorAudioCall (const char* demangled)
{
    const std::string name (demangled);
    // For example, Proc::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) passes, while
    // JUCE's own juce::AudioProcessor::processBlock is rejected by this prefix.
    if (name.rfind ("juce::", 0) == 0)
        return false;
    for (const char* call : { "::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)",
                              "::processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&)" })
    {
        const std::string suffix (call);
        // The name must be strictly longer than the suffix, so some class qualifier comes before
        // it.
        if (name.size() > suffix.size() && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

// The function symbols of an ELF file whose demangled names pass the test above, as offsets
// from the file's load address.
std::vector<Range> findAudioCalls (const std::string& path)
{
    std::vector<Range> found;
    std::ifstream file (path, std::ios::binary);
    // Reads the whole file into memory; an unreadable file leaves it empty, which the size test
    // below rejects.
    std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof (Elf64_Ehdr))
        return found;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*> (bytes.data());
    // Accepts only 64-bit ELF files whose section header table lies inside the bytes read.
    if (std::memcmp (header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
        || header->e_shoff + (std::size_t) header->e_shnum * sizeof (Elf64_Shdr) > bytes.size())
        return found;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*> (bytes.data() + header->e_shoff);

    // The full symbol table is tried first; the dynamic one is read only when the full one yields
    // nothing, for example in a stripped binary.
    for (int wanted : { SHT_SYMTAB, SHT_DYNSYM })
    {
        for (int s = 0; s < header->e_shnum; ++s)
        {
            const auto& table = sections[s];
            if ((int) table.sh_type != wanted || table.sh_link >= header->e_shnum)
                continue;
            const auto& strings = sections[table.sh_link];
            if (table.sh_offset + table.sh_size > bytes.size() || strings.sh_offset + strings.sh_size > bytes.size())
                continue;
            const auto* symbols = reinterpret_cast<const Elf64_Sym*> (bytes.data() + table.sh_offset);
            const auto count = table.sh_size / sizeof (Elf64_Sym);
            for (std::size_t i = 0; i < count; ++i)
            {
                const auto& symbol = symbols[i];
                // Keeps defined functions only, and only those whose name offset lies inside the
                // string table.
                if (ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_name >= strings.sh_size)
                    continue;
                const char* mangled = bytes.data() + strings.sh_offset + symbol.st_name;
                int status = 0;
                char* demangled = abi::__cxa_demangle (mangled, nullptr, nullptr, &status);
                if (status == 0 && demangled != nullptr && isProcessorAudioCall (demangled))
                    found.push_back ({ (std::uintptr_t) symbol.st_value, (std::uintptr_t) (symbol.st_value + symbol.st_size) });
                std::free (demangled);
            }
        }
        if (! found.empty())
            break;   // the full symbol table, where there is one, holds the dynamic one's too
    }
    return found;
}

struct LoadedObject
{
    std::string path;
    std::uintptr_t base;
};

// Matches on a path prefix, so every loaded object inside the bundle's folder is returned together
// with its load base.
std::vector<LoadedObject> loadedObjectsUnder (const std::string& folder)
{
    std::vector<LoadedObject> objects;
    std::pair<const std::string*, std::vector<LoadedObject>*> context { &folder, &objects };
    // The callback is a captureless lambda so that it converts to the C function pointer; the
    // folder and the result travel through the data pointer.
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
                     {
                         auto& result = *static_cast<std::pair<const std::string*, std::vector<LoadedObject>*>*> (data);
                         if (info->dlpi_name != nullptr && std::strncmp (info->dlpi_name, result.first->c_str(), result.first->size()) == 0)
                             result.second->push_back ({ info->dlpi_name, (std::uintptr_t) info->dlpi_addr });
                         // Returning 0 keeps the iteration going over every loaded object.
                         return 0;
                     },
                     &context);
    return objects;
}
}

// Returns how many audio calls are watched for this bundle, counting ones already known. It must
// run after the bundle is loaded and while no audio runs, because the hooks read ranges without
// locking.
int RealtimeMonitor::watchBundle (const juce::File& bundle)
{
    int added = 0;
    // The loader names an object by the path it was opened with, which may differ from the
    // bundle's canonical one by links: try both.
    for (const auto& folder : { bundle.getFullPathName(), bundle.getLinkedTarget().getFullPathName() })
    {
        for (const auto& object : loadedObjectsUnder (folder.toStdString()))
        {
            for (const auto& range : findAudioCalls (object.path))
            {
                const Range absolute { object.base + range.begin, object.base + range.end };
                bool known = false;
                // A range already stored counts as found but is not added again, so calling this
                // twice for one bundle returns the same number and leaves the table unchanged.
                const int count = rangeCount.load();
                for (int r = 0; r < count; ++r)
                    known = known || (ranges[(size_t) r].begin == absolute.begin);
                if (known)
                {
                    ++added;
                    continue;
                }
                // Past 32 ranges, further calls are neither stored nor counted.
                if (count < maxRanges)
                {
                    ranges[(size_t) count] = absolute;
                    rangeCount.store (count + 1, std::memory_order_release);
                    ++added;
                }
            }
        }
        // The second folder is tried only when the first one yields nothing.
        if (added > 0)
            break;
    }
    return added;
}

RealtimeMonitor::AudioCall::AudioCall() noexcept
    : start (std::chrono::steady_clock::now().time_since_epoch().count())
{
    ++audioCallDepth;
}

RealtimeMonitor::AudioCall::~AudioCall()
{
    --audioCallDepth;
    // With a nanosecond steady clock (num 1, den 1e9), 2500 ticks become 2500 × 1e-3 × 1 × 1e9 /
    // 1e9 = 2.5 microseconds.
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch().count() - start;
    const auto index = blockTimeCount.fetch_add (1);
    if (blockTimes != nullptr && index < maxBlockTimes)
        (*blockTimes)[index] = float (double (elapsed) * 1.0e-3 * std::chrono::steady_clock::period::num
                                      * 1.0e9 / std::chrono::steady_clock::period::den);
}

RealtimeMonitor::Violations RealtimeMonitor::takeViolations() noexcept
{
    Violations v;
    // Each exchange reads and clears its counter at once, so the next check starts from zero.
    v.heap = heapCalls.exchange (0);
    v.lock = lockCalls.exchange (0);
    v.blocking = blockingCalls.exchange (0);
    v.firstCall = firstOffender.exchange (nullptr);
    return v;
}

std::vector<double> RealtimeMonitor::takeBlockTimes()
{
    // With 2,000,000 blocks recorded, only the first 1,048,576 are returned; the count is reset
    // either way.
    const auto count = std::min (blockTimeCount.exchange (0), maxBlockTimes);
    std::vector<double> times;
    if (blockTimes != nullptr)
        times.assign (blockTimes->begin(), blockTimes->begin() + (std::ptrdiff_t) count);
    return times;
}

// Must run before any audio call is watched: the block time buffer is allocated here, outside any
// scope.
void RealtimeMonitor::warmUp()
{
    if (blockTimes == nullptr)
        blockTimes = new std::vector<float> (maxBlockTimes);
    // glibc loads its unwinder on the first trace, which allocates: do that now.
    void* frames[4];
    backtrace (frames, 4);
    int status = 0;
    // Warms up the demangler as well, so its first use does not allocate later.
    std::free (abi::__cxa_demangle ("_Z1fv", nullptr, nullptr, &status));
}

//==============================================================================
// The wrapped calls. Each notes itself, then hands on to the C library's own.

extern "C"
{
// glibc's exported internal entry points. The heap wrappers call them directly, without the dlsym
// lookup used below, which could itself allocate and re-enter malloc.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    note (RealtimeMonitor::Kind::heap, "malloc");
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    note (RealtimeMonitor::Kind::heap, "calloc");
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    note (RealtimeMonitor::Kind::heap, "realloc");
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // free(nullptr) does nothing, so it is not counted.
    if (p != nullptr)
        note (RealtimeMonitor::Kind::heap, "free");
    __libc_free (p);
}

void* memalign (size_t alignment, size_t size)
{
    note (RealtimeMonitor::Kind::heap, "memalign");
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note (RealtimeMonitor::Kind::heap, "aligned_alloc");
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note (RealtimeMonitor::Kind::heap, "posix_memalign");
    // Alignment 24 is a multiple of 8, but 24 & 23 = 16, so it is rejected as not a power of two;
    // *result is written only on success.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22;   // EINVAL
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return 12;   // ENOMEM
    *result = p;
    return 0;
}

int talvo_libc_pthread_mutex_lock (pthread_mutex_t*);
int talvo_libc_pthread_mutex_trylock (pthread_mutex_t*);
}
// Binds the local names to glibc's internal lock at that symbol version, so the lock wrappers
// reach it without any lookup on their first call.
__asm__ (".symver talvo_libc_pthread_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver talvo_libc_pthread_mutex_trylock, __pthread_mutex_trylock@GLIBC_2.2.5");

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    note (RealtimeMonitor::Kind::lock, "pthread_mutex_lock");
    return talvo_libc_pthread_mutex_lock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    note (RealtimeMonitor::Kind::lock, "pthread_mutex_trylock");
    return talvo_libc_pthread_mutex_trylock (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    // Resolved once, on the first call, and then reused.
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    note (RealtimeMonitor::Kind::lock, "pthread_rwlock_rdlock");
    return real (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    note (RealtimeMonitor::Kind::lock, "pthread_rwlock_wrlock");
    return real (lock);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    // Asks for the GLIBC_2.3.2 version explicitly, so the call goes to that implementation of the
    // condition wait.
    static const auto real = reinterpret_cast<int (*) (pthread_cond_t*, pthread_mutex_t*)> (
        dlvsym (RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    note (RealtimeMonitor::Kind::blocking, "pthread_cond_wait");
    return real (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    static const auto real = reinterpret_cast<int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> (
        dlvsym (RTLD_NEXT, "pthread_cond_timedwait", "GLIBC_2.3.2"));
    note (RealtimeMonitor::Kind::blocking, "pthread_cond_timedwait");
    return real (condition, mutex, until);
}

int sem_wait (sem_t* semaphore)
{
    static const auto real = next<int (*) (sem_t*)> ("sem_wait");
    note (RealtimeMonitor::Kind::blocking, "sem_wait");
    return real (semaphore);
}

int nanosleep (const struct timespec* duration, struct timespec* remaining)
{
    static const auto real = next<int (*) (const struct timespec*, struct timespec*)> ("nanosleep");
    note (RealtimeMonitor::Kind::blocking, "nanosleep");
    return real (duration, remaining);
}

int clock_nanosleep (clockid_t clock, int flags, const struct timespec* duration, struct timespec* remaining)
{
    static const auto real = next<int (*) (clockid_t, int, const struct timespec*, struct timespec*)> ("clock_nanosleep");
    note (RealtimeMonitor::Kind::blocking, "clock_nanosleep");
    return real (clock, flags, duration, remaining);
}

int usleep (useconds_t microseconds)
{
    static const auto real = next<int (*) (useconds_t)> ("usleep");
    note (RealtimeMonitor::Kind::blocking, "usleep");
    return real (microseconds);
}

ssize_t read (int fd, void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*) (int, void*, size_t)> ("read");
    note (RealtimeMonitor::Kind::blocking, "read");
    return real (fd, buffer, size);
}

ssize_t write (int fd, const void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*) (int, const void*, size_t)> ("write");
    note (RealtimeMonitor::Kind::blocking, "write");
    return real (fd, buffer, size);
}

int poll (struct pollfd* fds, nfds_t count, int timeout)
{
    static const auto real = next<int (*) (struct pollfd*, nfds_t, int)> ("poll");
    note (RealtimeMonitor::Kind::blocking, "poll");
    return real (fds, count, timeout);
}

int select (int count, fd_set* readable, fd_set* writable, fd_set* failed, struct timeval* timeout)
{
    static const auto real = next<int (*) (int, fd_set*, fd_set*, fd_set*, struct timeval*)> ("select");
    note (RealtimeMonitor::Kind::blocking, "select");
    return real (count, readable, writable, failed, timeout);
}
}

// operator new goes through malloc above; aligned new through memalign.
void* operator new (std::size_t size)
{
    // A zero-byte request asks malloc for 1 byte, so new still returns a non-null pointer, and a
    // failure throws as operator new requires.
    if (auto* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
// Every delete goes through the free wrapper above, so a release of memory from the processor's
// calls counts as a heap call as well.
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
