#pragma once

// Command-line options of halvane-render, parsed without touching any file.

#include "tools/CommandLine.h"

#include <juce_core/juce_core.h>

namespace halvane::render
{

struct Options
{
    juce::Array<juce::File> inputs;
    juce::File output;                       // the single-file form: IN OUT
    juce::File outputFolder;                 // -o DIR: each input's output is DIR/<its name>.wav
    tools::Settings settings;                // --state, --program, --set
    juce::File saveStateFile;                // where to write the resulting state; empty for none
    int blockSize = 512;
    bool compensateLatency = true;
    int bitDepth = 32;                       // 16, 24 (integer) or 32 (float)
    bool dither = true;                      // TPDF dither when writing 16 or 24 bits
    bool matchLoudness = false;              // --match: the output at the input's loudness
    int jobs = 0;                            // files rendered at once; 0: one per core
    bool quiet = false;
    bool listPrograms = false;
    bool listParameters = false;
    bool showHelp = false;
};

/** Parses argv; on failure returns false and sets error to one line for stderr. */
bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error);

/** Where the output of an input goes: the single-file form's output, or the input's name with the
    extension .wav in the output folder. */
juce::File outputFor (const Options& options, const juce::File& input);

/** The usage text printed by --help. */
juce::String usage();

} // namespace halvane::render
