/*
 * Creates the listed window-manager atoms on a connection of its own, which stays open until
 * destruction so the server keeps them.
 */
#include "tests/support/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace halvane::test
{

WindowManagerAtoms::WindowManagerAtoms() : display (XOpenDisplay (nullptr))
{
    auto* x = static_cast<Display*> (display);
    // Without a display the object stays invalid and the destructor closes nothing.
    if (x == nullptr)
        return;
    for (const auto* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                              "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (x, atom, False);
    XSync (x, False);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

} // namespace halvane::test
