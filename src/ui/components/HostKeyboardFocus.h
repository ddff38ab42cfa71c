#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Borrows the keyboard (on X11, the input focus) for the plug-in's window while a menu or a text
// field of ours needs it, and hands it back afterwards to the window that had it, normally the
// host's, so that the host's shortcuts work again. Nested borrows share one: the keyboard goes
// back when the last of them ends. Elsewhere than on X11 it only moves the toolkit's focus.
class HostKeyboardFocus
{
public:
    HostKeyboardFocus() = default;
    ~HostKeyboardFocus();

    // Notes which window has the keyboard (unless a borrow is already running) and gives it to
    // the window that shows the component.
    void borrow (juce::Component& component);

    // Ends one borrow; the last one hands the keyboard back if our window still has it.
    void giveBack();

    bool isBorrowed() const noexcept { return borrows > 0; }

private:
    int borrows = 0;
    unsigned long previousWindow = 0; // X11 window id; 0 when nothing had the keyboard
    unsigned long ourWindow = 0;

    JUCE_DECLARE_NON_COPYABLE (HostKeyboardFocus)
};
