#pragma once

// Loads the built LV2 or VST3 plug-in with JUCE's plug-in hosting, in this process, as a host
// would. The including target defines HALVANE_VST3_BINARY_DIR (the folder of the VST3 shared
// object) and HALVANE_LV2_BUNDLE (the LV2 bundle folder) and enables JUCE_PLUGINHOST_VST3/LV2.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace halvane::test
{

struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginFormat> format;     // outlives the instance it created
    std::unique_ptr<juce::AudioPluginInstance> instance;

    LoadedPlugin() = default;
    LoadedPlugin (LoadedPlugin&&) = default;

    /** The old instance goes before the format that made it. */
    LoadedPlugin& operator= (LoadedPlugin&& other) noexcept
    {
        instance.reset();
        format = std::move (other.format);
        instance = std::move (other.instance);
        return *this;
    }
};

inline LoadedPlugin loadVst3 (double sampleRate = 48000.0, int blockSize = 512)
{
    LoadedPlugin loaded;
    loaded.format = std::make_unique<juce::VST3PluginFormat>();
    // The bundle is two levels above the folder that holds the shared object.
    const auto bundle = juce::File (HALVANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
    juce::OwnedArray<juce::PluginDescription> found;
    loaded.format->findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        return loaded;
    juce::String error;
    loaded.instance = loaded.format->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    return loaded;
}

inline LoadedPlugin loadLv2 (double sampleRate = 48000.0, int blockSize = 512)
{
    LoadedPlugin loaded;
    const auto bundle = juce::File (HALVANE_LV2_BUNDLE);
    loaded.format = std::make_unique<juce::LV2PluginFormat>();
    // The instance must come from the format object whose search found the plug-in.
    const auto identifiers = loaded.format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    for (const auto& identifier : identifiers)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        loaded.format->findAllTypesForFile (found, identifier);
        for (auto* description : found)
            if (description->name == "Halvane")
            {
                juce::String error;
                loaded.instance = loaded.format->createInstanceFromDescription (*description, sampleRate, blockSize, error);
                return loaded;
            }
    }
    return loaded;
}

/** "VST3" or "LV2". */
inline LoadedPlugin loadPlugin (const juce::String& formatName, double sampleRate = 48000.0, int blockSize = 512)
{
    return formatName == "VST3" ? loadVst3 (sampleRate, blockSize) : loadLv2 (sampleRate, blockSize);
}

/** The hosted parameters by name (wrappers may add their own, such as bypass or program). */
inline std::map<juce::String, juce::AudioProcessorParameter*> parametersByName (juce::AudioPluginInstance& instance)
{
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    for (auto* parameter : instance.getParameters())
        byName[parameter->getName (100)] = parameter;
    return byName;
}

} // namespace halvane::test
