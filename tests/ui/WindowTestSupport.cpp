#include "ui/WindowTestSupport.h"

#include <juce_core/juce_core.h>

// Only the types and constants: the functions are looked up in the library at run time.
#include <X11/Xlib.h>

namespace
{
XErrorHandler previousHandler = nullptr;

int letMissingAtomsPass (Display* display, XErrorEvent* event)
{
    // Atom 0 is what the lookup of a missing atom gives; property requests then name it.
    if (event->error_code == BadAtom && event->resourceid == 0)
        return 0;

    return previousHandler != nullptr ? previousHandler (display, event) : 0;
}
} // namespace

bool uitest::tolerateMissingWindowManagerAtoms()
{
    static const bool ready = []
    {
        using OpenDisplay = Display* (*) (const char*);
        using CloseDisplay = int (*) (Display*);
        using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

        static juce::DynamicLibrary x11;
        if (! x11.open ("libX11.so.6"))
            return false;

        auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
        auto closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));
        auto setErrorHandler = reinterpret_cast<SetErrorHandler> (x11.getFunction ("XSetErrorHandler"));
        if (openDisplay == nullptr || closeDisplay == nullptr || setErrorHandler == nullptr)
            return false;

        auto* display = openDisplay (nullptr);
        if (display == nullptr)
            return false;
        closeDisplay (display);

        // The error handler is process-wide, whichever connection JUCE uses.
        previousHandler = setErrorHandler (letMissingAtomsPass);
        return true;
    }();

    return ready;
}
