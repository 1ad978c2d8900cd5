#pragma once

// The plug-in window. Until the hardware panel is built it shows JUCE's generic parameter editor.

#include <juce_audio_processors/juce_audio_processors.h>

class HalvaneProcessor;

class HalvaneEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit HalvaneEditor (HalvaneProcessor& owner);
    ~HalvaneEditor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvaneEditor)
};
