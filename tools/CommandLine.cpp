/*
 * Turns a command-line tool's arguments into text and applies its setting options to a
 * HalvaneProcessor. argumentsAsText converts every argument to UTF-8 text and checks the working
 * folder. parseSettingOption then consumes -p/--program, -s/--set and --state into a Settings
 * value, with takeOptionValue accepting either "--name=value" or the following argument, while
 * takePositional rejects any other dash argument. applySettings applies the collected settings in
 * a fixed order: state file, then factory program, then each --set in the order given, so later
 * steps override earlier ones.
 */
#include "tools/CommandLine.h"

#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"
#include "plugin/RegularFiles.h"
#include "plugin/SettingParser.h"
#include "plugin/XmlText.h"
#include "tools/ParameterText.h"

#include <cstring>
#include <iostream>
#include <unistd.h>

namespace halvane::tools
{

namespace
{
/** The working folder, when its path is well-formed UTF-8 (the framework cannot hold any other). */
bool workingFolderIsUtf8()
{
    // getcwd returns null when the path does not fit the buffer, so an overly long folder path
    // fails here just like a non-UTF-8 one.
    char buffer[8192];
    return ::getcwd (buffer, sizeof (buffer)) != nullptr && halvane::stringFromUtf8 (buffer, std::strlen (buffer)).has_value();
}

void setParameter (HalvaneProcessor& processor, const halvane::params::ParameterInfo& info, float plainValue)
{
    auto* parameter = processor.getValueTreeState().getParameter (info.id);
    // The value arrives in the parameter's plain unit and is mapped to the 0..1 range the
    // host-facing parameter stores.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

juce::Result applyProgram (HalvaneProcessor& processor, const juce::String& program)
{
    // Until the factory table carries values, programs other than "Init / Flat" cannot be rendered.
    bool available = false;
    // Becomes true as soon as any one preset carries values.
    for (const auto& preset : halvane::kFactoryPresets)
        available = available || preset.numValues > 0;
    if (! available)
        return juce::Result::fail ("factory programs are not available in this build");

    int index = -1;
    // Up to three digits are read as an index, so "7" gives 7 and "040" gives 40. Longer or mixed
    // text is matched against names case-insensitively, and without a break the last matching name
    // wins.
    if (program.containsOnly ("0123456789") && program.length() <= 3)
        index = program.getIntValue();
    else
        for (int i = 0; i < halvane::kNumFactoryPresets; ++i)
            if (program.equalsIgnoreCase (juce::String::fromUTF8 (halvane::kFactoryPresets[static_cast<size_t> (i)].name)))
                index = i;

    // Catches both an index past the table, such as "999", and a name that matched nothing.
    if (index < 0 || index >= halvane::kNumFactoryPresets)
        return juce::Result::fail ("unknown factory program '" + program + "' (use 0-39 or a program name)");

    processor.setCurrentProgram (index);
    return juce::Result::ok();
}

juce::Result applyStateFile (HalvaneProcessor& processor, const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (! file.exists())
        return juce::Result::fail ("state file not found: " + path);
    if (! halvane::isRegularFile (file))
        return juce::Result::fail ("state file is not a regular file: " + path);

    // Read once, through the descriptor that was checked, never more than a preset can be.
    const auto data = halvane::readRegularFile (file, halvane::kMaxPresetFileBytes);
    if (! data.has_value())
        return juce::Result::fail ("cannot read state file (unreadable, or larger than 1 MiB): " + path);

    // A saved plug-in state starts with the magic bytes "VC2!"; anything else is read as preset XML.
    const bool isBinaryState = data->getSize() > 8 && std::memcmp (data->getData(), "VC2!", 4) == 0;
    if (isBinaryState)
    {
        // The int cast relies on readRegularFile having capped the size at kMaxPresetFileBytes.
        if (! processor.restoreState (data->getData(), static_cast<int> (data->getSize())))
            return juce::Result::fail ("not a valid Halvane state file: " + path);
        return juce::Result::ok();
    }

    if (! processor.loadPresetBytes (data->getData(), data->getSize()))
        return juce::Result::fail ("not a valid Halvane state or preset file: " + path);
    return juce::Result::ok();
}

} // namespace

bool argumentsAsText (int argc, char* argv[], const char* toolName, juce::StringArray& args)
{
    for (int i = 1; i < argc; ++i)
    {
        const auto text = halvane::stringFromUtf8 (argv[i], std::strlen (argv[i]));
        if (! text.has_value())
        {
            std::cerr << toolName << ": argument " << i << " is not valid UTF-8 text; rename the file or pass another path\n";
            return false;
        }
        args.add (*text);
    }
    if (! workingFolderIsUtf8())
    {
        std::cerr << toolName << ": the current folder's path is not valid UTF-8 (or too long); run from another folder\n";
        return false;
    }
    return true;
}

bool takeOptionValue (const juce::StringArray& args, int& i, juce::String& value, juce::String& error)
{
    const auto& arg = args[i];
    // Only long options carry an inline value: "--set=gain=3" yields "gain=3", split at the first
    // '='.
    if (arg.contains ("=") && arg.startsWith ("--"))
    {
        value = arg.fromFirstOccurrenceOf ("=", false, false);
        return true;
    }
    if (i + 1 >= args.size())
    {
        error = "option " + arg + " needs a value";
        return false;
    }
    // Advances i past the consumed value so the caller's loop does not also read it as an
    // argument.
    value = args[++i];
    return true;
}

bool takePositional (const juce::String& arg, juce::StringArray& positional, juce::String& error)
{
    // A lone "-" is not treated as an option and is kept as a positional argument.
    if (arg.startsWith ("-") && arg.length() > 1)
    {
        error = "unknown option " + arg;
        return false;
    }
    positional.add (arg);
    return true;
}

OptionResult parseSettingOption (const juce::StringArray& args, int& i, Settings& settings, juce::String& error)
{
    const auto& arg = args[i];
    // For long options the "=value" part is stripped so "--program=3" matches "--program"; short
    // options are compared whole, so "-p=3" matches nothing here.
    const auto name = arg.startsWith ("--") ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;
    juce::String value;

    if (name == "-p" || name == "--program")
    {
        if (! takeOptionValue (args, i, value, error))
            return OptionResult::failed;
        if (value.trim().isEmpty())
        {
            error = "--program needs an index or a name";
            return OptionResult::failed;
        }
        settings.program = value.trim();
        return OptionResult::taken;
    }
    if (name == "-s" || name == "--set")
    {
        if (! takeOptionValue (args, i, value, error))
            return OptionResult::failed;
        if (! value.contains ("="))
        {
            error = "--set expects ID=VALUE, got '" + value + "'";
            return OptionResult::failed;
        }
        // Split at the first '=', so "gain=a=b" gives id "gain" and value text "a=b", both
        // trimmed.
        settings.parameters.add ({ value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                   value.fromFirstOccurrenceOf ("=", false, false).trim() });
        return OptionResult::taken;
    }
    if (name == "--state")
    {
        if (! takeOptionValue (args, i, value, error))
            return OptionResult::failed;
        // A relative path resolves against the working folder, which argumentsAsText has already
        // checked is UTF-8.
        settings.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        return OptionResult::taken;
    }
    return OptionResult::notASettingOption;
}

juce::String settingOptionsUsage()
{
    return "  -p, --program P        factory program by index (0-39) or by name\n"
           "  -s, --set ID=VALUE     set a parameter by id to a value as typed into its knob, in\n"
           "                         the unit the panel shows (compThreshold=-20dB, eqHmFreq=1.5k,\n"
           "                         compRelease=300ms), a choice by name or index, a switch on/off\n"
           "                         (repeatable; applied after --state and --program)\n"
           "      --state FILE       load a saved plug-in state or a user preset (.xml) first\n";
}

juce::Result applySettings (HalvaneProcessor& processor, const Settings& settings)
{
    // A default-constructed File means no --state option was given.
    if (settings.stateFile != juce::File())
        if (auto result = applyStateFile (processor, settings.stateFile); result.failed())
            return result;

    if (settings.program.isNotEmpty())
        if (auto result = applyProgram (processor, settings.program); result.failed())
            return result;

    for (const auto& setting : settings.parameters)
    {
        // Each parameter is applied as soon as it is parsed, so when a later id or value fails,
        // the earlier --set values stay applied to the processor.
        const int index = halvane::params::indexOf (setting.id.toRawUTF8());
        if (index < 0)
            return juce::Result::fail ("unknown parameter id '" + setting.id + "'");
        // The editor's value entry reads the same texts (SettingParser.h).
        const auto parameter = static_cast<halvane::params::Index> (index);
        const auto value = halvane::parseSettingValue (parameter, setting.valueText.toStdString());
        if (! value.has_value())
            return juce::Result::fail (setting.id + " needs " + acceptedValues (parameter) + ", got '" + setting.valueText + "'");
        setParameter (processor, halvane::params::info (parameter), *value);
    }
    return juce::Result::ok();
}

} // namespace halvane::tools
