// The LV2 UI: the plug-in's own editor embedded in the host's X11 window.
//
// It reaches the plug-in instance in the same process (instance access) and shows its editor in a
// window of ours, a child of the host's window. JUCE's messages (the editor's timer, X events,
// asynchronous updates) are dispatched from the host's idle callback on the host's UI thread: no
// thread of our own, no polling. Parameter changes made in the editor go to the host as
// control-port writes in the panel's units, bracketed by touch gestures; port values from the host
// come back as parameter changes.
//
// Size. The editor's own size (the zoom the user chose, or its corner dragged) is the size the UI
// asks for: the host is told through ui:resize and the window's size hints (smallest and largest
// zoom, the chosen size as the base), and the host's top-level window is asked to take the size
// with the host's own parts around it, because hosts that embed through GTK (jalv, Ardour) never
// shrink or grow their window for a plug-in on their own. A size the host imposes (a window
// restored at its old size, the user dragging its corner) shows the editor as large as fits, never
// larger than the chosen size, centred.

#include "plugin/lv2/Lv2Dispatch.h"   // first: see there

#include "plugin/Sections.h"
#include "plugin/lv2/Lv2MessageLoop.h"
#include "plugin/lv2/Lv2Plugin.h"
#include "ui/Palette.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halvane::lv2
{
namespace
{

/** At most this many messages per idle call, so that a flood cannot stall the host's UI. */
constexpr int kMaxMessagesPerIdle = 512;

//==============================================================================
// The host's windows, through Xlib on JUCE's own connection to the display.

/** The host's top-level window around ours: the nearest ancestor that the window manager manages
    (it carries WM_STATE), or the outermost one below the root when no window manager runs. */
::Window hostTopLevel (::Display* display, ::Window window)
{
    const auto wmState = XInternAtom (display, "WM_STATE", False);
    ::Window outermost = 0;
    for (::Window current = window; current != 0;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, current, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        if (current != window)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            const auto found = XGetWindowProperty (display, current, wmState, 0, 0, False, AnyPropertyType,
                                                   &type, &format, &items, &remaining, &data);
            if (data != nullptr)
                XFree (data);
            if (found == Success && type != None)
                return current;
            outermost = current;
        }
        current = parent == root ? 0 : parent;
    }
    return outermost;
}

juce::Point<int> sizeOf (::Display* display, ::Window window)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (window == 0 || XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return {};
    return { static_cast<int> (width), static_cast<int> (height) };
}

//==============================================================================
/** Our window in the host's: the editor inside it, centred. Tells its owner when the host sizes it. */
class HostWindow : public juce::Component
{
public:
    std::function<void()> onResized;

    void paint (juce::Graphics& g) override { g.fillAll (halvane::ui::kBgColour); }
    void resized() override
    {
        if (onResized != nullptr)
            onResized();
    }
};

class UiInstance : private juce::AudioProcessorParameter::Listener,
                   private juce::ComponentListener
{
public:
    UiInstance (PluginInstance& pluginInstance, LV2UI_Write_Function writeFunction, LV2UI_Controller controllerHandle,
                void* parentWindow, const LV2UI_Resize* hostResizeFeature, const LV2UI_Touch* touchFeature)
        : plugin (pluginInstance), write (writeFunction), controller (controllerHandle),
          hostResize (hostResizeFeature), touch (touchFeature), hostParent (reinterpret_cast<::Window> (parentWindow))
    {
        messages::uiOpened();

        // Values the host set since the last block reach the parameter state before the editor
        // reads them.
        plugin.syncParametersFromPorts();

        auto& processor = plugin.getProcessor();
        editor.reset (processor.createEditorIfNeeded());
        jassert (editor != nullptr);

        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);

        chosenSize = { editor->getWidth(), editor->getHeight() };
        window.setOpaque (true);
        window.addAndMakeVisible (*editor);
        setWindowSize (chosenSize);
        window.onResized = [this] { if (! settingWindowSize) showAtHostSize(); };
        window.addToDesktop (0, parentWindow);
        window.setVisible (true);
        editor->addComponentListener (this);
        publishSize();
    }

    ~UiInstance() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        window.onResized = nullptr;
        editor->removeComponentListener (this);
        for (auto* parameter : plugin.getProcessor().getParameters())
            parameter->removeListener (this);
        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();

        messages::uiClosed();
    }

    LV2UI_Widget getWidget() const { return reinterpret_cast<LV2UI_Widget> (window.getWindowHandle()); }

    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
    {
        const int index = parameterOfPort (port);
        if (index < 0 || format != 0 || size != sizeof (float) || buffer == nullptr)
            return;

        // Echoes of the editor's own writes are not applied: the parameter already has the newest.
        if (plugin.getUiWrites().isHeld (index))
            return;

        float value = 0.0f;
        std::memcpy (&value, buffer, sizeof (value));
        if (! std::isfinite (value))
            return;

        auto* parameter = rangedParameter (index);
        const float normalised = parameter->convertTo0to1 (plainOfPortValue (index, value));
        if (normalised != parameter->getValue())
        {
            const HostChangeScope fromHost;
            parameter->setValueNotifyingHost (normalised);
        }
    }

    int idle()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        plugin.syncParametersFromPorts();

        for (int i = 0; i < kMaxMessagesPerIdle; ++i)
            if (! dispatchOneMessage (true))
                break;

        if (hintChecksLeft > 0)
        {
            --hintChecksLeft;
            keepSizeHints();
        }
        return 0;
    }

    /** The host resized our window (ui:resize called by the host). */
    int hostResized (int width, int height)
    {
        if (width <= 0 || height <= 0)
            return 1;
        window.setSize (width, height);   // laid out by showAtHostSize
        return 0;
    }

private:
    juce::RangedAudioParameter* rangedParameter (int index) const
    {
        return plugin.getProcessor().getValueTreeState().getParameter (params::kParameters[static_cast<size_t> (index)].id);
    }

    static bool isEditorChange() noexcept
    {
        // The editor works on the message thread; changes arriving from the host (ports, a
        // restored state, the audio thread's stores) are not sent back.
        return juce::MessageManager::existsAndIsCurrentThread() && ! HostChangeScope::isActive();
    }

    void parameterValueChanged (int index, float) override
    {
        if (index < 0 || index >= params::count || ! isEditorChange())
            return;

        auto* parameter = rangedParameter (index);
        const float value = portValue (index, parameter->convertFrom0to1 (parameter->getValue()));
        plugin.getUiWrites().noteWrite (index);
        write (controller, parameterPort (index), sizeof (float), 0, &value);
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (index < 0 || index >= params::count || ! isEditorChange())
            return;

        plugin.getUiWrites().setGesture (index, starting);
        if (touch != nullptr)
            touch->touch (touch->handle, parameterPort (index), starting);
    }

    //==========================================================================
    /** The editor changed its own size (a zoom, its corner): that is the size to ask for. */
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (! wasResized || layingOut)
            return;
        chosenSize = { editor->getWidth(), editor->getHeight() };
        setWindowSize (chosenSize);
        publishSize();
        fitHostWindow();
    }

    /** The host gave our window a size: the editor as large as fits, up to the chosen size. */
    void showAtHostSize()
    {
        hintChecksLeft = kHintChecks;
        const auto area = window.getLocalBounds();
        const auto fit = std::min ({ 1.0, static_cast<double> (area.getWidth()) / chosenSize.x,
                                     static_cast<double> (area.getHeight()) / chosenSize.y });
        const auto width = std::max (editor::kMinWidth, static_cast<int> (std::floor (chosenSize.x * fit)));
        const auto height = std::max (editor::kMinHeight, static_cast<int> (std::floor (chosenSize.y * fit)));
        {
            const juce::ScopedValueSetter<bool> hostSize (layingOut, true);
            editor->setBounds (juce::Rectangle<int> (width, height).withCentre (area.getCentre()));
        }
        if (area.getWidth() > chosenSize.x || area.getHeight() > chosenSize.y)
            fitHostWindow();
    }

    void setWindowSize (juce::Point<int> size)
    {
        hintChecksLeft = kHintChecks;
        const juce::ScopedValueSetter<bool> ours (settingWindowSize, true);
        window.setSize (size.x, size.y);
        const juce::ScopedValueSetter<bool> hostSize (layingOut, true);
        editor->setTopLeftPosition (0, 0);
    }

    /** Tells the host the size we want: ui:resize, and size hints that allow every zoom. */
    void publishSize()
    {
        keepSizeHints();
        if (hostResize != nullptr)
            hostResize->ui_resize (hostResize->handle, chosenSize.x, chosenSize.y);
    }

    /** Our window's size hints: the smallest and largest zoom, and the chosen size as the size the
        window is meant to have (hosts that embed through GTK read them as the smallest and natural
        size). The framework writes hints of its own whenever it moves or resizes the window or
        first paints it (the window's current size), which would pin the host's window to it: for a
        few idle calls after each change ours are checked and written again. */
    void keepSizeHints()
    {
        auto* peer = window.getPeer();
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        if (peer == nullptr || display == nullptr)
            return;

        const auto ours = reinterpret_cast<::Window> (peer->getNativeHandle());
        XSizeHints wanted {};
        wanted.flags = PMinSize | PMaxSize | PBaseSize;
        wanted.min_width = editor::kMinWidth;
        wanted.min_height = editor::kMinHeight;
        wanted.max_width = editor::kDesignWidth;
        wanted.max_height = editor::kDesignHeight;
        wanted.base_width = chosenSize.x;
        wanted.base_height = chosenSize.y;

        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSizeHints current {};
        long supplied = 0;
        const bool same = XGetWMNormalHints (display, ours, &current, &supplied) != 0
                       && current.flags == wanted.flags
                       && current.min_width == wanted.min_width && current.min_height == wanted.min_height
                       && current.max_width == wanted.max_width && current.max_height == wanted.max_height
                       && current.base_width == wanted.base_width && current.base_height == wanted.base_height;
        if (! same)
        {
            XSetWMNormalHints (display, ours, &wanted);
            XFlush (display);
        }
    }

    /** Asks the host's top-level window to change by as much as the room it gives us differs from
        the chosen size, so that it takes the editor's size with its own parts around it. */
    void fitHostWindow()
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        if (display == nullptr || hostParent == 0)
            return;

        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        const auto room = sizeOf (display, hostParent);
        const auto topLevel = hostTopLevel (display, hostParent);
        const auto topSize = sizeOf (display, topLevel);
        if (room.x <= 0 || topSize.x <= 0 || room == chosenSize)
            return;

        const juce::Point<int> target { std::max (1, topSize.x + chosenSize.x - room.x), std::max (1, topSize.y + chosenSize.y - room.y) };
        // Asked once per size: a host whose window cannot take it keeps its own.
        if (target == lastTopLevelRequest && topSize == lastTopLevelSize)
            return;
        lastTopLevelRequest = target;
        lastTopLevelSize = topSize;
        XResizeWindow (display, topLevel, static_cast<unsigned int> (target.x), static_cast<unsigned int> (target.y));
        XFlush (display);
    }

    juce::ScopedJuceInitialiser_GUI juceLibrary;
    PluginInstance& plugin;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;   // may be null: the host takes the size it finds
    const LV2UI_Touch* touch;         // may be null
    ::Window hostParent;              // the window the host gave us to live in
    HostWindow window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Point<int> chosenSize;                  // the editor's own size: what we ask the host for
    bool settingWindowSize = false;               // our window is being sized by us, not the host
    bool layingOut = false;                       // the editor is being placed by us, not resizing itself
    juce::Point<int> lastTopLevelRequest, lastTopLevelSize;
    static constexpr int kHintChecks = 15;        // idle calls (about half a second) after a size change
    int hintChecksLeft = kHintChecks;             // the first paint writes the framework's hints too

    JUCE_DECLARE_NON_COPYABLE (UiInstance)
};

UiInstance& uiOf (LV2UI_Handle handle) { return *static_cast<UiInstance*> (handle); }

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* plugin = static_cast<PluginInstance*> (const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI)));
    void* parent = const_cast<void*> (findFeature (features, LV2_UI__parent));
    if (plugin == nullptr || parent == nullptr || write == nullptr || widget == nullptr
        || pluginUri == nullptr || std::strcmp (pluginUri, kPluginUri) != 0)
        return nullptr;

    auto* ui = new UiInstance (*plugin, write, controller, parent,
                               static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize)),
                               static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch)));
    *widget = ui->getWidget();
    return ui;
}

void cleanupUi (LV2UI_Handle handle) { delete static_cast<UiInstance*> (handle); }

void portEvent (LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    uiOf (handle).portEvent (port, size, format, buffer);
}

int idle (LV2UI_Handle handle) { return uiOf (handle).idle(); }
int hostResized (LV2UI_Feature_Handle handle, int width, int height) { return uiOf (handle).hostResized (width, height); }

const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    static const LV2UI_Resize resizeInterface { nullptr, hostResized };
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    return nullptr;
}

const LV2UI_Descriptor uiDescriptor { kUiUri, instantiateUi, cleanupUi, portEvent, uiExtensionData };

} // namespace
} // namespace halvane::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    return index == 0 ? &halvane::lv2::uiDescriptor : nullptr;
}
