#include "ui/NeedleVuMeter.h"

#include "ui/Palette.h"

namespace halvane::ui
{

NeedleVuMeter::NeedleVuMeter()
{
    setOpaque (true);
}

void NeedleVuMeter::setLabel (const juce::String& newLabel)
{
    label = newLabel;
    repaint();
}

void NeedleVuMeter::paint (juce::Graphics& g)
{
    // Placeholder face: the meter's body and its name.
    const auto faceHeight = static_cast<float> (getHeight() - 16);
    g.fillAll (juce::Colour (0xff1a1e26));
    g.setColour (juce::Colour (0xff2a3040));
    g.drawRoundedRectangle (0.5f, 0.5f, static_cast<float> (getWidth()) - 1.0f, faceHeight - 1.0f, 5.0f, 1.0f);
    g.setColour (kTextColour);
    g.setFont (editorFont (10.0f, true));
    g.drawText (label, juce::Rectangle<float> (0.0f, faceHeight + 1.0f, static_cast<float> (getWidth()), 16.0f),
                juce::Justification::centred, false);
}

} // namespace halvane::ui
