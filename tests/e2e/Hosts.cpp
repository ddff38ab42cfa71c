/*
 * Starts the two hosts that show the face and reports where it lands on screen.
 * StandaloneUnderTest can seed the editor's zoom in its settings before launch, waits for the
 * window to stop moving, and then checks the face's pixels. Its quitAndReadParameters then closes
 * the window and reads the saved parameters back. JalvUnderTest starts a private JACK server,
 * jalv.gtk3 and the tone client in that order. It reads the tone client's answers from its log
 * file, using toneOutputRead as a cursor past the lines already consumed.
 */
#include "Hosts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e
{
using namespace std::chrono_literals;

namespace
{
// Reads the whole file as bytes; a file that cannot be opened yields an empty string, which is why
// callers polling a log still being written simply try again.
std::string readAll (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

//==============================================================================
StandaloneUnderTest::StandaloneUnderTest (const PrivateDesktop& desktopToUse, const std::string& application,
                                          int zoomPercent)
    : desktop (desktopToUse),
      // JUCE keeps the Standalone's settings in ~/.config/TALVO.settings on Linux.
      settingsPath (desktopToUse.home() + "/.config/TALVO.settings")
{
    // Only a zoom other than 100 writes the editor's settings file.
    if (zoomPercent != 100)
    {
        // The editor's own settings, as a zoom chosen earlier left them.
        const auto editorSettings = juce::File (desktop.home()).getChildFile (".config/TALVO/editor.settings");
        editorSettings.getParentDirectory().createDirectory();
        editorSettings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"zoomPercent\" val=\""
                                        + juce::String (zoomPercent) + "\"/>\n</PROPERTIES>\n");
    }
    // For example 150 % gives a zoom of 1.5 and a face of 462 × 876 pixels (308 × 1.5 and 584 ×
    // 1.5, rounded).
    zoom = zoomPercent / 100.0;
    const int width = static_cast<int> (std::lround (faceWidth * zoom));
    const int height = static_cast<int> (std::lround (faceHeight * zoom));

    process = std::make_unique<ChildProcess> (std::vector<std::string> { application }, desktop.environment(),
                                              desktop.workFolder() + "/standalone.log");
    // A result of 0 means no window whose title matches appeared within the wait.
    hostWindow = desktop.waitForWindow ("^TALVO$", 30s);
    if (hostWindow == 0)
        throw std::runtime_error ("the Standalone's window did not appear: " + process->output());

    // The window's content ends with the face, one border's width from its sides and bottom; the
    // title bar (and any notice) stands above it. The window manager may still move the window and
    // the application size it: waits until its place and size hold, and the face is drawn there.
    Rect window, last;
    // The window counts as settled only when a reading equals the one before and is at least the
    // face's size. The first comparison is against an empty Rect, so at least two polls are
    // needed.
    const bool placed = waitFor ([&]
    {
        last = window;
        window = desktop.windowGeometry (hostWindow);
        return window.width >= width && window.height >= height && window.x == last.x && window.y == last.y
               && window.width == last.width && window.height == last.height;
    }, 10s, 200ms);
    if (! placed)
        throw std::runtime_error ("the Standalone's window did not settle");
    // The extra width is split evenly between the two sides. A 318-pixel-wide window around a
    // 308-pixel face gives a border of 5, and the face is then placed that far above the window's
    // bottom.
    const int border = (window.width - width) / 2;
    face = { window.x + border, window.bottom() - border - height, width, height };
    const bool drawn = waitFor ([this]
    {
        // The face's dark background on its left, beside the 500 Hz and LOW knobs, where the
        // window's own title bar and notice are light.
        const auto shot = desktop.screenshot();
        int dark = 0;
        for (int y = 460; y < 470; ++y)
            for (int x = 8; x < 18; ++x)
            {
                // Samples a 10 × 10 block of design pixels (x 8 to 17, y 460 to 469), scaled by
                // the zoom, so the same spot is checked at any zoom.
                const auto p = shot.at (face.x + static_cast<int> (x * zoom), face.y + static_cast<int> (y * zoom));
                // The pixel is read as 0xRRGGBB; it counts as dark only if all three channels are
                // below 0x60.
                dark += (((p >> 16) & 0xff) < 0x60 && ((p >> 8) & 0xff) < 0x60 && (p & 0xff) < 0x60) ? 1 : 0;
            }
        // All 100 samples must be dark, so a half-drawn face keeps the wait going.
        return dark == 100;
    }, 10s, 100ms);
    if (! drawn)
        throw std::runtime_error ("the Standalone's face did not appear where expected");
}

StandaloneUnderTest::~StandaloneUnderTest() = default;

std::map<std::string, double> StandaloneUnderTest::quitAndReadParameters()
{
    // The close button at the right end of the window's title bar: the application saves the
    // plug-in's state with its settings, then quits. (Ctrl+C in a terminal quits without it.)
    const auto window = desktop.windowGeometry (hostWindow);
    // Clicks 18 pixels in from the right edge and 14 below the top, inside the rightmost 30 × 28
    // pixels of the title bar.
    desktop.hoverAndClick (window.right() - 18, window.y + 14, { window.right() - 30, window.y, 30, 28 });
    const auto status = process->waitForExit (15s);
    if (! status.has_value())
        throw std::runtime_error ("the Standalone did not quit within 15 s of its close button");
    if (*status != 0)
        throw std::runtime_error ("the Standalone ended with status " + std::to_string (*status));

    const auto settings = juce::parseXML (juce::String (readAll (settingsPath)));
    if (settings == nullptr)
        throw std::runtime_error ("no settings file written at " + settingsPath);

    juce::MemoryBlock state;
    // If several VALUE elements are named filterState, the last one wins; if there is none, the
    // block stays empty and the state check below throws.
    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            state.fromBase64Encoding (value->getStringAttribute ("val"));

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    if (xml == nullptr)
        throw std::runtime_error ("the settings hold no plug-in state");

    std::map<std::string, double> parameters;
    // Walks the whole tree, so parameters nested at any depth are found; a repeated id keeps the
    // last value seen.
    std::function<void (const juce::XmlElement&)> collect = [&] (const juce::XmlElement& element)
    {
        if (element.hasAttribute ("id") && element.hasAttribute ("value"))
            parameters[element.getStringAttribute ("id").toStdString()] = element.getDoubleAttribute ("value");
        for (auto* child : element.getChildIterator())
            collect (*child);
    };
    collect (*xml);
    return parameters;
}

//==============================================================================
JalvUnderTest::JalvUnderTest (const PrivateDesktop& desktop, const std::string& lv2BundleFolder)
{
    auto environment = desktop.environment();
    // The process id plus the clock's count modulo 1,000,000 gives each run its own server name,
    // so runs side by side do not share a server.
    const auto serverName = "talvo-e2e-" + std::to_string (getpid()) + "-" + std::to_string (
        std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    // Every JACK client here talks to this server and never starts one.
    environment["JACK_DEFAULT_SERVER"] = serverName;
    environment["JACK_NO_START_SERVER"] = "1";
    // LV2_PATH takes folders that contain bundles, hence the bundle's parent.
    environment["LV2_PATH"] = juce::File (lv2BundleFolder).getParentDirectory().getFullPathName().toStdString();

    // Dummy backend at 48 kHz with 256-frame periods and two capture and two playback channels, so
    // no sound hardware is needed.
    jackServer = std::make_unique<ChildProcess> (
        std::vector<std::string> { "jackd", "--no-realtime", "--name", serverName, "-d", "dummy", "-r", "48000", "-p", "256",
                                   "-C", "2", "-P", "2" },
        environment, desktop.workFolder() + "/jackd.log");
    // jack_wait returns non-zero if the server is not up within 10 s.
    if (runCommand ({ "jack_wait", "--wait", "--timeout", "10" }, environment) != 0)
        throw std::runtime_error ("the JACK server did not start: " + jackServer->output());

    // -n: the JACK client's name; -x: exactly that one, so the tone client finds it.
    jalv = std::make_unique<ChildProcess> (
        std::vector<std::string> { "jalv.gtk3", "-n", "talvo-e2e", "-x", "urn:talvo-audio:talvo" },
        environment, desktop.workFolder() + "/jalv.log");

    hostWindow = desktop.waitForWindow ("^TALVO$", 30s);
    if (hostWindow == 0)
        throw std::runtime_error ("jalv.gtk3's window did not appear: " + jalv->output());
    // The face is the plug-in's own window, embedded in jalv's.
    const bool found = waitFor ([&] { return ! (face = desktop.findWindowOfSize (faceWidth, faceHeight)).isEmpty(); },
                                10s, 100ms);
    if (! found)
        throw std::runtime_error ("no window of the face's size inside jalv.gtk3's");

    // The tone client connects to ports named "talvo-e2e:..." once at start, so they must exist
    // before it launches.
    const bool ports = waitFor ([&]
    {
        std::string out;
        runCommand ({ "jack_lsp" }, environment, &out);
        return out.find ("talvo-e2e:") != std::string::npos;
    }, 10s, 100ms);
    if (! ports)
        throw std::runtime_error ("jalv.gtk3 made no JACK ports: " + jalv->output());

    toneOutputPath = desktop.workFolder() + "/tone.log";
    tone = std::make_unique<ChildProcess> (
        std::vector<std::string> { TALVO_E2E_TONE, "talvo-e2e" }, environment, toneOutputPath, true);
    const bool ready = waitFor ([&] { return readAll (toneOutputPath).find ("ready\n") != std::string::npos; }, 10s);
    if (! ready)
        throw std::runtime_error ("the tone client did not connect: " + tone->output());
    // Puts the cursor just past "ready\n" (6 characters); every later answer is read from there.
    toneOutputRead = readAll (toneOutputPath).find ("ready\n") + 6;
}

// Stops the JACK clients before the server they are connected to.
JalvUnderTest::~JalvUnderTest()
{
    tone.reset();
    jalv.reset();
    jackServer.reset();
}

std::pair<double, double> JalvUnderTest::outputLevel (double seconds)
{
    tone->sendLine ("level " + std::to_string (seconds));
    std::string line;
    const bool answered = waitFor ([&]
    {
        const auto text = readAll (toneOutputPath);
        // Waits for a complete line after the cursor; a partly written line is left for the next
        // poll.
        const auto end = text.find ('\n', toneOutputRead);
        if (end == std::string::npos)
            return false;
        line = text.substr (toneOutputRead, end - toneOutputRead);
        // The cursor moves past the line even if it does not parse (such as "error unknown
        // command"), so the next call does not read it again.
        toneOutputRead = end + 1;
        return true;
    }, std::chrono::milliseconds (static_cast<int> (seconds * 1000) + 10000), 10ms);
    double left = 0.0, right = 0.0;
    if (! answered || std::sscanf (line.c_str(), "level %lf %lf", &left, &right) != 2)
        throw std::runtime_error ("no level from the tone client: " + tone->output());
    return { left, right };
}

double JalvUnderTest::steadyOutputLevel (double tolerance)
{
    // Takes up to 41 readings of 0.25 s each, about 10 s of audio.
    auto last = outputLevel (0.25);
    for (int i = 0; i < 40; ++i)
    {
        const auto next = outputLevel (0.25);
        if (std::abs (next.first - last.first) <= tolerance && std::abs (next.second - last.second) <= tolerance)
            return 0.5 * (next.first + next.second);
        last = next;
    }
    throw std::runtime_error ("TALVO's output level did not settle");
}
} // namespace e2e
