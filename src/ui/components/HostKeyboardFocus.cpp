// The toolkit's X11 layer (its display connection and its late-bound Xlib functions) is
// visible only with this set before its header.
#if defined(__linux__) || defined(__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "ui/components/HostKeyboardFocus.h"

namespace
{
// Borrows running in the whole process: while any runs, clicks leave the keyboard where it is.
int activeBorrows = 0;

#if JUCE_LINUX || JUCE_BSD
::Display* display()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// The window that has the X input focus now; 0 for none (or the pointer root).
unsigned long focusedWindow()
{
    auto* d = display();
    if (d == nullptr)
        return 0;

    ::Window focused = 0;
    int revertTo = 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xGetInputFocus (d, &focused, &revertTo);
    return focused == PointerRoot ? 0 : static_cast<unsigned long> (focused);
}

void focusWindow (unsigned long window)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xSetInputFocus (d, static_cast<::Window> (window), RevertToParent, CurrentTime);
    x11->xFlush (d);
}

// The window's parent; 0 at the root (or on an error).
::Window parentOf (::Display* d, ::Window window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    auto* x11 = juce::X11Symbols::getInstance();
    if (x11->xQueryTree (d, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        x11->xFree (children);
    return parent == root ? 0 : parent;
}

bool isWindowOrInside (unsigned long window, unsigned long ancestor)
{
    auto* d = display();
    if (d == nullptr || window == 0 || ancestor == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    for (auto w = static_cast<::Window> (window); w != 0; w = parentOf (d, w))
        if (w == ancestor)
            return true;
    return false;
}

// The top-level window of another client that holds ours: the nearest ancestor that the window
// manager manages (ICCCM marks those with WM_STATE), or without a window manager the child of
// the root that holds ours. 0 when our window is itself a top-level window (the Standalone's).
unsigned long hostTopLevelOf (unsigned long ours)
{
    auto* d = display();
    if (d == nullptr || ours == 0)
        return 0;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto wmState = x11->xInternAtom (d, "WM_STATE", True);

    const auto isManaged = [&] (::Window w)
    {
        if (wmState == None)
            return false;
        ::Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        const bool found = x11->xGetWindowProperty (d, w, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                                                    &items, &remaining, &data) == Success
                           && type != None;
        if (data != nullptr)
            x11->xFree (data);
        return found;
    };

    auto w = static_cast<::Window> (ours);
    if (isManaged (w))
        return 0;
    for (;;)
    {
        const auto parent = parentOf (d, w);
        if (parent == 0)
            return w == static_cast<::Window> (ours) ? 0 : static_cast<unsigned long> (w);
        if (isManaged (parent))
            return static_cast<unsigned long> (parent);
        w = parent;
    }
}
#else
unsigned long focusedWindow() { return 0; }
void focusWindow (unsigned long) {}
bool isWindowOrInside (unsigned long, unsigned long) { return false; }
unsigned long hostTopLevelOf (unsigned long) { return 0; }
#endif

unsigned long windowOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? reinterpret_cast<unsigned long> (peer->getNativeHandle()) : 0;
}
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
        ++activeBorrows;
        ourWindow = windowOf (component);
        previousWindow = focusedWindow();
        // Ours already, taken by the click that led here: it goes back to the host's window.
        if (previousWindow == 0 || isWindowOrInside (previousWindow, ourWindow))
            previousWindow = hostTopLevelOf (ourWindow);
    }

    if (peer != nullptr)
        peer->grabFocus();
}

void HostKeyboardFocus::giveBack()
{
    if (borrows == 0 || --borrows > 0)
        return;

    --activeBorrows;
    // Only if we still have it: the user may have given it to another window meanwhile.
    if (previousWindow != 0 && ourWindow != 0 && isWindowOrInside (focusedWindow(), ourWindow))
        focusWindow (previousWindow);

    previousWindow = ourWindow = 0;
}

void HostKeyboardFocus::ClickGuard::mouseUp (const juce::MouseEvent& e)
{
    // A borrow keeps it; so does a window that the click opened (the About window: modal, and
    // not yet mapped, so the window manager gives it the focus only after this).
    if (activeBorrows > 0 || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;

    const auto ours = windowOf (*e.eventComponent);
    if (isWindowOrInside (focusedWindow(), ours))
        focusWindow (hostTopLevelOf (ours));
}
