#pragma once

// Command-line options of halvane-render, parsed without touching any file.

#include "tools/CommandLine.h"

#include <juce_core/juce_core.h>

namespace halvane::render
{

struct Options
{
    juce::File input;
    juce::File output;
    tools::Settings settings;                // --state, --program, --set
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
