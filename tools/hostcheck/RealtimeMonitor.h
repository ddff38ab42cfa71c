#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

// Watches what the plug-in's own audio calls do. The host check defines the C library's heap,
// lock and blocking calls itself (RealtimeMonitor.cpp), so a plug-in loaded into it calls ours;
// each one made on a thread inside a host audio call is traced back through the stack, and
// counted only when the processor's processBlock or processBlockBypassed is among its callers.
// The format wrappers around them (JUCE's callback lock, the LV2 host's message queue) are not
// the plug-in's promise and are not counted.
class RealtimeMonitor
{
public:
    enum class Kind { heap, lock, blocking };

    struct Violations
    {
        std::uint64_t heap = 0, lock = 0, blocking = 0;
        const char* firstCall = nullptr;   // the name of the first offending call, a literal
        std::uint64_t total() const noexcept { return heap + lock + blocking; }
    };

    // Finds the processor's audio calls in the plug-in binaries loaded from `bundle` (their
    // symbol tables). Returns the number of functions found: 0 means nothing can be watched.
    static int watchBundle (const juce::File& bundle);

    // One host audio call (a processBlock into the hosted instance) on this thread: heap, lock and
    // blocking calls inside the processor's own calls are counted meanwhile, and the call's time
    // is kept for the block-time figures.
    class AudioCall
    {
    public:
        AudioCall() noexcept;
        ~AudioCall();
        AudioCall (const AudioCall&) = delete;
        AudioCall& operator= (const AudioCall&) = delete;

    private:
        std::int64_t start;
    };

    // What was counted since the last call (from every thread).
    static Violations takeViolations() noexcept;

    // Block times since the last call, in microseconds (kept for the figures, never asserted).
    static std::vector<double> takeBlockTimes();

    // Loads the stack tracer and resolves the wrapped calls while nothing is being watched.
    static void warmUp();
};
