#pragma once

namespace juce
{
class Component;
}

namespace uitest
{
// Lets the editor tests open real top-level windows on a bare X server (Xvfb without a window
// manager). Returns false when there is no X display to talk to.
//
// JUCE looks up some window-manager atoms (WM_PROTOCOLS and the like) without creating them
// and then reads and sets window properties with them. A window manager creates those atoms; on
// a bare server they are missing, the property requests name atom 0 and fail with BadAtom, and
// outside a standalone application JUCE leaves Xlib's default error handler in place, which
// ends the process. This installs a handler that lets exactly that error (BadAtom for atom 0) pass and hands every
// other error to the handler that was there before.
bool tolerateMissingWindowManagerAtoms();

// The popup menu shown anywhere in the process (in a window of its own or inside a component),
// if there is one; with evenHidden, also one that was closed but is still there, hidden, until
// the toolkit has run its callbacks and deleted it.
juce::Component* findPopupMenu (bool evenHidden = false);

// Puts the component, visible, in a top-level window of its own with its top left at (x, y).
// Returns whether it got a window.
bool showOnDesktop (juce::Component& component, int x, int y);

// A top-level X window standing for a host's window, made over a connection of its own to the
// X server, as a host process has. The plug-in's editor can be embedded in it; who has the
// keyboard (the X input focus) is read from the server. Needs tolerateMissingWindowManagerAtoms().
class HostWindow
{
public:
    HostWindow (int width, int height);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool isValid() const noexcept { return window != 0; }
    // The window's id, as a native parent to embed into.
    void* nativeHandle() const noexcept { return reinterpret_cast<void*> (window); }
    unsigned long id() const noexcept { return window; }

    // Gives this window the keyboard, as a window manager does when the user clicks the host.
    void takeKeyboard();
    // The window that has the keyboard now.
    unsigned long windowWithKeyboard();

private:
    struct Calls;
    Calls* calls = nullptr;
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace uitest
