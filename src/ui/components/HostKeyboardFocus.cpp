// The toolkit's X11 layer (its display connection and its late-bound Xlib functions) is
// visible only with this set before its header.
#if defined(__linux__) || defined(__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "ui/components/HostKeyboardFocus.h"

namespace
{
#if JUCE_LINUX || JUCE_BSD
// The window that has the X input focus now; 0 for none (or the pointer root).
unsigned long focusedWindow()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return 0;

    ::Window focused = 0;
    int revertTo = 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xGetInputFocus (windowSystem->getDisplay(), &focused, &revertTo);
    return focused == PointerRoot ? 0 : static_cast<unsigned long> (focused);
}

void focusWindow (unsigned long window)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || window == 0)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xSetInputFocus (windowSystem->getDisplay(), static_cast<::Window> (window), RevertToParent, CurrentTime);
    x11->xFlush (windowSystem->getDisplay());
}
#else
unsigned long focusedWindow() { return 0; }
void focusWindow (unsigned long) {}
#endif
} // namespace

HostKeyboardFocus::~HostKeyboardFocus()
{
    if (borrows > 0)
    {
        borrows = 1;
        giveBack();
    }
}

void HostKeyboardFocus::borrow (juce::Component& component)
{
    auto* peer = component.getPeer();

    if (borrows++ == 0)
    {
        ourWindow = peer != nullptr ? reinterpret_cast<unsigned long> (peer->getNativeHandle()) : 0;
        previousWindow = focusedWindow();
        if (previousWindow == ourWindow)
            previousWindow = 0; // it was ours already: nothing to hand back
    }

    if (peer != nullptr)
        peer->grabFocus();
}

void HostKeyboardFocus::giveBack()
{
    if (borrows == 0 || --borrows > 0)
        return;

    // Only if we still have it: the user may have given it to another window meanwhile.
    if (previousWindow != 0 && ourWindow != 0 && focusedWindow() == ourWindow)
        focusWindow (previousWindow);

    previousWindow = ourWindow = 0;
}
