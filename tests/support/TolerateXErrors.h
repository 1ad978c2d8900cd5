#pragma once

// JUCE installs its X error handlers only in a JUCEApplication, so in a host program (and in the
// plug-ins' own copies of JUCE) Xlib's default handler would exit on the first error. A DAW sets
// its own handler; so do our host programs: errors are counted and ignored, as JUCE's own handler
// does. (A virtual display without a window manager lacks atoms JUCE asks for: BadAtom errors.)
// Call once the framework has connected to the display (juce::Desktop::getInstance()).

#include <dlfcn.h>

namespace halvane::test
{

inline int& xErrorCount()
{
    static int count = 0;
    return count;
}

inline void tolerateXErrors()
{
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr)
        return;   // no display was opened
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        set ([] (void*, void*) { ++xErrorCount(); return 0; });
}

} // namespace halvane::test
