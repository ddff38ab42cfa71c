#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

// Carries a value from the audio thread to the message thread: the audio thread sets a target,
// a smoothed value moves toward it with separate attack and release times (wall-clock
// milliseconds), and a 33 ms timer on the message thread tells the listeners when the smoothed
// value has moved. When no target arrives for longer than the timeout, the target falls back to
// the rest value. At rest (value and target at the rest value) the timer looks only every
// 100 ms, so that an idle plug-in wakes its process seldom; the first new target brings back
// the 33 ms steps.
//
// setTarget() and clear() are safe on the audio thread: they allocate nothing and take only a
// spin lock for one smoothing step. Listeners are added and removed on the message thread.
template <typename T>
class ValueARMonitor : private juce::Timer
{
public:
    using Listener = std::function<void (T const&)>;

    // The time source, in milliseconds. Every monitor of the plug-in runs on the high-resolution
    // millisecond counter unless another clock is given.
    using Clock = std::function<double()>;

    ValueARMonitor()
        : ValueARMonitor (Clock (&juce::Time::getMillisecondCounterHiRes))
    {
    }

    explicit ValueARMonitor (Clock timeSource)
        : clock (std::move (timeSource))
    {
        lastUpdateMs = clock();
        startTimer (timerIntervalMs);
    }

    ~ValueARMonitor() override
    {
        stopTimer();
    }

    // Audio thread: a new reading to move toward.
    void setTarget (T value)
    {
        targetValue.exchange (value);
        advance();
    }

    // Lets the smoothed value fall to the rest value with the release time.
    void clear()
    {
        setTarget (restValue);
    }

    // Registers a callback that is called with the smoothed value whenever it moves (from the
    // timer, on the message thread) and once right away with the present value. The returned id
    // is never handed out again.
    unsigned long addListener (Listener callback)
    {
        unsigned long id = 0;
        {
            const juce::ScopedLock lock (listenerLock);
            id = nextListenerId++;
            listeners.emplace (id, callback);
        }

        callback (currentValue.load());
        return id;
    }

    void removeListener (unsigned long id)
    {
        const juce::ScopedLock lock (listenerLock);
        listeners.erase (id);
    }

    // The reading the value moves toward, and the smoothed value listeners see.
    T getTargetValue() const noexcept { return targetValue.load(); }
    T getCurrentValue() const noexcept { return currentValue.load(); }

    // One smoothing step from the last step's time stamp to now. Returns the elapsed time used,
    // in milliseconds (0 when the clock has not moved forward).
    double advance()
    {
        const double now = clock();
        const juce::SpinLock::ScopedLockType lock (stepLock);

        double elapsed = now - lastUpdateMs;

        if (elapsed <= 0.0)
        {
            elapsed = 0.0;
        }
        else
        {
            const T cur = currentValue.load();
            const T tgt = targetValue.load();
            T next = tgt;

            if (cur != tgt)
            {
                const int timeConstant = tgt > cur ? attackMs : releaseMs;

                if (timeConstant != 0)
                {
                    // e^(-4.6 t / tc): after one time constant 99 % of the way is gone (e^-4.6 is
                    // 0.01), so the 50 ms attack and the 1000 ms release are the times to get
                    // within 1 % of the target.
                    const auto g = static_cast<T> (std::exp (elapsed / (static_cast<double> (timeConstant) / -4.6)));
                    const T k = T (1) - std::min (T (1), g);
                    next = cur + (tgt - cur) * k;
                }
            }

            currentValue.exchange (next);
        }

        lastUpdateMs = now;
        return elapsed;
    }

    // The timer's tick on the message thread: one smoothing step, the fall to rest once readings
    // have stopped for the timeout, and the listeners told when the smoothed value moved.
    void timerCallback() override
    {
        if (advance() >= timeoutMs)
        {
            targetValue.exchange (restValue);
            advance();
        }

        const T v = currentValue.load();

        // (A release only comes near the rest value; a millionth from it is at rest.)
        const bool resting = ! notifyPending && targetValue.load() == restValue
                             && std::abs (static_cast<double> (v) - static_cast<double> (restValue)) <= 1.0e-6;
        if (const auto interval = resting ? restingIntervalMs : timerIntervalMs; getTimerInterval() != interval)
            startTimer (interval);

        if (! notifyPending
            && std::abs (static_cast<double> (v) - static_cast<double> (lastNotifiedValue)) <= 1.0e-12)
            return;

        lastNotifiedValue = v;
        notifyPending = false;

        std::unordered_map<unsigned long, Listener> toCall;
        {
            const juce::ScopedLock lock (listenerLock);
            toCall = listeners;
        }

        for (auto& entry : toCall)
            entry.second (v);
    }

private:
    // The tick's period while the value moves, and while it rests (nothing to tell listeners
    // then; a new reading brings the shorter period back at the next tick).
    static constexpr int timerIntervalMs = 33;
    static constexpr int restingIntervalMs = 100;

    std::atomic<T> targetValue { T {} };
    std::atomic<T> currentValue { T {} };
    T lastNotifiedValue {};
    const T restValue {};
    bool notifyPending = true;
    double lastUpdateMs = 0.0;
    const int attackMs = 50;
    const int releaseMs = 1000;
    const double timeoutMs = 1000.0 / 30.0;
    std::unordered_map<unsigned long, Listener> listeners;
    unsigned long nextListenerId = 0;
    juce::CriticalSection listenerLock;
    juce::SpinLock stepLock;
    const Clock clock;

    JUCE_DECLARE_NON_COPYABLE (ValueARMonitor)
    JUCE_DECLARE_NON_MOVEABLE (ValueARMonitor)
};
