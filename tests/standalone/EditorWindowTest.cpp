// The editor in real windows of a (virtual) X server: its timer runs while the editor can be seen
// and stops while it cannot, whether the editor itself, a window it sits in, or a host's window it
// is embedded in (as a VST3 or LV2 host embeds it) is hidden, and starts again when it shows.
//
// Everything runs in the message thread's real dispatch loop, driven by a script of steps (the
// loop can be run once per process, so this is one test).

#include "../plugin/EditorTestSupport.h"
#include "ScriptedDispatch.h"
#include "tests/support/WindowManagerAtoms.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

using halvane::test::ScopedDebugLogFile;
using halvane::test::TempFolder;
using halvane::test::Script;

namespace
{
/** A top-level X window of another client, as a host's plug-in window is. */
class HostWindow
{
public:
    HostWindow() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 50, 50, 1440, 800, 0, 0, 0);
        XFlush (display);
    }
    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool isValid() const { return display != nullptr; }
    void* handle() const { return reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (window)); }
    void show() const { XMapWindow (display, window); XFlush (display); }
    void hide() const { XUnmapWindow (display, window); XFlush (display); }

private:
    Display* display;
    Window window = 0;
};
} // namespace

TEST (EditorWindow, TimerRunsWhileTheEditorCanBeSeenAndStopsWhileItCannot)
{
    TempFolder temp;
    ASSERT_TRUE (temp.isValid());
    const ScopedDebugLogFile redirect (temp / "vu_log.txt");
    const halvane::test::WindowManagerAtoms atoms;
    HostWindow host;
    ASSERT_TRUE (host.isValid()) << "no X display: run under tests/support/run-with-xvfb.sh";

    HalvaneProcessor processor;
    auto editor = halvane::test::openEditor (processor);
    juce::Component window;   // a window the editor sits in, as the Standalone's
    window.setSize (1440, 800);

    const auto running = [&] { return editor->isTimerRunning(); };
    const auto stopped = [&] { return ! editor->isTimerRunning(); };
    Script script;

    // The editor as a window of its own, shown and hidden.
    script.add ("a window of its own: running", [&] { editor->addToDesktop (0); editor->setVisible (true); }, running);
    script.add ("hidden: stopped", [&] { editor->setVisible (false); }, stopped);
    script.add ("shown again: running", [&] { editor->setVisible (true); }, running);

    // Inside a window that is hidden and shown.
    script.add ("in a window: running", [&]
    {
        editor->removeFromDesktop();
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);
    }, running);
    script.add ("its window hidden: stopped", [&] { window.setVisible (false); }, stopped);
    script.add ("its window shown: running", [&] { window.setVisible (true); }, running);
    script.add ("taken out of the window: stopped", [&] { window.removeChildComponent (editor.get()); }, stopped);

    // Embedded in another program's window that the program unmaps and maps again (the framework
    // itself goes on calling the editor showing: only the X server knows).
    script.add ("embedded in a host's window: running", [&]
    {
        window.removeFromDesktop();
        editor->addToDesktop (0, host.handle());
        editor->setVisible (true);
        host.show();
    }, running);
    script.add ("the host's window unmapped: stopped", [&] { host.hide(); }, stopped);
    script.add ("the host's window mapped again: running", [&] { host.show(); }, running);
    script.add ("done", [&] { editor->removeFromDesktop(); });

    script.run();
}
