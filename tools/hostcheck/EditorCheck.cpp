// The editor opened and closed many times in a host's window while audio runs on another thread
// and parameters change, as a user does in a session. Nothing may be left behind that a host can
// see: the X server's windows return to their count from before, and the process's memory stays
// flat after the first openings (which decode the pictures once) within a stated bound.

#include "HostCheck.h"
#include "RealtimeMonitor.h"

#include <X11/Xlib.h>

#include <cmath>
#include <fstream>

namespace
{
// Memory that may grow over the cycles after the first ones: allocator caches and the like.
constexpr double memoryBoundMegabytes = 6.0;

int countWindows (Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    int total = (int) count;
    for (unsigned int i = 0; i < count; ++i)
        total += countWindows (display, children[i]);
    if (children != nullptr)
        XFree (children);
    return total;
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double (resident) * double (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}

void runEditorCheck (CheckRun& run)
{
    Display* display = XOpenDisplay (nullptr);
    if (! run.expect (display != nullptr, "no X display: the editor check needs one (run it under Xvfb)"))
        return;

    auto instance = run.create (48000.0, 256);
    if (instance == nullptr || ! prepareInstance (run, *instance, 48000.0, 256, 2))
    {
        XCloseDisplay (display);
        return;
    }

    // About real time, so that the message thread gets its share.
    BackgroundAudio audio (*instance, 48000.0, 256, 2);

    auto windowsNow = [display]
    {
        XSync (display, False);
        return countWindows (display, DefaultRootWindow (display));
    };

    // The values the editor shows change at times the message loop decides: they come from a
    // sequence of their own, so that the schedule's steps stay the same whatever the timing.
    juce::Random changes ((juce::int64) run.seed);
    auto openAndClose = [&] (int milliseconds)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (! run.expect (editor != nullptr, "the host got no editor"))
            return;
        {
            const HostEditorWindow window (*editor);
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
            while (juce::Time::getMillisecondCounter() < until)
            {
                const auto& p = run.contract.parameters[(size_t) changes.nextInt ((int) run.contract.parameters.size())];
                if (auto* hosted = run.parameter (*instance, p))
                    hosted->setValueNotifyingHost (changes.nextFloat());
                serviceMessages (5);
            }
            run.expect (editor->getWidth() > 0 && editor->getHeight() > 0, "the editor has no size");
        }
        editor.reset();
        serviceMessages (5);
    };

    // Settles the message queue and the X server, then the count of windows.
    auto settledWindows = [&] (int expected)
    {
        int windows = windowsNow();
        for (int wait = 0; wait < 40 && windows != expected; ++wait)
        {
            serviceMessages (25);
            windows = windowsNow();
        }
        return windows;
    };

    // The first opening may leave windows that the toolkit keeps for the process (JUCE's LV2 host
    // keeps one); from then on every opening must leave the count where it found it.
    run.step ("the editor opened and closed for the first time");
    const int windowsAtStart = windowsNow();
    openAndClose (150);
    const int windowsBefore = settledWindows (windowsAtStart);
    run.expect (windowsBefore - windowsAtStart <= 1, juce::String (windowsBefore - windowsAtStart)
                                                         + " more X windows after the editor first closed");

    // A few more cycles before measuring memory: the pictures, fonts and caches are made by then.
    for (int i = 0; i < 4; ++i)
        openAndClose (20);
    serviceMessages (50);
    const double memoryBefore = residentMegabytes();

    const int cycles = 25 * run.rounds;
    run.step (juce::String (cycles) + " more openings while audio runs and parameters change");
    for (int i = 0; i < cycles; ++i)
        openAndClose (10 + run.random().nextInt (40));
    const int windowsAfter = settledWindows (windowsBefore);
    serviceMessages (50);
    const double memoryAfter = residentMegabytes();

    audio.stop (run);
    instance->releaseResources();

    run.expect (windowsAfter == windowsBefore, juce::String (windowsAfter - windowsBefore) + " more X windows after "
                                                   + juce::String (cycles + 5) + " openings");
    run.expect (memoryAfter - memoryBefore <= memoryBoundMegabytes,
                "resident memory grew by " + juce::String (memoryAfter - memoryBefore, 1) + " MB over " + juce::String (cycles)
                    + " openings (bound " + juce::String (memoryBoundMegabytes, 1) + " MB)");
    std::cout << "  editor " << run.plugin.formatName << ": " << (cycles + 5) << " openings, resident memory "
              << juce::String (memoryBefore, 1) << " -> " << juce::String (memoryAfter, 1) << " MB, X windows "
              << windowsAtStart << " -> " << windowsBefore << " after the first, " << windowsAfter << " after the last" << std::endl;
    XCloseDisplay (display);
}
