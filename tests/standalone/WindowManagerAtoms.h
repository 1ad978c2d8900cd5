#pragma once

// The window-manager atoms the framework looks up without creating them: a window manager creates
// them, but a bare virtual X server (no window manager) has none, and the framework would then
// send requests naming atom 0 (BadAtom, which ends a process whose error handler is Xlib's). The
// framework looks them up once per process, when it first opens its own connection: every window
// test creates them first, whichever test of the program runs first.

#include <X11/Xlib.h>

namespace halvane::test
{

inline void createWindowManagerAtoms (Display* display)
{
    for (const auto* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                              "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, atom, False);
    XSync (display, False);
}

} // namespace halvane::test
