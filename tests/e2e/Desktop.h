#pragma once

// What an end-to-end test needs to work a program as a person does: processes of its own
// (stopped by their ids), a private X display with a real window manager and a private home
// folder, real pointer and key events through the X server (xdotool), and screenshots (xwd).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e
{
using Environment = std::map<std::string, std::string>;

// A program started in the background, its output going to a file. Stopped (TERM, then KILL
// after a grace time) and reaped when the object goes, unless it ended before.
class ChildProcess
{
public:
    ChildProcess (const std::vector<std::string>& command, const Environment& environment,
                  const std::string& outputFile, bool withStandardInput = false);
    ~ChildProcess();

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    int pid() const noexcept { return processId; }
    bool isRunning();
    // Sends a signal; true if the process was there to receive it.
    bool signal (int signalNumber);
    // Waits until the process ends; its exit status, or nothing if it is still running then
    // (or ended by a signal: then -signal).
    std::optional<int> waitForExit (std::chrono::milliseconds timeout);
    void stop();
    // Writes a line to the process's standard input (when started with one).
    void sendLine (const std::string& line);
    std::string output() const;

private:
    int processId = -1;
    int inputPipe = -1;
    std::optional<int> exitStatus;
    std::string outputPath;
};

// Runs a command to its end; its exit status, with what it printed in `output`.
int runCommand (const std::vector<std::string>& command, const Environment& environment,
                std::string* output = nullptr);

// Polls until the condition holds or the time is up; whether it held.
bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout,
              std::chrono::milliseconds interval = std::chrono::milliseconds (20));

struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;

    int right() const noexcept { return x + width; }
    int bottom() const noexcept { return y + height; }
    bool isEmpty() const noexcept { return width <= 0 || height <= 0; }
    bool contains (int px, int py) const noexcept { return px >= x && py >= y && px < right() && py < bottom(); }
    Rect expanded (int by) const noexcept { return { x - by, y - by, width + 2 * by, height + 2 * by }; }
    Rect translated (int dx, int dy) const noexcept { return { x + dx, y + dy, width, height }; }
};

// An RGB picture of the screen, as xwd captured it.
class Screenshot
{
public:
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB, row by row

    std::uint32_t at (int x, int y) const { return pixels[static_cast<size_t> (y * width + x)]; }

    // The bounding box of the pixels inside `area` that differ from `other` by more than
    // `tolerance` in a colour channel, leaving out the masked rectangles; empty when none differ.
    // (A picture drawn again in part may differ by a level or so from the same picture drawn whole.)
    Rect differenceBox (const Screenshot& other, const Rect& area, const std::vector<Rect>& masks = {},
                        int tolerance = 8) const;
    // Writes the area as a binary PPM, for looking at after a failure.
    void save (const std::string& path, const Rect& area) const;
};

// A private X server (Xvfb, kept running when its last client leaves) with the openbox window
// manager on it, and a home folder of its own; both programs are stopped, and the folder removed,
// when the object goes.
class PrivateDesktop
{
public:
    // A screen of this size in pixels (large enough for the face at 200 % where that is tried).
    explicit PrivateDesktop (int screenWidth = 1024, int screenHeight = 768);
    ~PrivateDesktop();

    const std::string& home() const noexcept { return homeFolder; }
    const std::string& workFolder() const noexcept { return folder; }
    // The environment for programs on this display: DISPLAY and HOME set, XDG folders under HOME.
    const Environment& environment() const noexcept { return env; }

    // xdotool with these arguments on this display; its output, trimmed. Throws if it fails.
    std::string xdotool (const std::vector<std::string>& arguments) const;
    // The window that has the keyboard (X input focus).
    unsigned long focusedWindow() const;
    // The window's children, as the X server lists them.
    std::vector<unsigned long> childrenOf (unsigned long window) const;
    // The window's position on the screen and size (without the window manager's frame).
    Rect windowGeometry (unsigned long window) const;
    // Waits for a visible window whose name matches the regular expression; 0 if none came.
    unsigned long waitForWindow (const std::string& namePattern, std::chrono::milliseconds timeout) const;
    bool hasVisibleWindow (const std::string& namePattern) const;
    // The first window in the tree (depth first, as xwininfo lists it) of exactly this size; its
    // position on the screen. Empty if there is none.
    Rect findWindowOfSize (int width, int height) const;

    Screenshot screenshot() const;

    void moveMouse (int x, int y) const;
    // Clicks (buttons 1-3) or turns the wheel (4 up, 5 down) where the pointer is.
    void click (int button, int repeat = 1) const;
    // As a person does with a button or a menu item: moves there, waits until it shows that the
    // pointer is over it (its pixels in `highlightArea` change, for up to a second), then clicks.
    void hoverAndClick (int x, int y, const Rect& highlightArea) const;
    void key (const std::string& keys) const;
    void type (const std::string& text) const;

private:
    std::string folder, homeFolder;
    Environment env;
    std::unique_ptr<ChildProcess> server, windowManager;
};
} // namespace e2e
