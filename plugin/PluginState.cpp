#include "plugin/PluginProcessor.h"

#include "plugin/FactoryPresets.h"

// The processor's persistence: the saved state, the factory presets and the user preset files.
// Message thread (or the host's state thread); never the audio thread.

void HalvaneProcessor::loadFactoryPreset (int index)
{
    if (index < 0 || index >= halvane::kNumFactoryPresets)
        return;

    const auto& preset = halvane::kFactoryPresets[static_cast<size_t> (index)];
    currentProgram.store (index, std::memory_order_relaxed);
    setPresetName (juce::String::fromUTF8 (preset.name));

    if (preset.values == nullptr || preset.numValues == 0)
    {
        for (auto* parameter : getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        return;
    }

    for (int i = 0; i < preset.numValues; ++i)
    {
        const auto& pv = preset.values[i];
        if (auto* parameter = apvts.getParameter (pv.paramId))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (pv.value));
    }
}

void HalvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;
    const auto name = getPresetName();
    if (name.isNotEmpty())
        xml->setAttribute ("presetName", name);
    xml->setAttribute ("programIndex", getCurrentProgram());
    copyXmlToBinary (*xml, destData);
}

void HalvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    std::unique_ptr<juce::XmlElement> xml (getXmlFromBinary (data, sizeInBytes));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;
    setPresetName (xml->getStringAttribute ("presetName"));
    currentProgram.store (xml->getIntAttribute ("programIndex", 0), std::memory_order_relaxed);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::File HalvaneProcessor::getUserPresetsDir() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Halvane Presets");
}

juce::StringArray HalvaneProcessor::getUserPresetNames() const { return {}; }
juce::String HalvaneProcessor::loadUserPreset (int) { return {}; }
void HalvaneProcessor::saveUserPreset (const juce::String&) {}

bool HalvaneProcessor::loadPresetFile (const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> xml (juce::XmlDocument::parse (file));
    if (xml == nullptr)
        return false;
    apvts.replaceState (juce::ValueTree::fromXml (*xml));
    return true;
}
