// The LV2 UI: the plug-in's own editor embedded in the host's X11 window.
//
// It reaches the plug-in instance in the same process (instance access) and shows its editor as a
// child of the host's window. JUCE's messages (the editor's timer, X events, asynchronous updates)
// are dispatched from the host's idle callback on the host's UI thread: no thread of our own, no
// polling. Parameter changes made in the editor go to the host as control-port writes, bracketed
// by touch gestures; port values from the host come back as parameter changes. Size requests go
// both ways through ui:resize.

#include "plugin/lv2/Lv2Dispatch.h"   // first: see there

#include "plugin/lv2/Lv2MessageLoop.h"
#include "plugin/lv2/Lv2Plugin.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>

namespace halvane::lv2
{
namespace
{

/** At most this many messages per idle call, so that a flood cannot stall the host's UI. */
constexpr int kMaxMessagesPerIdle = 512;

/** How long after asking the host for a size the host's own size for the window is not taken.
    Some hosts (Ardour) do not shrink their window when asked and then tell the UI the window's
    old size: the editor keeps the size it asked for (the host's window can then be made that
    small), instead of jumping back. */
constexpr juce::uint32 kSizeRequestHoldMs = 1000;

class UiInstance : private juce::AudioProcessorParameter::Listener,
                   private juce::ComponentListener
{
public:
    UiInstance (PluginInstance& pluginInstance, LV2UI_Write_Function writeFunction, LV2UI_Controller controllerHandle,
                void* parentWindow, const LV2UI_Resize* hostResizeFeature, const LV2UI_Touch* touchFeature)
        : plugin (pluginInstance), write (writeFunction), controller (controllerHandle),
          hostResize (hostResizeFeature), touch (touchFeature)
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

        editor->setOpaque (true);
        editor->setVisible (true);
        editor->addToDesktop (0, parentWindow);
        editor->addComponentListener (this);
        requestHostSize();
    }

    ~UiInstance() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        editor->removeComponentListener (this);
        for (auto* parameter : plugin.getProcessor().getParameters())
            parameter->removeListener (this);
        editor.reset();

        messages::uiClosed();
    }

    LV2UI_Widget getWidget() const { return reinterpret_cast<LV2UI_Widget> (editor->getWindowHandle()); }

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
        const float normalised = parameter->convertTo0to1 (value);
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
        return 0;
    }

    /** The host resized our window. */
    int hostResized (int width, int height)
    {
        if (width <= 0 || height <= 0)
            return 1;
        if ((width != requestedSize.x || height != requestedSize.y)
            && juce::Time::getMillisecondCounter() - requestTimeMs < kSizeRequestHoldMs)
            return 0;
        const juce::ScopedValueSetter<bool> fromHost (applyingHostSize, true);
        editor->setSize (width, height);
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
        const float plain = parameter->convertFrom0to1 (parameter->getValue());
        plugin.getUiWrites().noteWrite (index);
        write (controller, parameterPort (index), sizeof (float), 0, &plain);
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (index < 0 || index >= params::count || ! isEditorChange())
            return;

        plugin.getUiWrites().setGesture (index, starting);
        if (touch != nullptr)
            touch->touch (touch->handle, parameterPort (index), starting);
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && ! applyingHostSize)
            requestHostSize();
    }

    void requestHostSize()
    {
        if (hostResize == nullptr)
            return;
        requestedSize = { editor->getWidth(), editor->getHeight() };
        requestTimeMs = juce::Time::getMillisecondCounter();
        hostResize->ui_resize (hostResize->handle, requestedSize.x, requestedSize.y);
    }

    juce::ScopedJuceInitialiser_GUI juceLibrary;
    PluginInstance& plugin;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;   // may be null: the host takes the size it finds
    const LV2UI_Touch* touch;         // may be null
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool applyingHostSize = false;
    juce::Point<int> requestedSize;     // the size last asked of the host, and when
    juce::uint32 requestTimeMs = 0;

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
