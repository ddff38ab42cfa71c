#pragma once

// The two programs in which the end-to-end tests meet TALVO's face: the Standalone application,
// and Debian's LV2 host jalv.gtk3 running the LV2 on a private JACK server. Each is started on a
// PrivateDesktop and stopped, with everything it needed, when the object goes.

#include "Desktop.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace e2e
{
// The face's size on the screen at the editor's scale.
constexpr int faceWidth = 308;
constexpr int faceHeight = 584;

class HostUnderTest
{
public:
    virtual ~HostUnderTest() = default;

    // Where the face is on the screen, and its zoom (the face's pixels per design pixel).
    Rect face;
    double zoom = 1.0;
    // The host's own top-level window: the one that must have the keyboard while TALVO's menu and
    // field are closed.
    unsigned long hostWindow = 0;
};

class StandaloneUnderTest final : public HostUnderTest
{
public:
    // Starts the application (the face at the zoom in percent, written to the editor's settings
    // file first) and waits for its window.
    StandaloneUnderTest (const PrivateDesktop& desktop, const std::string& application, int zoomPercent = 100);
    ~StandaloneUnderTest() override;

    // Quits the application with its window's close button and reads the plug-in's parameters
    // back from the settings file it wrote: ID to value.
    std::map<std::string, double> quitAndReadParameters();

private:
    const PrivateDesktop& desktop;
    std::string settingsPath;
    std::unique_ptr<ChildProcess> process;
};

class JalvUnderTest final : public HostUnderTest
{
public:
    // Starts a JACK server of its own (dummy backend, a private name), jalv.gtk3 with the LV2 from
    // the bundle folder, and a tone client that plays into TALVO's inputs and listens to its outputs.
    JalvUnderTest (const PrivateDesktop& desktop, const std::string& lv2BundleFolder);
    ~JalvUnderTest() override;

    // TALVO's output level (left, right) in dBFS over the next `seconds` of audio.
    std::pair<double, double> outputLevel (double seconds = 0.5);
    // Waits until two readings in a row agree within `tolerance` dB; the last of them.
    double steadyOutputLevel (double tolerance = 0.002);

private:
    std::unique_ptr<ChildProcess> jackServer, jalv, tone;
    std::string toneOutputPath;
    size_t toneOutputRead = 0;
};
} // namespace e2e
