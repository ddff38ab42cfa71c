/*
 * Drives ValueARMonitor<float> from an injected millisecond clock, so every step's elapsed time is
 * exact. setTarget and advance move the current value toward the target exponentially: rises use a
 * 50 ms time constant and falls use 1000 ms, and advance returns the time it covered.
 * timerCallback also steps, and it drops the target to 0 when no reading has come for more than
 * about 33.3 ms. Listeners are expected to be called at once when added, on the first tick, and
 * afterwards only when the value changes. The last tests run the monitor on its real clock and
 * timer, and from three threads at once.
 */
#include "metering/ValueARMonitor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Fraction of the distance to the target that is still left after `elapsedMs` with time
// constant `timeConstantMs`: e^(-4.6 t / tc).
double remaining (double elapsedMs, double timeConstantMs) { return std::exp (-4.6 * elapsedMs / timeConstantMs); }

struct MonitorFixture : ::testing::Test
{
    double nowMs = 5000.0;
    // Captures this, so the monitor reads nowMs as the fixture changes it.
    ValueARMonitor<float> monitor { [this] { return nowMs; } };

    float current() const { return monitor.getCurrentValue(); }
    float target() const { return monitor.getTargetValue(); }

    // Holds a target long enough for the value to arrive: after the first long step the value
    // is within rounding of the target, the second closes that gap exactly.
    void settleAt (float value)
    {
        monitor.setTarget (value);
        for (int i = 0; i < 2; ++i)
        {
            // A million ms is thousands of time constants, so the exponential remainder underflows
            // toward 0.
            nowMs += 1.0e6;
            monitor.advance();
        }
        // An exact comparison: later cases start from precisely this value.
        ASSERT_EQ (current(), value);
    }
};
}

TEST_F (MonitorFixture, RisesWithTheAttackTimeAndFallsWithTheReleaseTime)
{
    struct Case { float from, to; double heldMs, timeConstantMs; };
    // Worked case three, 0.2 to 0.6 over 10 ms with attack: 0.6 - 0.4 * e^-0.92 = 0.6 - 0.4 *
    // 0.3985 ≈ 0.4406.
    for (auto c : { Case { 0.0f, 1.0f, 50.0, 50.0 }, Case { 1.0f, 0.0f, 1000.0, 1000.0 },
                    Case { 0.2f, 0.6f, 10.0, 50.0 }, Case { 0.9f, 0.3f, 250.0, 1000.0 } })
    {
        settleAt (c.from);
        monitor.setTarget (c.to);
        EXPECT_EQ (current(), c.from) << "no time has passed yet";

        nowMs += c.heldMs;
        // advance reports the milliseconds it covered, here the whole time held.
        EXPECT_DOUBLE_EQ (monitor.advance(), c.heldMs);
        const double expected = c.to + (c.from - c.to) * remaining (c.heldMs, c.timeConstantMs);
        EXPECT_NEAR (current(), expected, 1e-6) << c.from << " -> " << c.to;
    }

    // One time constant leaves about 1 % of the way.
    settleAt (0.0f);
    monitor.setTarget (1.0f);
    nowMs += 50.0;
    monitor.advance();
    EXPECT_NEAR (current(), 0.99f, 0.001f);

    settleAt (1.0f);
    monitor.setTarget (0.0f);
    nowMs += 1000.0;
    monitor.advance();
    EXPECT_NEAR (current(), 0.01f, 0.001f);
}

TEST_F (MonitorFixture, OutcomeDoesNotDependOnHowTheStepsAreSpaced)
{
    settleAt (0.0f);
    monitor.setTarget (1.0f);
    // Fifty 1 ms steps through setTarget multiply out to e^-4.6, the same as a single 50 ms step.
    for (int i = 0; i < 50; ++i)
    {
        nowMs += 1.0;
        monitor.setTarget (1.0f);
    }
    EXPECT_NEAR (current(), 1.0 - remaining (50.0, 50.0), 1e-5);

    monitor.setTarget (0.0f);
    // The steps sum to 1000 ms, one release time constant, applied to the level left after the
    // rise.
    for (double step : { 3.0, 97.0, 400.0, 0.5, 499.5 })
    {
        nowMs += step;
        monitor.advance();
    }
    EXPECT_NEAR (current(), (1.0 - remaining (50.0, 50.0)) * remaining (1000.0, 1000.0), 1e-5);
}

TEST_F (MonitorFixture, StepsWithoutTimeGoneByLeaveTheValueButStampTheTime)
{
    settleAt (0.0f);
    monitor.setTarget (1.0f);
    nowMs += 10.0;
    monitor.advance();
    const float reached = current();
    ASSERT_GT (reached, 0.0f);

    // Same time stamp: nothing moves.
    EXPECT_EQ (monitor.advance(), 0.0);
    monitor.setTarget (0.0f);
    EXPECT_EQ (current(), reached);

    // A clock that went back: nothing moves, but the step's time becomes the new reference.
    nowMs -= 30.0;
    // The reference moves back to the earlier time, so the next step counts only the 5 ms after
    // it.
    EXPECT_EQ (monitor.advance(), 0.0);
    EXPECT_EQ (current(), reached);
    nowMs += 5.0;
    EXPECT_DOUBLE_EQ (monitor.advance(), 5.0);
    // The target was set to 0 above, so this 5 ms falls with the 1000 ms release time.
    EXPECT_NEAR (current(), reached * remaining (5.0, 1000.0), 1e-6);
}

TEST_F (MonitorFixture, TargetEqualToTheValueKeepsItExactly)
{
    // The values include a tiny one, to check that the step keeps it exactly and does not merely
    // come near it.
    for (float value : { 0.3f, 0.7071068f, 1.0e-7f })
    {
        settleAt (value);
        for (double step : { 0.01, 1.0, 33.0, 1000.0 })
        {
            nowMs += step;
            monitor.setTarget (value);
            ASSERT_EQ (current(), value) << "after " << step << " ms";
        }
    }
}

TEST_F (MonitorFixture, ClearFallsWithTheReleaseTimeInsteadOfJumping)
{
    settleAt (1.0f);
    // clear() changes only the target. The value then falls like any other release.
    monitor.clear();
    EXPECT_EQ (target(), 0.0f);
    EXPECT_EQ (current(), 1.0f);

    nowMs += 100.0;
    monitor.advance();
    EXPECT_NEAR (current(), remaining (100.0, 1000.0), 1e-6);
}

TEST_F (MonitorFixture, TimerDropsTheTargetToRestOnlyAfterTheTimeout)
{
    struct Case { double sinceLastStepMs; bool drops; };
    // The boundary lies between 33.3 ms (kept) and 33.34 ms (dropped).
    for (auto c : { Case { 33.0, false }, Case { 33.3, false }, Case { 33.34, true }, Case { 46.4, true } })
    {
        settleAt (0.0f);
        monitor.setTarget (0.5f);
        nowMs += c.sinceLastStepMs;
        monitor.timerCallback();

        EXPECT_EQ (target(), c.drops ? 0.0f : 0.5f) << c.sinceLastStepMs << " ms";
        // The step of the tick itself still moved toward the reading before the target dropped.
        EXPECT_NEAR (current(), 0.5 * (1.0 - remaining (c.sinceLastStepMs, 50.0)), 1e-6);
    }
}

TEST_F (MonitorFixture, NextReadingReplacesTheDroppedTarget)
{
    settleAt (0.8f);

    nowMs += 34.0;
    // The value and target were both 0.8, so the step leaves the value at 0.8 before the target
    // drops.
    monitor.timerCallback();   // no reading for 34 ms: the target drops, the value has not moved yet
    EXPECT_EQ (target(), 0.0f);
    EXPECT_EQ (current(), 0.8f);

    nowMs += 33.0;
    monitor.timerCallback();   // falls with the release time
    const double fallen = 0.8 * remaining (33.0, 1000.0);
    EXPECT_NEAR (current(), fallen, 1e-6);

    nowMs += 10.0;
    monitor.setTarget (0.8f);   // rises back with the attack time
    EXPECT_EQ (target(), 0.8f);
    // The 10 ms before the reading count as a rise toward 0.8 with attack. They do not count as a
    // further fall toward 0.
    EXPECT_NEAR (current(), 0.8 + (fallen - 0.8) * remaining (10.0, 50.0), 1e-6);

    // Readings every 20 ms with ticks in between keep the target and the value where they are.
    settleAt (0.8f);
    // Each tick comes 13 ms after a reading, well inside the timeout, so the target never drops.
    for (int i = 0; i < 30; ++i)
    {
        nowMs += 20.0;
        monitor.setTarget (0.8f);
        nowMs += 13.0;
        monitor.timerCallback();
        ASSERT_EQ (target(), 0.8f);
        ASSERT_EQ (current(), 0.8f);
    }
}

TEST_F (MonitorFixture, FirstTickNotifiesEveryoneLaterTicksOnlyOnChange)
{
    std::vector<float> first, second;
    monitor.addListener ([&] (const float& v) { first.push_back (v); });
    monitor.addListener ([&] (const float& v) { second.push_back (v); });
    // addListener has already called each new listener once, so those calls are cleared before the
    // ticks are counted.
    first.clear();
    second.clear();

    nowMs += 10.0;
    monitor.timerCallback();
    EXPECT_EQ (first, std::vector<float> { 0.0f });
    EXPECT_EQ (second, std::vector<float> { 0.0f });

    nowMs += 10.0;
    monitor.timerCallback();
    nowMs += 50.0;
    monitor.timerCallback();
    // Both later ticks find the value still at 0.
    EXPECT_EQ (first.size(), 1u) << "unchanged value notifies no one";
    EXPECT_EQ (second.size(), 1u);

    monitor.setTarget (1.0f);
    nowMs += 10.0;
    monitor.timerCallback();
    ASSERT_EQ (first.size(), 2u);
    ASSERT_EQ (second.size(), 2u);
    EXPECT_EQ (first.back(), current());
    EXPECT_NEAR (first.back(), 1.0 - remaining (10.0, 50.0), 1e-6);
    EXPECT_EQ (second.back(), first.back());
}

TEST_F (MonitorFixture, ListenerRemovingItselfDoesNotDisturbTheRound)
{
    int callsA = 0, callsB = 0, callsC = 0;
    unsigned long idB = 0;
    monitor.addListener ([&] (const float&) { ++callsA; });
    // idB is captured by reference and assigned only after addListener returns. The immediate call
    // cannot remove anything, because callsB is only 1 then.
    idB = monitor.addListener ([&] (const float&) {
        if (++callsB > 1)
            monitor.removeListener (idB);
    });
    monitor.addListener ([&] (const float&) { ++callsC; });
    // One immediate call from each addListener.
    ASSERT_EQ (callsA + callsB + callsC, 3);

    nowMs += 10.0;
    monitor.timerCallback();
    EXPECT_EQ (callsA, 2);
    // B's second call removes B in the middle of the round, yet C, listed after it, is still
    // called.
    EXPECT_EQ (callsB, 2);
    EXPECT_EQ (callsC, 2);

    monitor.setTarget (1.0f);
    nowMs += 10.0;
    monitor.timerCallback();
    EXPECT_EQ (callsA, 3);
    EXPECT_EQ (callsB, 2);
    EXPECT_EQ (callsC, 3);
}

TEST_F (MonitorFixture, AddListenerCallsBackAtOnceWithThePresentValue)
{
    settleAt (0.25f);
    std::vector<float> seen;
    const auto caller = std::this_thread::get_id();
    std::thread::id calledOn;
    monitor.addListener ([&] (const float& v) {
        seen.push_back (v);
        calledOn = std::this_thread::get_id();
    });
    EXPECT_EQ (seen, std::vector<float> { 0.25f });
    EXPECT_EQ (calledOn, caller);
}

TEST_F (MonitorFixture, ListenerIdsAreNeverReusedAndRemovedListenersAreNotCalled)
{
    int removedCalls = 0, keptCalls = 0;
    std::set<unsigned long> ids;
    // The immediate call from addListener is removedCalls' single expected call.
    const auto removed = monitor.addListener ([&] (const float&) { ++removedCalls; });
    ids.insert (removed);
    ids.insert (monitor.addListener ([&] (const float&) { ++keptCalls; }));
    monitor.removeListener (removed);
    // Removing the same id again, or an id never handed out, must be harmless.
    monitor.removeListener (removed);
    monitor.removeListener (12345);
    for (int i = 0; i < 5; ++i)
    {
        const auto id = monitor.addListener ([] (const float&) {});
        EXPECT_TRUE (ids.insert (id).second) << "id " << id << " handed out twice";
        monitor.removeListener (id);
    }

    nowMs += 10.0;
    monitor.timerCallback();
    EXPECT_EQ (removedCalls, 1);
    // keptCalls counts its immediate call and the first tick. The removed listener gets nothing
    // from the tick.
    EXPECT_EQ (keptCalls, 2);
}

TEST_F (MonitorFixture, AudioThreadCallsAllocateNothing)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is not available in sanitizer builds";

    // A listener is registered, so the check covers the code paths taken when listeners exist.
    monitor.addListener ([] (const float&) {});
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
    {
        nowMs += 1.0;
        monitor.setTarget (static_cast<float> (i % 7) * 0.1f);
        monitor.clear();
    }
    // The tests expect no allocation from 100 rounds of setTarget and clear.
    EXPECT_EQ (counter.count(), 0u);
}

TEST (ValueARMonitor, DefaultMonitorRunsOnTheClockAndItsOwnTimer)
{
    // Default construction uses the real clock and starts the monitor's own timer.
    ValueARMonitor<float> monitor;
    std::atomic<int> calls { 0 };
    monitor.addListener ([&] (const float&) { ++calls; });
    ASSERT_EQ (calls.load(), 1);

    // The first tick of the timer started by the constructor notifies even without a change.
    for (int i = 0; i < 40 && calls.load() < 2; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_GE (calls.load(), 2);

    // Real time passes between two steps, so a new reading moves the value part of the way.
    monitor.setTarget (1.0f);
    juce::Thread::sleep (5);
    // The second reading steps over the roughly 5 ms slept, which is only part of a 50 ms rise.
    monitor.setTarget (1.0f);
    EXPECT_GT (monitor.getCurrentValue(), 0.0f);
    EXPECT_LT (monitor.getCurrentValue(), 1.0f);
}

TEST (ValueARMonitorThreaded, AudioThreadTimerAndListenerChangesRunTogether)
{
    ValueARMonitor<float> monitor;
    std::atomic<bool> audioDone { false };
    std::atomic<int> outOfRange { 0 };
    std::atomic<long> notifications { 0 };

    // Every target lies in [0, 1), and clear targets 0, so any notified value outside [0, 1]
    // breaks the rule.
    auto check = [&] (const float& v) {
        if (! (v >= 0.0f && v <= 1.0f))
            ++outOfRange;
        ++notifications;
    };

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (1);

    std::thread audio ([&] {
        juce::Random random (5);
        // The audio thread stops after 200000 readings or at the one-second deadline, whichever
        // comes first.
        for (int i = 0; i < 200000 && std::chrono::steady_clock::now() < deadline; ++i)
        {
            // Every 64th call is clear, so the target keeps dropping to 0 in between the random
            // readings.
            if (i % 64 == 0)
                monitor.clear();
            else
                monitor.setTarget (random.nextFloat());
        }
        audioDone = true;
    });

    std::thread timer ([&] {
        while (! audioDone)
        {
            monitor.timerCallback();
            std::this_thread::yield();
        }
    });

    std::vector<unsigned long> ids;
    // The main thread keeps adding listeners while the other threads run, and holds at most four
    // by removing the oldest.
    while (! audioDone)
    {
        ids.push_back (monitor.addListener (check));
        if (ids.size() > 4)
        {
            monitor.removeListener (ids.front());
            ids.erase (ids.begin());
        }
    }

    audio.join();
    timer.join();
    for (auto id : ids)
        monitor.removeListener (id);

    const float last = monitor.getCurrentValue();
    EXPECT_GE (last, 0.0f);
    EXPECT_LE (last, 1.0f);
    EXPECT_GT (notifications.load(), 0);
    EXPECT_EQ (outOfRange.load(), 0);
}
