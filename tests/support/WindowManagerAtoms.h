#pragma once

// The window-manager atoms the framework looks up without creating them: a window manager creates
// them, but a bare virtual X server (no window manager) has none, and the framework would then
// send requests naming atom 0 (BadAtom, which ends a process whose error handler is Xlib's). The
// framework looks them up once per process, when it first opens its own connection: every window
// test creates them first, whichever test of the program runs first. The connection that made them
// stays open while the test runs: a virtual server whose last client leaves resets, atoms and all.
// (No Xlib here: its macros, KeyPress and None among them, would take names that the tests use.)

namespace halvane::test
{

class WindowManagerAtoms
{
public:
    WindowManagerAtoms();    // on the display DISPLAY names
    ~WindowManagerAtoms();
    bool isValid() const noexcept { return display != nullptr; }   // false when there is no display

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    void* display;   // Display*
};

} // namespace halvane::test
