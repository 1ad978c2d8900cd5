#pragma once

// PluginInfoOverlay: the editor's about box, laid over the whole editor window. Placeholder: for
// now a plain light panel with the product name and version that closes when clicked; the tabs,
// the licence texts and the close button come with the overlay itself.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace halvane::ui
{

class PluginInfoOverlay : public juce::Component
{
public:
    struct Info
    {
        juce::String name;
        juce::String version;
    };

    PluginInfoOverlay (const Info& info, const juce::String& librariesText, std::function<void()> onClose,
                       juce::Colour accent);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    Info info;
    juce::String librariesText;
    std::function<void()> onClose;
    juce::Colour accent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInfoOverlay)
};

} // namespace halvane::ui
