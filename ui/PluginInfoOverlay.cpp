#include "ui/PluginInfoOverlay.h"

#include "ui/Palette.h"

namespace halvane::ui
{

PluginInfoOverlay::PluginInfoOverlay (const Info& infoToShow, const juce::String& libraries,
                                      std::function<void()> closeCallback, juce::Colour accentColour)
    : info (infoToShow), librariesText (libraries), onClose (std::move (closeCallback)), accent (accentColour)
{
}

void PluginInfoOverlay::paint (juce::Graphics& g)
{
    // Placeholder panel: the light fill, its border, the name and the version.
    g.fillAll (juce::Colour (0xffeeeeee));
    g.setColour (juce::Colour (0xffbdbdbd));
    g.drawRect (getLocalBounds().toFloat().reduced (0.5f), 1.0f);
    g.setColour (accent);
    g.setFont (editorFont (18.0f, true));
    g.drawText (info.name, 24, 24, std::max (getWidth() - 48, 0), 22, juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xff212121));
    g.setFont (editorFont (13.0f));
    g.drawText ("Version : " + info.version, 24, 52, std::max (getWidth() - 48, 0), 22, juce::Justification::centredLeft, false);
}

void PluginInfoOverlay::mouseUp (const juce::MouseEvent&)
{
    if (onClose)
        onClose();   // may delete this overlay: nothing after this line
}

} // namespace halvane::ui
