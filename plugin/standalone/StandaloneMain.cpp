// Entry point of the Standalone application.
//
// JUCE's own entry point starts its application, which opens a window at once: on Linux without a
// display it then crashes inside the windowing code, silently. This one first checks that a
// display can be opened and otherwise says so in one line and exits with status 1; with a display
// it starts the framework's standard standalone application unchanged.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

// Defined by the framework's standalone wrapper (the application it would start itself).
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
#if JUCE_LINUX || JUCE_BSD
/** Whether an X display can be opened, asked of Xlib the way the framework loads it (at run time). */
bool canOpenDisplay()
{
    void* xlib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xlib == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (xlib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (xlib, "XCloseDisplay"));

    bool available = false;
    if (openDisplay != nullptr && closeDisplay != nullptr)
        if (void* display = openDisplay (nullptr))
        {
            available = true;
            closeDisplay (display);
        }

    ::dlclose (xlib);
    return available;
}
#endif
} // namespace

int main (int argc, char* argv[])
{
   #if JUCE_LINUX || JUCE_BSD
    if (! canOpenDisplay())
    {
        std::fprintf (stderr, "Halvane: cannot open a display (is DISPLAY set?); the standalone application needs a "
                              "graphical session. To process files without one, use halvane-render.\n");
        return 1;
    }
   #endif

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
