#pragma once

// What the command-line tools share: their arguments as text (well-formed UTF-8 only), option
// values, and the settings options --state, --program and --set, parsed and applied to a
// processor after checking them against the parameter table.

#include "plugin/PluginProcessor.h"

#include <juce_core/juce_core.h>

namespace halvane::tools
{

/** argv[1..] as text. Paths reach the framework as text: bytes that are not UTF-8 cannot be
    represented (and JUCE 7 overruns a buffer on them), so such an argument, or a working folder
    whose path is not UTF-8, is refused with one line on stderr (false). */
bool argumentsAsText (int argc, char* argv[], const char* toolName, juce::StringArray& args);

/** The value of the option at args[i]: after "=" in "--name=value", else the next argument (i
    moves on to it). False, with error set, when there is none. */
bool takeOptionValue (const juce::StringArray& args, int& i, juce::String& value, juce::String& error);

/** An argument that is no option goes to the positional arguments; an unknown option ("-x",
    "--xyz") is refused with error set (false). */
bool takePositional (const juce::String& arg, juce::StringArray& positional, juce::String& error);

struct ParameterSetting
{
    juce::String id;
    juce::String valueText;
};

struct Settings
{
    juce::File stateFile;                      // plug-in state or preset file; empty for none
    juce::String program;                      // factory program index or name; empty for none
    juce::Array<ParameterSetting> parameters;  // --set id=value, applied in order after state and program
};

enum class OptionResult
{
    notASettingOption,
    taken,
    failed
};

/** Takes -p/--program, -s/--set or --state at args[i] into settings (i moves past its value).
    Any other option: notASettingOption, nothing consumed. Failed: error holds one line. */
OptionResult parseSettingOption (const juce::StringArray& args, int& i, Settings& settings, juce::String& error);

/** Usage lines of the three options. */
juce::String settingOptionsUsage();

/** Applies the state file, then the program, then each parameter; fails with one line on the
    first thing that cannot be applied. */
juce::Result applySettings (HalvaneProcessor& processor, const Settings& settings);

} // namespace halvane::tools
