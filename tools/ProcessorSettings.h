#pragma once

// Settings that the command-line tools apply to a processor before they use it: a saved state or
// preset file, a factory program, and parameters set by id (--state, --program, --set), parsed
// from the command line and checked against the parameter table.

#include "plugin/PluginProcessor.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace halvane::tools
{

struct ParameterSetting
{
    juce::String id;
    juce::String valueText;
};

struct Settings
{
    juce::File stateFile;                    // plug-in state or preset file; empty for none
    juce::String program;                    // factory program index or name; empty for none
    juce::Array<ParameterSetting> parameters; // --set id=value, applied in order after state and program
};

enum class OptionResult
{
    notSettingOption,
    taken,
    failed
};

/** Takes -p/--program, -s/--set and --state into settings; takeValue fetches the option's value
    (false when it is missing, with error already set). Any other option name: notSettingOption. */
OptionResult parseSettingOption (const juce::String& name, const std::function<bool (juce::String&)>& takeValue,
                                 Settings& settings, juce::String& error);

/** Usage lines of the three options. */
juce::String settingOptionsUsage();

/** Applies the state file, then the program, then each parameter; fails with one line on the
    first thing that cannot be applied. */
juce::Result applySettings (HalvaneProcessor& processor, const Settings& settings);

} // namespace halvane::tools
