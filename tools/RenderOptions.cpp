/*
 * Turns halvane-render's command line into an Options record and maps each input to its output
 * file; the only outside state read is the working directory. parseArguments walks the arguments
 * once. The shared setting parser sees each one first and takes --state, --program and --set; this
 * tool's own flags and valued options are handled next. Finally the positional paths are checked
 * against the form in use: IN OUT, INPUT... -o FOLDER, or --save-state alone. outputFor runs on
 * the parsed result and relies on outputFolder staying empty in the single-file form.
 */
#include "tools/RenderOptions.h"

namespace halvane::render
{

// The setting options' lines are spliced in from tools::settingOptionsUsage, just after the
// "options:" line and before this tool's own options.
juce::String usage()
{
    return "usage: halvane-render [options] INPUT OUTPUT\n"
           "       halvane-render [options] INPUT... -o FOLDER\n"
           "       halvane-render [options] --save-state FILE\n"
           "       halvane-render --list-programs | --list-parameters\n"
           "\n"
           "Runs WAV, AIFF or FLAC files (mono or stereo) through the Halvane channel strip and\n"
           "writes WAV files with the same sample rate and channel count. With -o, each input is\n"
           "written to FOLDER under its own name with the extension .wav, several at once.\n"
           "\n"
           "options:\n"
           + tools::settingOptionsUsage() +
           "      --save-state FILE  write the state after --state, --program and --set to FILE,\n"
           "                         in the plug-in's own format (for --state or a host session)\n"
           "  -o, --output-dir DIR   write each input's output into DIR (created if missing)\n"
           "  -j, --jobs N           render N files at once (default: one per core)\n"
           "      --match            scale each output to its input's integrated loudness\n"
           "                         (ITU-R BS.1770, whole file; limited to +/-24 dB)\n"
           "      --bits N           output sample format: 16, 24 or 32 (32-bit float, default)\n"
           "      --no-dither        16 and 24 bits: round without TPDF dither\n"
           "  -b, --block-size N     host block size in samples (default 512)\n"
           "      --no-compensate    keep the plug-in's latency in the output instead of removing it\n"
           "                         (the output is then longer than the input by the latency)\n"
           "      --list-programs    print the factory programs' numbers and names\n"
           "      --list-parameters  print each parameter's id, name, range, unit and default,\n"
           "                         in the units --set takes\n"
           "  -q, --quiet            no progress bars and no summary\n"
           "  -h, --help             show this text\n";
}

namespace
{
bool parseInt (const juce::String& text, int& value)
{
    // Only digits are accepted after trimming, so signs, decimals and empty text fail. More than
    // nine digits also fail, which keeps getIntValue within int range (999999999 is the largest
    // that passes). Leading zeros are allowed: "007" gives 7.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
        return false;
    if (trimmed.length() > 9)
        return false;
    value = trimmed.getIntValue();
    return true;
}

/** -j, -b, --bits: a whole number within a range, else error says what was expected. */
bool parseCount (const juce::String& name, const juce::String& value, int low, int high, int& result, juce::String& error)
{
    int parsed = 0;
    // A malformed value and one outside [low, high] get the same message. For example, "--jobs 0"
    // gives "--jobs must be a whole number from 1 to 256, got '0'".
    if (! parseInt (value, parsed) || parsed < low || parsed > high)
    {
        error = name + " must be a whole number from " + juce::String (low) + " to " + juce::String (high) + ", got '" + value + "'";
        return false;
    }
    result = parsed;
    return true;
}
} // namespace

juce::File outputFor (const Options& options, const juce::File& input)
{
    // A default-constructed File means -o was not given. Every input then maps to the single
    // output, which parseArguments allows only with exactly one input.
    if (options.outputFolder == juce::File())
        return options.output;
    // Only the name without its extension is kept, so song.flac and song.wav in one batch both map
    // to DIR/song.wav.
    return options.outputFolder.getChildFile (input.getFileNameWithoutExtension() + ".wav");
}

bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error)
{
    juce::StringArray positional;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 0; i < args.size(); ++i)
    {
        // The shared parser sees each argument before this loop; taken means it consumed the
        // argument, so the loop moves on.
        const auto settingOption = tools::parseSettingOption (args, i, options.settings, error);
        if (settingOption == tools::OptionResult::failed)
            return false;
        if (settingOption == tools::OptionResult::taken)
            continue;

        const auto& arg = args[i];
        // For long options only the part before '=' is compared, so "--jobs=4" selects the jobs
        // branch; short options are compared whole.
        const auto name = arg.startsWith ("--") ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;
        const auto takeValue = [&] (juce::String& value) { return tools::takeOptionValue (args, i, value, error); };
        juce::String value;

        // Repeating a flag changes nothing, and a repeated valued option keeps its last value.
        if (name == "-h" || name == "--help")
            options.showHelp = true;
        else if (name == "-q" || name == "--quiet")
            options.quiet = true;
        else if (name == "--no-compensate")
            options.compensateLatency = false;
        else if (name == "--no-dither")
            options.dither = false;
        else if (name == "--match")
            options.matchLoudness = true;
        else if (name == "--list-programs")
            options.listPrograms = true;
        else if (name == "--list-parameters")
            options.listParameters = true;
        else if (name == "--save-state" || name == "-o" || name == "--output-dir")
        {
            if (! takeValue (value))
                return false;
            // An empty value is rejected rather than resolved against the working directory.
            if (value.isEmpty())
            {
                error = name + " needs a " + (name == "--save-state" ? "file" : "folder") + " name";
                return false;
            }
            (name == "--save-state" ? options.saveStateFile : options.outputFolder) = cwd.getChildFile (value);
        }
        else if (name == "-b" || name == "--block-size")
        {
            // Block size must be 1 to 65536 samples; out-of-range or non-numeric values stop
            // parsing with parseCount's message.
            if (! takeValue (value) || ! parseCount ("--block-size", value, 1, 65536, options.blockSize, error))
                return false;
        }
        else if (name == "-j" || name == "--jobs")
        {
            // Jobs must be 1 to 256, so the default 0 (one per core) only remains when -j is left
            // out.
            if (! takeValue (value) || ! parseCount ("--jobs", value, 1, 256, options.jobs, error))
                return false;
        }
        else if (name == "--bits")
        {
            if (! takeValue (value))
                return false;
            int bits = 0;
            if (! parseInt (value, bits) || (bits != 16 && bits != 24 && bits != 32))
            {
                error = "--bits must be 16, 24 or 32, got '" + value + "'";
                return false;
            }
            options.bitDepth = bits;
        }
        else if (! tools::takePositional (arg, positional, error))
        {
            return false;
        }
    }

    // Help and the listings need no files, so the positional checks are skipped and any paths
    // given are ignored.
    if (options.showHelp || options.listPrograms || options.listParameters)
        return true;

    // Relative paths are resolved against the working directory. Every positional goes into inputs
    // here, including the single-file form's output, which is removed below.
    for (const auto& path : positional)
        options.inputs.add (cwd.getChildFile (path));

    // With -o every positional is an input, and any number from one up is accepted.
    if (options.outputFolder != juce::File())
    {
        if (positional.isEmpty())
        {
            error = "expected input files before or after -o (see --help)";
            return false;
        }
        return true;
    }

    // --save-state alone needs no paths; with paths but no -o, the two-path rule below still
    // applies.
    if (positional.isEmpty() && options.saveStateFile != juce::File())
        return true;   // only the state is wanted

    // Exactly two paths are required here. "a.wav b.wav" renders a.wav to b.wav, while "a.wav
    // b.wav c.wav" is rejected as too many.
    if (positional.size() != 2)
    {
        error = positional.size() < 2 ? "expected an input and an output file, or inputs and -o FOLDER (see --help)"
                                      : "too many arguments: " + positional.joinIntoString (" ") + " (several inputs need -o FOLDER)";
        return false;
    }

    // Drops the output path that was added as the second input, leaving the one real input.
    options.inputs.removeLast();
    options.output = cwd.getChildFile (positional[1]);
    return true;
}

} // namespace halvane::render
