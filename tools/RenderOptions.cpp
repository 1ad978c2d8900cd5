#include "tools/RenderOptions.h"

namespace halvane::render
{

juce::String usage()
{
    return "usage: halvane-render [options] INPUT OUTPUT\n"
           "       halvane-render [options] --save-state FILE\n"
           "\n"
           "Runs a WAV, AIFF or FLAC file through the Halvane channel strip and writes a WAV file\n"
           "with the same sample rate and channel count (mono or stereo).\n"
           "\n"
           "options:\n"
           + tools::settingOptionsUsage() +
           "      --save-state FILE  write the state after --state, --program and --set to FILE,\n"
           "                         in the plug-in's own format (for --state or a host session)\n"
           "  -b, --block-size N     host block size in samples (default 512)\n"
           "      --no-compensate    keep the plug-in's latency in the output instead of removing it\n"
           "                         (the output is then longer than the input by the latency)\n"
           "      --bits N           output sample format: 16, 24 or 32 (32-bit float, default)\n"
           "  -q, --quiet            no progress bar and no summary\n"
           "  -h, --help             show this text\n";
}

namespace
{
bool parseInt (const juce::String& text, int& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
        return false;
    if (trimmed.length() > 9)
        return false;
    value = trimmed.getIntValue();
    return true;
}
} // namespace

bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto settingOption = tools::parseSettingOption (args, i, options.settings, error);
        if (settingOption == tools::OptionResult::failed)
            return false;
        if (settingOption == tools::OptionResult::taken)
            continue;

        const auto& arg = args[i];
        const auto name = arg.startsWith ("--") ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;
        const auto takeValue = [&] (juce::String& value) { return tools::takeOptionValue (args, i, value, error); };
        juce::String value;

        if (name == "-h" || name == "--help")
        {
            options.showHelp = true;
        }
        else if (name == "-q" || name == "--quiet")
        {
            options.quiet = true;
        }
        else if (name == "--no-compensate")
        {
            options.compensateLatency = false;
        }
        else if (name == "--save-state")
        {
            if (! takeValue (value))
                return false;
            if (value.isEmpty())
            {
                error = "--save-state needs a file name";
                return false;
            }
            options.saveStateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (name == "-b" || name == "--block-size")
        {
            if (! takeValue (value))
                return false;
            int blockSize = 0;
            if (! parseInt (value, blockSize) || blockSize < 1 || blockSize > 65536)
            {
                error = "--block-size must be a whole number from 1 to 65536, got '" + value + "'";
                return false;
            }
            options.blockSize = blockSize;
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

    if (options.showHelp)
        return true;

    if (positional.isEmpty() && options.saveStateFile != juce::File())
        return true;   // only the state is wanted

    if (positional.size() != 2)
    {
        error = positional.size() < 2 ? "expected an input and an output file (see --help)"
                                      : "too many arguments: " + positional.joinIntoString (" ");
        return false;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    options.input = cwd.getChildFile (positional[0]);
    options.output = cwd.getChildFile (positional[1]);
    return true;
}

} // namespace halvane::render
