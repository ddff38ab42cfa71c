/*
 * Runs a private X desktop for end-to-end tests and drives it through command-line X tools.
 * ChildProcess owns long-running programs (the Xvfb server and the openbox window manager) whose
 * output goes to a file, while runCommand runs short commands (xdotool, xwininfo, xprop, xwd) to
 * completion and collects their output through a temporary file. PrivateDesktop's constructor
 * makes a temporary folder, starts the server, builds the DISPLAY, HOME and XDG variables, then
 * starts the window manager and waits for it; the X commands after that run with those variables.
 * Screenshot holds 0xRRGGBB pixels read from xwd and can compare two shots or save an area.
 */
#include "Desktop.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process's own variables, which mergedEnvironment copies before the overrides are applied.
extern char** environ;

namespace e2e
{
namespace
{
using namespace std::chrono_literals;

// Entries without '=' are skipped, and an override replaces an inherited variable of the same
// name.
std::vector<std::string> mergedEnvironment (const Environment& overrides)
{
    Environment merged;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        const auto equals = text.find ('=');
        if (equals != std::string::npos)
            merged[text.substr (0, equals)] = text.substr (equals + 1);
    }
    for (const auto& [name, value] : overrides)
        merged[name] = value;

    std::vector<std::string> result;
    for (const auto& [name, value] : merged)
        result.push_back (name + "=" + value);
    return result;
}

// The pointers point into the strings, so the vector of strings must outlive them and must not
// grow. The null at the end is what exec needs.
std::vector<char*> pointers (std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back (s.data());
    result.push_back (nullptr);
    return result;
}

// Starts the command with its output in outputFd (and its input from inputFd, if not -1); the
// child's process id. Only async-signal-safe calls between fork and exec.
int spawn (const std::vector<std::string>& command, const Environment& environment, int outputFd, int inputFd)
{
    // Argument and environment arrays are built before fork, so that the child needs no allocation
    // before exec.
    auto arguments = command;
    auto variables = mergedEnvironment (environment);
    auto argv = pointers (arguments);
    auto envp = pointers (variables);

    const int pid = fork();
    if (pid < 0)
        throw std::runtime_error ("fork failed");
    if (pid == 0)
    {
        // A process group of its own, so that a stop reaches what it starts too.
        setpgid (0, 0);
        // With no input descriptor (-1), the child reads /dev/null rather than inheriting our
        // standard input.
        const int devNull = open ("/dev/null", O_RDONLY);
        dup2 (inputFd >= 0 ? inputFd : devNull, 0);
        dup2 (outputFd, 1);
        dup2 (outputFd, 2);
        execvpe (argv[0], argv.data(), envp.data());
        // Reached only if exec failed. _exit leaves the parent's stdio buffers, which the child
        // copied, unflushed, and 127 is the shell's code for a command that could not be run.
        _exit (127);
    }
    return pid;
}

std::string trimmed (std::string text)
{
    // The cast to unsigned char keeps bytes above 127 out of isspace's undefined negative range.
    while (! text.empty() && std::isspace (static_cast<unsigned char> (text.back())))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace (static_cast<unsigned char> (text[start])))
        ++start;
    return text.substr (start);
}

std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// xwd writes its header fields most significant byte first.
std::uint32_t bigEndian32 (const unsigned char* p)
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
}
} // namespace

//==============================================================================
ChildProcess::ChildProcess (const std::vector<std::string>& command, const Environment& environment,
                            const std::string& outputFile, bool withStandardInput)
    : outputPath (outputFile)
{
    // O_CLOEXEC keeps this file out of other children. The copies that dup2 makes in this child,
    // as descriptors 1 and 2, do not carry the flag and so survive exec.
    const int out = open (outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        throw std::runtime_error ("cannot write " + outputFile);

    int input[2] = { -1, -1 };
    // The read end goes to the child as descriptor 0 through dup2, which drops O_CLOEXEC. The
    // write end stays ours alone.
    if (withStandardInput && pipe2 (input, O_CLOEXEC) != 0)
        throw std::runtime_error ("pipe failed");

    processId = spawn (command, environment, out, input[0]);
    // The child has its own copy, so the parent's is no longer needed.
    close (out);
    if (withStandardInput)
    {
        // The parent keeps only the write end, so the child sees end of input once inputPipe is
        // closed.
        close (input[0]);
        inputPipe = input[1];
    }
}

ChildProcess::~ChildProcess()
{
    // The child is stopped before its input is closed.
    stop();
    if (inputPipe >= 0)
        close (inputPipe);
}

bool ChildProcess::isRunning()
{
    // A cached exit status or a process that was never started both count as not running.
    // Otherwise a zero-timeout wait polls once and reaps the child if it has ended.
    if (exitStatus.has_value() || processId <= 0)
        return false;
    return ! waitForExit (0ms).has_value();
}

bool ChildProcess::signal (int signalNumber)
{
    return isRunning() && kill (processId, signalNumber) == 0;
}

// Polls waitpid every 10 ms until the deadline. A status once seen is cached, because the child
// can be reaped only once. Death by a signal is stored negated, for example SIGTERM (15) becomes
// -15. A waitpid error ends the wait at once with no value.
std::optional<int> ChildProcess::waitForExit (std::chrono::milliseconds timeout)
{
    if (exitStatus.has_value())
        return exitStatus;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        int status = 0;
        const int result = waitpid (processId, &status, WNOHANG);
        if (result == processId)
        {
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
            return exitStatus;
        }
        if (result < 0 || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for (10ms);
    }
}

void ChildProcess::stop()
{
    if (processId <= 0 || exitStatus.has_value())
        return;

    // The child gets SIGTERM first and five seconds to exit. Only then are it and its process
    // group killed.
    kill (processId, SIGTERM);
    if (! waitForExit (5s).has_value())
    {
        kill (-processId, SIGKILL);
        kill (processId, SIGKILL);
        waitForExit (5s);
    }
    // Whatever it started in its group goes with it.
    kill (-processId, SIGKILL);
}

void ChildProcess::sendLine (const std::string& line)
{
    if (inputPipe < 0)
        throw std::logic_error ("the process has no standard input of ours");
    const auto text = line + "\n";
    // A partial write counts as failure. Nothing retries the rest.
    if (write (inputPipe, text.data(), text.size()) != static_cast<ssize_t> (text.size()))
        throw std::runtime_error ("could not write to the process");
}

std::string ChildProcess::output() const
{
    return readFile (outputPath);
}

//==============================================================================
int runCommand (const std::vector<std::string>& command, const Environment& environment, std::string* output)
{
    // mkstemp replaces the six X's with a unique suffix and opens the file.
    char path[] = "/tmp/talvo-e2e-output.XXXXXX";
    const int out = mkstemp (path);
    if (out < 0)
        throw std::runtime_error ("mkstemp failed");

    const int pid = spawn (command, environment, out, -1);
    close (out);
    int status = 0;
    // Only an interrupted wait is retried. Any other failure leaves status at 0, which reads as
    // exit code 0.
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (output != nullptr)
        *output = readFile (path);
    unlink (path);
    // A signal death is reported as 128 plus the signal, as shells do, so SIGKILL (9) gives 137.
    // This differs from ChildProcess, which negates the signal.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

// The condition is tried before the deadline is checked, so even a zero timeout gets one try. It
// is not tried again after the last sleep.
bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout,
              std::chrono::milliseconds interval)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (interval);
    }
}

//==============================================================================
Rect Screenshot::differenceBox (const Screenshot& other, const Rect& area, const std::vector<Rect>& masks,
                               int tolerance) const
{
    // Compares the blue, green and red bytes separately (shifts 0, 8, 16). With tolerance 2,
    // 0x102030 and 0x102033 differ, because blue moved by 3.
    const auto differs = [tolerance] (std::uint32_t a, std::uint32_t b)
    {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs (static_cast<int> ((a >> shift) & 0xff) - static_cast<int> ((b >> shift) & 0xff)) > tolerance)
                return true;
        return false;
    };
    // The box starts inverted (left past right), so when no pixel differs, right < left holds and
    // an empty Rect is returned.
    int left = area.right(), top = area.bottom(), right = area.x - 1, bottom = area.y - 1;
    // The scan is clipped to the area, to zero and to both images, so areas of different sizes or
    // partly off the picture are safe to pass.
    for (int y = std::max (0, area.y); y < std::min ({ area.bottom(), height, other.height }); ++y)
        for (int x = std::max (0, area.x); x < std::min ({ area.right(), width, other.width }); ++x)
        {
            if (! differs (at (x, y), other.at (x, y)))
                continue;
            bool masked = false;
            for (const auto& m : masks)
                masked = masked || m.contains (x, y);
            if (masked)
                continue;
            left = std::min (left, x);
            top = std::min (top, y);
            right = std::max (right, x);
            bottom = std::max (bottom, y);
        }
    if (right < left)
        return {};
    // The bounds are inclusive, so differing pixels at x 10 to 12 give width 3.
    return { left, top, right - left + 1, bottom - top + 1 };
}

void Screenshot::save (const std::string& path, const Rect& area) const
{
    std::ofstream out (path, std::ios::binary);
    // Binary PPM (P6) with 8-bit channels. Pixels of the area that fall outside the shot are
    // written black.
    out << "P6\n" << area.width << " " << area.height << "\n255\n";
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x)
        {
            const auto p = (x >= 0 && y >= 0 && x < width && y < height) ? at (x, y) : 0u;
            const char rgb[3] = { static_cast<char> (p >> 16), static_cast<char> (p >> 8), static_cast<char> (p) };
            out.write (rgb, 3);
        }
}

//==============================================================================
PrivateDesktop::PrivateDesktop (int screenWidth, int screenHeight)
{
    char pattern[] = "/tmp/talvo-e2e.XXXXXX";
    if (mkdtemp (pattern) == nullptr)
        throw std::runtime_error ("mkdtemp failed");
    folder = pattern;
    homeFolder = folder + "/home";
    // mkdir -p also creates the home folder above .config.
    runCommand ({ "mkdir", "-p", homeFolder + "/.config" }, {});

    // Xvfb names its display on the descriptor given with -displayfd once it is ready.
    int ready[2];
    if (pipe (ready) != 0)
        throw std::runtime_error ("pipe failed");
    // Xvfb is told the descriptor by number, so the number must stay valid in the child after
    // exec.
    const auto fdText = std::to_string (ready[1]);
    {
        // The write end must survive exec: made without O_CLOEXEC, closed here after the start.
        server = std::make_unique<ChildProcess> (
            std::vector<std::string> { "Xvfb", "-displayfd", fdText, "-screen", "0",
                                       std::to_string (screenWidth) + "x" + std::to_string (screenHeight) + "x24", "-noreset",
                                       "-nolisten", "tcp" },
            Environment {}, folder + "/xvfb.log");
    }
    // Once the parent's copy is closed, Xvfb holds the only write end. If Xvfb exits without
    // writing, read returns 0 and the loop ends.
    close (ready[1]);

    std::string number;
    char c = 0;
    fd_set readable;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Reads one byte at a time, waiting at most 100 ms per select, until a newline, end of file or
    // twenty seconds. The digits gathered form the display number.
    while (std::chrono::steady_clock::now() < deadline)
    {
        FD_ZERO (&readable);
        FD_SET (ready[0], &readable);
        timeval wait { 0, 100000 };
        if (select (ready[0] + 1, &readable, nullptr, nullptr, &wait) > 0)
        {
            if (read (ready[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
    }
    close (ready[0]);
    // No digits means Xvfb never reported a display, so its log is put in the error.
    if (number.empty())
        throw std::runtime_error ("Xvfb did not start: " + server->output());

    // HOME and the XDG folders point into the temporary folder, so programs started here do not
    // touch the user's own settings.
    env = { { "DISPLAY", ":" + number }, { "HOME", homeFolder }, { "XDG_CONFIG_HOME", homeFolder + "/.config" },
            { "XDG_DATA_HOME", homeFolder + "/.local/share" }, { "XDG_CACHE_HOME", homeFolder + "/.cache" } };

    windowManager = std::make_unique<ChildProcess> (std::vector<std::string> { "openbox", "--sm-disable" }, env,
                                                    folder + "/openbox.log");
    // The window manager is up once it has claimed the screen.
    const bool managed = waitFor ([this]
    {
        std::string out;
        runCommand ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }, env, &out);
        return out.find ("window id") != std::string::npos;
    }, 20s, 50ms);
    if (! managed)
        throw std::runtime_error ("openbox did not start: " + windowManager->output());
}

PrivateDesktop::~PrivateDesktop()
{
    // The window manager is a client of the display, so it is stopped before the server. The
    // folder is removed last.
    windowManager.reset();
    server.reset();
    runCommand ({ "rm", "-rf", folder }, {});
}

std::string PrivateDesktop::xdotool (const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command { "xdotool" };
    command.insert (command.end(), arguments.begin(), arguments.end());
    std::string out;
    // Any nonzero exit throws with xdotool's output. The result has surrounding whitespace
    // trimmed.
    if (runCommand (command, env, &out) != 0)
        throw std::runtime_error ("xdotool failed: " + out);
    return trimmed (out);
}

unsigned long PrivateDesktop::focusedWindow() const
{
    std::string out;
    // The exit status is ignored. Output that is not a number parses as 0.
    runCommand ({ "xdotool", "getwindowfocus", "-f" }, env, &out);
    return std::strtoul (trimmed (out).c_str(), nullptr, 10);
}

std::vector<unsigned long> PrivateDesktop::childrenOf (unsigned long window) const
{
    std::string out;
    runCommand ({ "xwininfo", "-children", "-id", std::to_string (window) }, env, &out);
    std::vector<unsigned long> children;
    std::istringstream lines (out);
    bool listing = false;
    for (std::string line; std::getline (lines, line);)
    {
        // "  2 children:" (or "1 child:"), then one line per child: "     0x400008 (has no name): ..."
        if (line.find ("child") != std::string::npos && line.back() == ':')
        {
            listing = true;
            continue;
        }
        const auto start = line.find ("0x");
        if (listing && start != std::string::npos && line.find_first_not_of (' ') == start)
            children.push_back (std::strtoul (line.c_str() + start, nullptr, 16));
    }
    return children;
}

Rect PrivateDesktop::windowGeometry (unsigned long window) const
{
    // With --shell, xdotool prints KEY=value lines. A key that is missing leaves that field of the
    // Rect as it was built.
    const auto text = xdotool ({ "getwindowgeometry", "--shell", std::to_string (window) });
    Rect r;
    std::istringstream lines (text);
    for (std::string line; std::getline (lines, line);)
    {
        const auto equals = line.find ('=');
        if (equals == std::string::npos)
            continue;
        const auto name = line.substr (0, equals);
        const int value = std::atoi (line.c_str() + equals + 1);
        if (name == "X") r.x = value;
        if (name == "Y") r.y = value;
        if (name == "WIDTH") r.width = value;
        if (name == "HEIGHT") r.height = value;
    }
    return r;
}

unsigned long PrivateDesktop::waitForWindow (const std::string& namePattern, std::chrono::milliseconds timeout) const
{
    unsigned long found = 0;
    waitFor ([&]
    {
        std::string out;
        // A failing search counts as not found yet. strtoul stops at the first newline, so the
        // first of several matches is used.
        if (runCommand ({ "xdotool", "search", "--onlyvisible", "--name", namePattern }, env, &out) != 0)
            return false;
        found = std::strtoul (trimmed (out).c_str(), nullptr, 10);
        return found != 0;
    }, timeout, 50ms);
    // Stays 0 if no window showed up before the timeout.
    return found;
}

bool PrivateDesktop::hasVisibleWindow (const std::string& namePattern) const
{
    std::string out;
    return runCommand ({ "xdotool", "search", "--onlyvisible", "--name", namePattern }, env, &out) == 0
           && ! trimmed (out).empty();
}

// Looks for the first window of exactly this size in the root tree. It returns that window's
// absolute position, or an empty Rect when there is none.
Rect PrivateDesktop::findWindowOfSize (int width, int height) const
{
    std::string out;
    runCommand ({ "xwininfo", "-root", "-tree" }, env, &out);
    // Lines end with "WxH+x+y  +absX+absY".
    const std::regex line (std::to_string (width) + "x" + std::to_string (height)
                           + R"(\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))");
    std::smatch match;
    if (! std::regex_search (out, match, line))
        return {};
    return { std::stoi (match[1]), std::stoi (match[2]), width, height };
}

Screenshot PrivateDesktop::screenshot() const
{
    const auto path = folder + "/screen.xwd";
    std::string out;
    if (runCommand ({ "xwd", "-root", "-silent", "-out", path }, env, &out) != 0)
        throw std::runtime_error ("xwd failed: " + out);
    const auto data = readFile (path);
    const auto* bytes = reinterpret_cast<const unsigned char*> (data.data());
    // An xwd header is at least 100 bytes (25 four-byte fields), which covers every field read
    // below.
    if (data.size() < 100)
        throw std::runtime_error ("xwd wrote no picture");

    const auto field = [bytes] (int index) { return bigEndian32 (bytes + 4 * index); };
    // The XWD header fields used are header size, pixmap format, width, height, byte order, bits
    // per pixel, bytes per line and colour map entries.
    const auto headerSize = field (0), format = field (2), width = field (4), height = field (5),
               byteOrder = field (7), bitsPerPixel = field (11), bytesPerLine = field (12), colours = field (19);
    if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        throw std::runtime_error ("xwd picture not in 24- or 32-bit ZPixmap format");
    const std::uint32_t bytesPerPixel = bitsPerPixel / 8;

    // Pixel data begins after the header and the colour map, whose entries take 12 bytes each.
    const size_t start = headerSize + colours * 12;
    if (data.size() < start + static_cast<size_t> (bytesPerLine) * height)
        throw std::runtime_error ("xwd picture cut short");

    Screenshot shot;
    shot.width = static_cast<int> (width);
    shot.height = static_cast<int> (height);
    shot.pixels.resize (static_cast<size_t> (width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const auto* p = bytes + start + y * bytesPerLine + x * bytesPerPixel;
            const auto* last = p + bytesPerPixel - 1;
            // With byte order 0 (least significant first), the first three bytes are blue, green
            // and red. Otherwise the pixel's last three bytes are, read backwards. Any fourth byte
            // is dropped by the mask.
            const std::uint32_t value = byteOrder == 0
                                            ? (std::uint32_t (p[0]) | (std::uint32_t (p[1]) << 8) | (std::uint32_t (p[2]) << 16))
                                            : (std::uint32_t (last[0]) | (std::uint32_t (last[-1]) << 8) | (std::uint32_t (last[-2]) << 16));
            shot.pixels[y * width + x] = value & 0xffffffu;
        }
    return shot;
}

void PrivateDesktop::moveMouse (int x, int y) const
{
    // --sync makes xdotool wait until the pointer has actually moved.
    xdotool ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) });
}

void PrivateDesktop::click (int button, int repeat) const
{
    // A wheel notch is one event; a button is held for a moment, as a finger holds it (JUCE's
    // menus notice a press by looking at the buttons every few milliseconds).
    if (button == 4 || button == 5)
    {
        xdotool ({ "click", "--repeat", std::to_string (repeat), "--delay", "60", std::to_string (button) });
        return;
    }
    for (int i = 0; i < repeat; ++i)
    {
        if (i > 0)
            std::this_thread::sleep_for (60ms);
        xdotool ({ "mousedown", std::to_string (button) });
        std::this_thread::sleep_for (80ms);
        xdotool ({ "mouseup", std::to_string (button) });
    }
}

void PrivateDesktop::hoverAndClick (int x, int y, const Rect& highlightArea) const
{
    // The shot is taken before the move, so that a highlight drawn by the hover shows as a
    // difference in highlightArea. The click happens even if no highlight appears within a second.
    const auto before = screenshot();
    moveMouse (x, y);
    waitFor ([&] { return ! screenshot().differenceBox (before, highlightArea).isEmpty(); }, 1s, 30ms);
    click (1);
}

void PrivateDesktop::key (const std::string& keys) const
{
    // Each key in the sequence is sent 30 ms after the one before.
    xdotool ({ "key", "--delay", "30", keys });
}

void PrivateDesktop::type (const std::string& text) const
{
    // Through a file, so that a text beginning with '-' is never taken for an option.
    const auto path = folder + "/typed.txt";
    std::ofstream (path, std::ios::binary) << text;
    xdotool ({ "type", "--delay", "30", "--file", path });
}
} // namespace e2e
