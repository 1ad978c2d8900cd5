#pragma once

// Whether the editor can really be seen. The framework judges a component's visibility by its own
// window alone: on Linux an editor embedded in a host's window (VST3, LV2) still counts as showing
// after the host has hidden that window, because the framework's own window stays mapped inside
// the unmapped host window and the framework takes no notice of the host window (Ardour hides a
// closed plug-in window and keeps the editor). So on Linux the X server is asked as well whether
// the editor's window is viewable: mapped, and every window it sits in mapped too.
//
// libX11 is loaded at run time, as the framework loads it, so that nothing needs it on a machine
// without a display. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace halvane
{

class NativeWindowVisibility
{
public:
    NativeWindowVisibility();
    ~NativeWindowVisibility();

    /** Whether the component is showing (Component::isShowing) and, on Linux, its window is
        viewable. Where the X server cannot be asked, the framework's answer stands. */
    bool isOnScreen (const juce::Component& component);

private:
    struct XConnection;                        // a connection of its own, opened on first use
    std::unique_ptr<XConnection> connection;

    JUCE_DECLARE_NON_COPYABLE (NativeWindowVisibility)
};

} // namespace halvane
