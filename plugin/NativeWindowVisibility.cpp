#include "plugin/NativeWindowVisibility.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <X11/Xlib.h>   // types only: the functions come from the library loaded below
#endif

namespace halvane
{

#if JUCE_LINUX || JUCE_BSD
struct NativeWindowVisibility::XConnection
{
    XConnection()
    {
        library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;

        auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (::dlsym (library, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<int (*) (Display*)> (::dlsym (library, "XCloseDisplay"));
        getWindowAttributes = reinterpret_cast<Status (*) (Display*, Window, XWindowAttributes*)> (
            ::dlsym (library, "XGetWindowAttributes"));
        if (openDisplay != nullptr && closeDisplay != nullptr && getWindowAttributes != nullptr)
            display = openDisplay (nullptr);   // the display the framework uses: $DISPLAY
    }

    ~XConnection()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (library != nullptr)
            ::dlclose (library);
    }

    /** Whether a window is viewable; true when the server cannot say. */
    bool isViewable (Window window) const
    {
        XWindowAttributes attributes {};
        return display == nullptr || getWindowAttributes (display, window, &attributes) == 0
               || attributes.map_state == IsViewable;
    }

    void* library = nullptr;
    Display* display = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Status (*getWindowAttributes) (Display*, Window, XWindowAttributes*) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XConnection)
};
#else
struct NativeWindowVisibility::XConnection
{
};
#endif

NativeWindowVisibility::NativeWindowVisibility() = default;
NativeWindowVisibility::~NativeWindowVisibility() = default;

bool NativeWindowVisibility::isOnScreen (const juce::Component& component)
{
    if (! component.isShowing())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    // Showing means the component sits in a window (a peer) of its own or of a parent.
    if (auto* peer = component.getPeer())
    {
        if (connection == nullptr)
            connection = std::make_unique<XConnection>();
        return connection->isViewable (static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())));
    }
   #endif
    return true;
}

} // namespace halvane
