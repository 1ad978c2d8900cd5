// halvane-render: runs an audio file through the Halvane channel strip, offline, in host-sized
// blocks, exactly as a host would, and writes the result as a WAV file.

#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"
#include "plugin/AtomicFileWriter.h"
#include "plugin/PluginProcessor.h"
#include "plugin/RegularFiles.h"
#include "plugin/XmlText.h"
#include "tools/CommandLine.h"
#include "tools/RenderOptions.h"
#include "tools/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace
{
using halvane::render::Options;

/** Running peak and RMS per channel. */
struct LevelStats
{
    std::array<double, 2> peak {};
    std::array<double, 2> sumSquares {};
    juce::int64 count = 0;

    void add (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
    {
        for (int c = 0; c < std::min (buffer.getNumChannels(), 2); ++c)
        {
            const float* data = buffer.getReadPointer (c, start);
            for (int n = 0; n < numSamples; ++n)
            {
                const double x = data[n];
                peak[static_cast<size_t> (c)] = std::max (peak[static_cast<size_t> (c)], std::abs (x));
                sumSquares[static_cast<size_t> (c)] += x * x;
            }
        }
        count += numSamples;
    }

    static juce::String db (double linear)
    {
        return linear > 1e-10 ? juce::String (20.0 * std::log10 (linear), 2) + " dBFS" : juce::String ("-inf dBFS");
    }

    juce::String describe (int channel) const
    {
        const auto c = static_cast<size_t> (channel);
        const double rms = count > 0 ? std::sqrt (sumSquares[c] / static_cast<double> (count)) : 0.0;
        return "peak " + db (peak[c]) + ", RMS " + db (rms);
    }
};

/** Writes the processor's state, in the plug-in's own format, replacing the file in one step. */
juce::Result saveStateFile (HalvaneProcessor& processor, const juce::File& file)
{
    if (file.exists() && ! halvane::isRegularFile (file))
        return juce::Result::fail ("state output exists and is not a regular file: " + file.getFullPathName());
    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("state output folder does not exist: " + file.getParentDirectory().getFullPathName());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    halvane::AtomicFileWriter writer (file);
    if (! writer.write (state.getData(), state.getSize()) || ! writer.commit())
        return juce::Result::fail ("cannot write the state to " + file.getFullPathName());
    return juce::Result::ok();
}

class ProgressBar
{
public:
    explicit ProgressBar (bool enabled) : active (enabled) {}

    void update (double fraction)
    {
        if (! active)
            return;
        const int percent = static_cast<int> (fraction * 100.0);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        const int filled = percent * 40 / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string (static_cast<size_t> (filled), '#').c_str(),
                      std::string (static_cast<size_t> (40 - filled), '.').c_str(), percent);
        std::fflush (stderr);
    }

    void finish()
    {
        if (active && lastPercent >= 0)
            std::fprintf (stderr, "\n");
    }

private:
    bool active;
    int lastPercent = -1;
};

/** Builds a processor for the layout and applies the settings; the state file is written too when asked. */
juce::Result configure (HalvaneProcessor& processor, const Options& options, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in refused a " + juce::String (numChannels) + "-channel layout");

    if (auto result = halvane::tools::applySettings (processor, options.settings); result.failed())
        return result;

    if (options.saveStateFile != juce::File())
        return saveStateFile (processor, options.saveStateFile);
    return juce::Result::ok();
}

juce::Result render (const Options& options)
{
    if (options.input == juce::File())
    {
        // Only --save-state: write the state of the settings and stop.
        HalvaneProcessor processor;
        return configure (processor, options, 2);
    }

    const auto inputPath = options.input.getFullPathName();
    const auto outputPath = options.output.getFullPathName();
    if (! options.input.exists())
        return juce::Result::fail ("input file not found: " + inputPath);
    if (! halvane::isRegularFile (options.input))
        return juce::Result::fail ("input is not a regular file: " + inputPath);
    if (options.output.isDirectory())
        return juce::Result::fail ("output is a directory: " + outputPath);
    if (halvane::isSameExistingFile (options.input, options.output))
        return juce::Result::fail ("output is the input file; choose another output: " + outputPath);
    if (options.output.exists() && ! halvane::isRegularFile (options.output))
        return juce::Result::fail ("output exists and is not a regular file: " + outputPath);
    if (! options.output.getParentDirectory().isDirectory())
        return juce::Result::fail ("output folder does not exist: " + options.output.getParentDirectory().getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        return juce::Result::fail ("unsupported or unreadable audio file: " + options.input.getFullPathName());

    const int numChannels = static_cast<int> (reader->numChannels);
    if (numChannels < 1 || numChannels > 2)
        return juce::Result::fail ("only mono and stereo files are supported; the input has " + juce::String (numChannels) + " channels");
    const double sampleRate = reader->sampleRate;
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0))
        return juce::Result::fail ("unsupported sample rate " + juce::String (sampleRate));
    const juce::int64 length = reader->lengthInSamples;

    HalvaneProcessor processor;
    if (auto result = configure (processor, options, numChannels); result.failed())
        return result;

    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);
    const int latency = processor.getLatencySamples();
    // Compensated: the first `latency` output samples are dropped and the output has the input's
    // length. Kept: nothing is dropped and the output is `latency` samples longer, so the end of
    // the processed signal is not lost either way.
    const juce::int64 skip = options.compensateLatency ? latency : 0;
    const juce::int64 outputLength = length + latency - skip;

    // Write to a temporary file beside the target and move it into place only when complete.
    juce::TemporaryFile temporary (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return juce::Result::fail ("cannot write to " + options.output.getParentDirectory().getFullPathName());
        writer = halvane::createWavWriter (stream, sampleRate, numChannels, options.bitDepth);
        if (writer == nullptr)
            return juce::Result::fail ("cannot create a WAV writer for " + options.output.getFullPathName());
    }

    juce::AudioBuffer<float> buffer (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    LevelStats inputStats, outputStats;
    ProgressBar progress (! options.quiet && isatty (fileno (stderr)) && length > static_cast<juce::int64> (sampleRate * 10.0));

    const auto started = std::chrono::steady_clock::now();
    const juce::int64 total = length + latency;
    juce::int64 position = 0;   // input samples consumed, including the latency tail
    juce::int64 written = 0;

    while (position < total)
    {
        const int n = static_cast<int> (std::min<juce::int64> (options.blockSize, total - position));
        buffer.setSize (numChannels, n, false, false, true);
        buffer.clear();

        const juce::int64 available = std::max<juce::int64> (0, std::min<juce::int64> (n, length - position));
        if (available > 0)
        {
            if (! reader->read (&buffer, 0, static_cast<int> (available), position, true, numChannels > 1))
                return juce::Result::fail ("read error in " + options.input.getFullPathName());
            inputStats.add (buffer, 0, static_cast<int> (available));
        }

        processor.processBlock (buffer, midi);

        // Drop the first `skip` output samples so the output lines up with the input.
        const juce::int64 blockStart = position;
        const juce::int64 from = std::max<juce::int64> (0, skip - blockStart);
        const juce::int64 count = std::min<juce::int64> (n - from, outputLength - written);
        if (count > 0)
        {
            outputStats.add (buffer, static_cast<int> (from), static_cast<int> (count));
            if (! writer->writeFromAudioSampleBuffer (buffer, static_cast<int> (from), static_cast<int> (count)))
                return juce::Result::fail ("write error in " + options.output.getFullPathName());
            written += count;
        }

        position += n;
        progress.update (static_cast<double> (position) / static_cast<double> (std::max<juce::int64> (total, 1)));
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    progress.finish();

    writer.reset();   // flushes and closes the temporary file
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the result into place: " + options.output.getFullPathName());

    if (! options.quiet)
    {
        const double duration = static_cast<double> (length) / sampleRate;
        std::cout << "input:    " << options.input.getFullPathName() << " (" << numChannels << " ch, "
                  << sampleRate << " Hz, " << juce::String (duration, 2) << " s)\n";
        for (int c = 0; c < numChannels; ++c)
            std::cout << "  in  " << (c == 0 ? "L" : "R") << ": " << inputStats.describe (c) << "\n";
        for (int c = 0; c < numChannels; ++c)
            std::cout << "  out " << (c == 0 ? "L" : "R") << ": " << outputStats.describe (c) << "\n";
        std::cout << "latency:  " << latency << " samples ("
                  << (options.compensateLatency ? "compensated" : "kept: the output starts that much later and is that much longer")
                  << ")\n";
        std::cout << "speed:    " << juce::String (seconds > 0.0 ? duration / seconds : 0.0, 1) << "x realtime\n";
        std::cout << "output:   " << options.output.getFullPathName() << "\n";
        if (options.saveStateFile != juce::File())
            std::cout << "state:    " << options.saveStateFile.getFullPathName() << "\n";
    }
    return juce::Result::ok();
}

} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    if (! halvane::tools::argumentsAsText (argc, argv, "halvane-render", args))
        return 2;

    Options options;
    juce::String error;
    if (! halvane::render::parseArguments (args, options, error))
    {
        std::cerr << "halvane-render: " << error << "\n";
        return 2;
    }
    if (options.showHelp)
    {
        std::cout << halvane::render::usage();
        return 0;
    }

    const auto result = render (options);
    if (result.failed())
    {
        std::cerr << "halvane-render: " << result.getErrorMessage() << "\n";
        return 1;
    }
    return 0;
}
