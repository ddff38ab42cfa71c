#include "ui/WindowTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Only the types and constants: the functions are looked up in the library at run time.
#include <X11/Xlib.h>

#include <cstdlib>
#include <functional>
#include <type_traits>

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
        using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

        static juce::DynamicLibrary x11;
        if (! x11.open ("libX11.so.6"))
            return false;

        auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
        auto setErrorHandler = reinterpret_cast<SetErrorHandler> (x11.getFunction ("XSetErrorHandler"));
        if (openDisplay == nullptr || setErrorHandler == nullptr)
            return false;

        // An X server started without -noreset starts over when its last client leaves, and
        // refuses connections (reset by peer) while it does: after the previous test process
        // ended, say. So the probe tries again for a moment, and its connection then stays open
        // for the life of the process, so that the server never starts over under the
        // connections the toolkit and the tests open later.
        static Display* const probe = [openDisplay]
        {
            for (int attempt = 0; attempt < 50; ++attempt)
            {
                if (auto* display = openDisplay (nullptr))
                    return display;

                if (std::getenv ("DISPLAY") == nullptr)
                    break;

                juce::Thread::sleep (20);
            }
            return static_cast<Display*> (nullptr);
        }();

        if (probe == nullptr)
            return false;

        // The error handler is process-wide, whichever connection JUCE uses.
        previousHandler = setErrorHandler (letMissingAtomsPass);
        return true;
    }();

    return ready;
}

struct uitest::HostWindow::Calls
{
    juce::DynamicLibrary x11;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Window (*defaultRootWindow) (Display*) = nullptr;
    Window (*createSimpleWindow) (Display*, Window, int, int, unsigned int, unsigned int, unsigned int, unsigned long,
                                  unsigned long) = nullptr;
    int (*mapWindow) (Display*, Window) = nullptr;
    int (*destroyWindow) (Display*, Window) = nullptr;
    int (*setInputFocus) (Display*, Window, int, Time) = nullptr;
    int (*getInputFocus) (Display*, Window*, int*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;

    bool load()
    {
        if (! x11.open ("libX11.so.6"))
            return false;

        const auto get = [this] (auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (x11.getFunction (name));
            return function != nullptr;
        };

        return get (openDisplay, "XOpenDisplay") && get (closeDisplay, "XCloseDisplay")
               && get (defaultRootWindow, "XDefaultRootWindow") && get (createSimpleWindow, "XCreateSimpleWindow")
               && get (mapWindow, "XMapWindow") && get (destroyWindow, "XDestroyWindow")
               && get (setInputFocus, "XSetInputFocus") && get (getInputFocus, "XGetInputFocus")
               && get (sync, "XSync");
    }
};

uitest::HostWindow::HostWindow (int width, int height) : calls (new Calls())
{
    if (! calls->load())
        return;

    auto* d = calls->openDisplay (nullptr);
    if (d == nullptr)
        return;

    display = d;
    window = calls->createSimpleWindow (d, calls->defaultRootWindow (d), 0, 0, static_cast<unsigned int> (width),
                                        static_cast<unsigned int> (height), 0, 0, 0);
    calls->mapWindow (d, window);
    calls->sync (d, False);
}

uitest::HostWindow::~HostWindow()
{
    if (display != nullptr)
    {
        auto* d = static_cast<Display*> (display);
        if (window != 0)
            calls->destroyWindow (d, window);
        calls->sync (d, False);
        calls->closeDisplay (d);
    }

    delete calls;
}

void uitest::HostWindow::takeKeyboard()
{
    auto* d = static_cast<Display*> (display);
    calls->setInputFocus (d, window, RevertToParent, CurrentTime);
    calls->sync (d, False);
}

unsigned long uitest::HostWindow::windowWithKeyboard()
{
    auto* d = static_cast<Display*> (display);
    calls->sync (d, False);
    Window focused = 0;
    int revertTo = 0;
    calls->getInputFocus (d, &focused, &revertTo);
    return focused;
}

juce::Component* uitest::findPopupMenu (bool evenHidden)
{
    std::function<juce::Component* (juce::Component&)> search = [&] (juce::Component& c) -> juce::Component*
    {
        if (! evenHidden && ! c.isVisible())
            return nullptr;
        if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
            return &c;
        for (auto* child : c.getChildren())
            if (auto* found = search (*child))
                return found;
        return nullptr;
    };

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = search (*desktop.getComponent (i)))
            return found;
    return nullptr;
}

bool uitest::showOnDesktop (juce::Component& component, int x, int y)
{
    component.setTopLeftPosition (x, y);
    component.addToDesktop (0);
    component.setVisible (true);
    return component.getPeer() != nullptr;
}
