#include "ui/viewers/ValueMonitorViewer.h"

#include "ui/UiTestSupport.h"
#include "ui/viewers/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace
{
using metertest::ManualMonitor;

struct ProbedViewer : ValueMonitorViewer
{
    using ValueMonitorViewer::ValueMonitorViewer;
    float stored() const { return value; }
};

// A view whose storage stays readable after it is destroyed: deleting it wipes the storage to
// zeros and keeps it, so a write through a callback left behind in the monitor would show.
// (Left to itself, such a callback would only touch the wiped storage: with every flag zero a
// repaint does nothing.)
struct WipedOnDeleteViewer : ValueMonitorViewer
{
    using ValueMonitorViewer::ValueMonitorViewer;

    static void* operator new (std::size_t bytes) { return ::operator new (bytes); }
    static void operator delete (void* storage, std::size_t bytes) { std::memset (storage, 0, bytes); }
};

struct ViewerFixture : ::testing::Test
{
    ManualMonitor source;

    // Moves the monitor to `target` and runs the message loop until the view has received it.
    static bool deliver (ManualMonitor& m, const ProbedViewer& view, float target)
    {
        m.settle (target);
        return uitest::pumpMessagesUntil ([&] { return view.stored() == target; });
    }
};
} // namespace

TEST_F (ViewerFixture, StartsWithTheMonitorsValue)
{
    source.settle (0.25f);
    ProbedViewer view (source.monitor);
    EXPECT_EQ (view.stored(), 0.25f);
}

// Every value is stored; only a move of more than 1e-5 repaints.
TEST_F (ViewerFixture, StoresEveryValueAndRepaintsOnlyOnARealMove)
{
    source.settle (0.5f);
    ProbedViewer view (source.monitor);
    view.setBounds (0, 0, 10, 10);
    auto& counter = metertest::countRepaints (view);
    counter.requests = 0;

    const struct
    {
        float value;
        bool repaints;
    } steps[] = {
        { 0.500005f, false }, // a move of 5e-6
        { 0.500025f, true },  // a move of 2e-5
        { 0.500020f, false }, // back by 5e-6
        { 0.25f, true },
        { 0.0f, true },
    };

    for (const auto& step : steps)
    {
        const int before = counter.requests;
        ASSERT_TRUE (deliver (source, view, step.value)) << step.value;
        EXPECT_EQ (counter.requests - before, step.repaints ? 1 : 0) << step.value;
    }
}

TEST_F (ViewerFixture, DestroyedViewIsNoLongerCalled)
{
    source.settle (0.5f);
    ProbedViewer witness (source.monitor);

    auto* view = new WipedOnDeleteViewer (source.monitor);
    auto* storage = reinterpret_cast<unsigned char*> (view);
    const std::size_t bytes = sizeof (WipedOnDeleteViewer);
    delete view;

    // Two more values reach the view that stayed.
    ASSERT_TRUE (deliver (source, witness, 0.75f));
    ASSERT_TRUE (deliver (source, witness, 0.125f));

    std::size_t written = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        written += storage[i] != 0 ? 1 : 0;

    EXPECT_EQ (written, 0u);
    ::operator delete (storage);
}
