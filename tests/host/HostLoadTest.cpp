// Loads the built LV2 and VST3 plug-ins with JUCE's plug-in hosting, in this process, and checks
// what a host sees: the name, the fifty parameters with their defaults, the forty programs, stereo
// processing of real blocks, the reported latency, and a saved state restored in a fresh instance.

#include "plugin/KnobLaws.h"
#include "plugin/ParameterTable.h"
#include "tests/support/PluginLoading.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>

namespace
{
using halvane::test::LoadedPlugin;
using halvane::test::loadLv2;
using halvane::test::loadVst3;
using halvane::test::parametersByName;

/** The default as the host's normalised value. LV2 describes ranges without skew, in the panel's
    units, so an LV2 host sees every float linearly over its port's range; VST3 carries the
    plug-in's own normalisation. */
float normalisedDefault (const halvane::params::ParameterInfo& info, bool lv2)
{
    if (info.kind == halvane::params::Kind::floating && ! lv2)
    {
        const juce::NormalisableRange<float> range (info.minimum, info.maximum, info.interval, info.skew);
        return range.convertTo0to1 (info.defaultValue);
    }
    if (info.kind == halvane::params::Kind::floating)
    {
        const auto range = halvane::knoblaw::hostRange (static_cast<halvane::params::Index> (&info - halvane::params::kParameters.data()));
        return static_cast<float> ((range.defaultValue - range.minimum) / (range.maximum - range.minimum));
    }
    return (info.defaultValue - info.minimum) / (info.maximum - info.minimum);
}

class HostLoad : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        loaded = juce::String (GetParam()) == "VST3" ? loadVst3() : loadLv2();
        ASSERT_NE (loaded.instance, nullptr) << GetParam() << " plug-in did not load";
    }

    void TearDown() override
    {
        loaded.instance.reset();
        loaded.format.reset();
    }

    LoadedPlugin loaded;
};
} // namespace

TEST_P (HostLoad, ShowsNameParametersAndPrograms)
{
    auto& plugin = *loaded.instance;
    EXPECT_EQ (plugin.getName(), "Halvane");

    const auto byName = parametersByName (plugin);
    int found = 0;
    for (const auto& info : halvane::params::kParameters)
    {
        SCOPED_TRACE (info.id);
        const auto it = byName.find (info.name);
        ASSERT_NE (it, byName.end());
        ++found;
        EXPECT_NEAR (it->second->getValue(), normalisedDefault (info, juce::String (GetParam()) == "LV2"), 1e-4f);
    }
    EXPECT_EQ (found, 50);
    // Anything beyond the fifty is the wrapper's own (bypass, program change).
    EXPECT_LE (plugin.getParameters().size(), 52);

    // VST3 keeps the program order; LV2 presets form an unordered set that hosts sort themselves.
    ASSERT_EQ (plugin.getNumPrograms(), 40);
    juce::StringArray names;
    for (int i = 0; i < 40; ++i)
        names.add (plugin.getProgramName (i));
    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_EQ (names[0], "Init / Flat");
        EXPECT_EQ (names[12], "Electric Crunch");
        EXPECT_EQ (names[39], "Streaming Ready");
    }
    for (const char* name : { "Init / Flat", "Vocal Clean", "Electric Crunch", "Breathy & Airy", "Streaming Ready" })
        EXPECT_TRUE (names.contains (name)) << name;
}

TEST_P (HostLoad, ParametersShowThePanelsTexts)
{
    // What a host's own views show: the knobs' values in the panel's units, not 0..1. VST3 hosts
    // ask the plug-in for the texts; JUCE's LV2 host shows the port's number in its unit.
    const auto byName = parametersByName (*loaded.instance);
    const bool vst3 = juce::String (GetParam()) == "VST3";
    const struct { const char* name; const char* vst3Text; float lv2Value; } cases[] = {
        { "Comp Threshold", "0.0 dB", 0.0f },                     // -40 + 40 v at v = 1
        { "Comp Attack", "7.3 ms", 0.1f + 79.9f * 0.09f },        // 0.1 + 79.9 v^2 at v = 0.3
        { "Comp Ratio", "5.9:1", 1.5f + 48.5f * 0.09f },          // 1.5 + 48.5 v^2 at v = 0.3
        { "Lim Release", "12 ms", 10.0f * std::pow (50.0f, 0.05f) },
        { "Output Trim", "+2.00 dB", 2.0f },
    };
    for (const auto& c : cases)
    {
        const auto it = byName.find (c.name);
        ASSERT_NE (it, byName.end()) << c.name;
        auto* parameter = it->second;
        if (vst3)
            EXPECT_EQ (parameter->getCurrentValueAsText(), c.vst3Text) << c.name;
        else
            EXPECT_NEAR (parameter->getCurrentValueAsText().getFloatValue(), c.lv2Value, 0.01f) << c.name;
    }

    // A host that sets a value from text (VST3) reads the panel's text.
    if (vst3)
    {
        auto* threshold = byName.at ("Comp Threshold");
        EXPECT_NEAR (threshold->getValueForText ("-20.0 dB"), 0.5f, 1e-6f);
        auto* ratio = byName.at ("Comp Ratio");
        EXPECT_NEAR (ratio->getValueForText ("4.0:1"), std::sqrt (2.5f / 48.5f), 1e-3f);
    }
}

TEST_P (HostLoad, ProcessesStereoBlocksAndReportsLatency)
{
    auto& plugin = *loaded.instance;
    plugin.enableAllBuses();
    plugin.setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                buffer.setSample (c, n, 0.5f * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 440.0 * (block * 512 + n) / 48000.0)));
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, n)));
                energy += buffer.getSample (c, n) * buffer.getSample (c, n);
            }
    }
    EXPECT_GT (energy, 100.0);   // the strip passes the signal on both channels
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (plugin.getLatencySamples(), 123);   // "x2" by default
    plugin.releaseResources();
}

TEST_P (HostLoad, AutomatedOversamplingReachesTheHostAsLatency)
{
    // The host automates "Oversample" while audio runs: the plug-in switches inside its block and
    // announces the new latency from the message thread, which the host then reports.
    auto& plugin = *loaded.instance;
    plugin.enableAllBuses();
    plugin.setPlayConfigDetails (2, 2, 48000.0, 256);
    plugin.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    plugin.processBlock (buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    ASSERT_EQ (plugin.getLatencySamples(), 123);

    for (const auto& [choice, latency] : { std::pair { 1.0f, 184 }, std::pair { 0.0f, 0 }, std::pair { 0.5f, 123 } })
    {
        parametersByName (plugin)["Oversample"]->setValueNotifyingHost (choice);
        for (int block = 0; block < 3; ++block)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        // LV2 publishes the latency through an output port that the next block writes.
        buffer.clear();
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (plugin.getLatencySamples(), latency) << "choice " << choice;
    }
    plugin.releaseResources();
}

TEST_P (HostLoad, StateSavedByTheHostRestoresInAFreshInstance)
{
    auto& plugin = *loaded.instance;
    juce::MemoryBlock defaults;
    plugin.getStateInformation (defaults);

    // JUCE's LV2 host makes a new instance of the plug-in when it prepares it (from its saved
    // state): the changes go in after that. LV2 carries them to the plug-in with the next block.
    plugin.enableAllBuses();
    plugin.setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin.prepareToPlay (48000.0, 512);
    auto byName = parametersByName (plugin);
    byName["Input Trim"]->setValueNotifyingHost (0.75f);
    byName["Comp Type"]->setValueNotifyingHost (1.0f);
    byName["Temperature"]->setValueNotifyingHost (0.5f);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    EXPECT_NE (state, defaults);

    auto fresh = juce::String (GetParam()) == "VST3" ? loadVst3() : loadLv2();
    ASSERT_NE (fresh.instance, nullptr);
    fresh.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // The plug-in inside the fresh instance holds the saved settings: it saves the same state again.
    juce::MemoryBlock again;
    fresh.instance->getStateInformation (again);
    EXPECT_EQ (again, state);

    // The host's parameter objects hold the values too (VST3 mirrors them, LV2 restores its ports).
    auto restored = parametersByName (*fresh.instance);
    for (const auto& info : halvane::params::kParameters)
        EXPECT_NEAR (restored[info.name]->getValue(), byName[info.name]->getValue(), 1e-4f) << info.id;
    fresh.instance.reset();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostLoad, ::testing::Values ("VST3", "LV2"));

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
