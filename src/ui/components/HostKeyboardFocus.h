#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the keyboard (on X11, the input focus) with the host's window, so that the host's
// shortcuts keep working, except while a menu or a text field of ours needs it: such a borrow
// gives the keyboard to the plug-in's window and hands it back afterwards to the window that had
// it. Nested borrows share one: the keyboard goes back when the last of them ends.
//
// The toolkit's X11 windows take the input focus on every button press, before any component
// sees the press. A borrow that finds the focus in our window therefore hands it back to the
// host's top-level window (the one that holds the plug-in's); and the `ClickGuard` returns it
// there after plain clicks. In the Standalone the window is the application's own and stays
// focused. Elsewhere than on X11 only the toolkit's focus moves.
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

    // Watches every click on a component and its children (add it with
    // addMouseListener (&guard, true)): when the button comes up outside any borrow, and the click
    // opened no modal window, the keyboard goes back to the host's top-level window if our window
    // took it.
    class ClickGuard final : public juce::MouseListener
    {
    public:
        void mouseUp (const juce::MouseEvent& e) override;
    };

private:
    int borrows = 0;
    unsigned long previousWindow = 0; // X11 window id; 0 when nothing had the keyboard
    unsigned long ourWindow = 0;

    JUCE_DECLARE_NON_COPYABLE (HostKeyboardFocus)
};
