#pragma once

// Small helpers shared by the plug-in tests: preparing a processor like a host does, setting
// parameters by id in their own unit, and running blocks.

#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace halvane::test
{

inline void setLayout (HalvaneProcessor& p, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p.setBusesLayout (layout);
}

inline void prepare (HalvaneProcessor& p, double rate, int blockSize, int channels = 2)
{
    setLayout (p, channels);
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);
}

/** Sets a parameter to a plain value (its own unit, choice index or 0/1) as a host would. */
inline void setPlain (HalvaneProcessor& p, params::Index index, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (params::id (index));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

inline float getPlain (const HalvaneProcessor& p, params::Index index)
{
    return p.getPlainValue (index);
}

inline float getPlain (const HalvaneProcessor& p, const char* id)
{
    return p.getPlainValue (static_cast<params::Index> (params::indexOf (id)));
}

inline void process (HalvaneProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

/** Index of the largest magnitude in a channel. */
inline int peakIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;
    for (int n = 1; n < buffer.getNumSamples(); ++n)
        if (std::abs (buffer.getSample (channel, n)) > std::abs (buffer.getSample (channel, best)))
            best = n;
    return best;
}

} // namespace halvane::test
