#pragma once

// Command-line options of halvane-render, parsed without touching any file.

#include <juce_core/juce_core.h>

namespace halvane::render
{

struct ParameterSetting
{
    juce::String id;
    juce::String valueText;
};

struct Options
{
    juce::File input;
    juce::File output;
    juce::String program;                    // factory program index or name; empty for none
    juce::Array<ParameterSetting> settings;  // --set id=value, applied in order after program/state
    juce::File stateFile;                    // plug-in state or preset file; empty for none
    juce::File saveStateFile;                // where to write the resulting state; empty for none
    int blockSize = 512;
    bool compensateLatency = true;
    int bitDepth = 32;                       // 16, 24 or 32 (float)
    bool quiet = false;
    bool showHelp = false;
};

/** Parses argv; on failure returns false and sets error to one line for stderr. */
bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error);

/** The usage text printed by --help. */
juce::String usage();

} // namespace halvane::render
