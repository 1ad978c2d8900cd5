#include "plugin/PluginEditor.h"

#include "plugin/PluginProcessor.h"

HalvaneEditor::HalvaneEditor (HalvaneProcessor& owner)
    : juce::GenericAudioProcessorEditor (owner)
{
    setSize (520, 640);
}

HalvaneEditor::~HalvaneEditor() = default;
