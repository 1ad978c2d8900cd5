/*
 * Renders one audio file through the plug-in into a WAV file. renderFile runs a Job, which checks
 * the paths and opens the input as WAV, AIFF or FLAC. It refuses anything other than mono or
 * stereo, an out-of-range rate or missing audio, then prepares a processor with the requested
 * settings. Input blocks plus a latency tail go through processBlock into an OutputFile, which
 * applies a gain, gathers peak, RMS, overs and integrated loudness, quantises for integer depths
 * and writes. Loudness matching runs two passes: an exact float file, then a copy scaled toward
 * the input's loudness. The result is written under a temporary name and moved into place only on
 * success.
 */
#include "tools/RenderJob.h"

#include "plugin/LoudnessMatch.h"
#include "plugin/PluginProcessor.h"
#include "plugin/RegularFiles.h"
#include "tools/AudioFileCheck.h"
#include "tools/CommandLine.h"
#include "tools/IntegratedLoudness.h"
#include "tools/Quantiser.h"
#include "tools/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace halvane::render
{
namespace
{
/** A sample range of a buffer: what one write hands on. */
struct Span
{
    // The span refers to the caller's buffer; write reads it during the call and does not keep it.
    const juce::AudioBuffer<float>& buffer;
    int start;
    int length;
};

/** Where processed audio goes: measured, scaled, dithered and written. The gain (1 unless the
    loudness is matched) is applied first, so the levels are those of the file. */
class OutputFile
{
public:
    OutputFile (std::unique_ptr<juce::AudioFormatWriter> formatWriter, const Options& options, int channels,
                double sampleRate, double gainToApply)
        : writer (std::move (formatWriter)),
          bits (options.bitDepth),
          numChannels (channels),
          gain (gainToApply)
    {
        // Bit depths below 32 get a quantiser; 32 writes floats through writeFromAudioSampleBuffer
        // with no rounding.
        if (bits < 32)
            quantiser.emplace (bits, options.dither);
        loudness.prepare (sampleRate);
        scaled.setSize (numChannels, options.blockSize);
        codes.assign (static_cast<size_t> (numChannels), std::vector<int> (static_cast<size_t> (options.blockSize)));
    }

    bool write (const Span& span)
    {
        // The buffer is resized without keeping its contents and without reallocating, so a
        // shorter last span reuses the block-sized storage set up in the constructor.
        scaled.setSize (numChannels, span.length, false, false, true);
        for (int c = 0; c < numChannels; ++c)
        {
            const float* in = span.buffer.getReadPointer (c, span.start);
            float* out = scaled.getWritePointer (c);
            for (int n = 0; n < span.length; ++n)
            {
                // Exactly the processed sample when no gain is applied.
                const float x = gain == 1.0 ? in[n] : static_cast<float> (in[n] * gain);
                out[n] = x;
                const double magnitude = std::abs (static_cast<double> (x));
                levels.peak = std::max (levels.peak, magnitude);
                // Peak, sum of squares and overs are gathered over every channel of the samples
                // after the gain. Overs count magnitudes above 1.0.
                sumSquares += magnitude * magnitude;
                levels.overs += magnitude > 1.0 ? 1 : 0;
            }
        }
        samples += span.length;
        // Loudness is measured after the gain, so the scaled pass of a match reports the level
        // actually written.
        loudness.process (scaled.getArrayOfReadPointers(), numChannels, span.length);

        if (! quantiser.has_value())
            return writer->writeFromAudioSampleBuffer (scaled, 0, span.length);

        // The framework's writers take integers left-justified in 32 bits.
        const int shift = 32 - bits;
        pointers.clear();
        for (int c = 0; c < numChannels; ++c)
        {
            auto& channelCodes = codes[static_cast<size_t> (c)];
            if (channelCodes.size() < static_cast<size_t> (span.length))
                channelCodes.resize (static_cast<size_t> (span.length));
            const float* x = scaled.getReadPointer (c);
            for (int n = 0; n < span.length; ++n)
                channelCodes[static_cast<size_t> (n)] = static_cast<int> (static_cast<juce::uint32> (quantiser->quantise (x[n], c)) << shift);
            pointers.push_back (channelCodes.data());
        }
        // A null entry after the last channel ends the list of channel pointers.
        pointers.push_back (nullptr);
        return writer->write (pointers.data(), span.length);
    }

    /** Flushes and closes the file; the levels of everything written. */
    OutputLevels finish()
    {
        // Destroying the writer flushes and closes the file. This has to happen before a matched
        // render reads the file back, or before the temporary file is moved into place.
        writer.reset();
        // The mean runs over every sample of every channel: 48000 frames of stereo divide the sum
        // by 96000. With no samples the RMS is 0.
        levels.rms = samples > 0 ? std::sqrt (sumSquares / (static_cast<double> (samples) * numChannels)) : 0.0;
        levels.loudnessLufs = loudness.lufs();
        levels.clipped = quantiser.has_value() ? quantiser->clippedCount() : 0;
        return levels;
    }

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int bits;
    int numChannels;
    double gain;
    std::optional<tools::Quantiser> quantiser;   // integer files only
    tools::IntegratedLoudness loudness;
    juce::AudioBuffer<float> scaled;             // the block as written (after the gain)
    std::vector<std::vector<int>> codes;         // an integer file's samples, per channel
    std::vector<const int*> pointers;            // the channels of codes, as the writer takes them
    OutputLevels levels;
    double sumSquares = 0.0;
    juce::int64 samples = 0;
};

/** A WAV writer on a fresh file; nothing when it cannot be created. */
std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& file, double sampleRate, int channels, int bits)
{
    // With no stream, the caller turns the empty writer into its "cannot write" error.
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return nullptr;
    return halvane::createWavWriter (stream, sampleRate, channels, bits);
}

/** The plug-in in the file's layout, with the settings applied and prepared as a host would. */
juce::Result prepareProcessor (HalvaneProcessor& processor, const Options& options, int numChannels, double sampleRate)
{
    // Input and output buses both take the file's channel set: one channel is mono, two are
    // stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in refused a " + juce::String (numChannels) + "-channel layout");

    // Settings are applied after the layout is accepted and before prepareToPlay, so preparation
    // sees the state, program and parameters the job asked for.
    if (auto result = tools::applySettings (processor, options.settings); result.failed())
        return result;

    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);
    return juce::Result::ok();
}

juce::Result checkPaths (const juce::File& input, const juce::File& output)
{
    // The checks run in order and the first failure is returned: the input must exist and be a
    // regular file; the output must not be a folder or the input itself, must be a regular file if
    // it exists, and must sit in an existing folder.
    const auto inputPath = input.getFullPathName();
    const auto outputPath = output.getFullPathName();
    if (! input.exists())
        return juce::Result::fail ("input file not found: " + inputPath);
    if (! halvane::isRegularFile (input))
        return juce::Result::fail ("input is not a regular file: " + inputPath);
    if (output.isDirectory())
        return juce::Result::fail ("output is a directory: " + outputPath);
    if (halvane::isSameExistingFile (input, output))
        return juce::Result::fail ("output is the input file; choose another output: " + outputPath);
    if (output.exists() && ! halvane::isRegularFile (output))
        return juce::Result::fail ("output exists and is not a regular file: " + outputPath);
    if (! output.getParentDirectory().isDirectory())
        return juce::Result::fail ("output folder does not exist: " + output.getParentDirectory().getFullPathName());
    return juce::Result::ok();
}

class Job
{
public:
    // The job keeps references to its arguments, so they must outlive run; renderFile's own
    // parameters do.
    Job (const juce::File& in, const juce::File& out, const Options& opts, std::atomic<float>& progressOut)
        : input (in), output (out), options (opts), progress (progressOut)
    {
    }

    JobResult run (const ProcessorDisposal& dispose)
    {
        const auto started = std::chrono::steady_clock::now();
        if (auto outcome = render(); outcome.failed())
            result.error = outcome.getErrorMessage();
        // The elapsed time is recorded whether the render succeeded or failed.
        result.renderSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        // Once created, the processor is handed to dispose whether or not the render succeeded; it
        // is null only if render failed before creating it.
        if (processor != nullptr)
            dispose (std::move (processor));
        return result;
    }

private:
    juce::Result render()
    {
        if (auto checked = checkPaths (input, output); checked.failed())
            return checked;

        juce::AudioFormatManager formats;
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
        if (reader == nullptr)
            return juce::Result::fail ("unsupported or unreadable audio file: " + input.getFullPathName());

        numChannels = static_cast<int> (reader->numChannels);
        if (numChannels < 1 || numChannels > 2)
            return juce::Result::fail ("only mono and stereo files are supported; the input has " + juce::String (numChannels) + " channels");
        sampleRate = reader->sampleRate;
        // Written as a negated range test, the check also refuses a rate that is not a number.
        if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0))
            return juce::Result::fail ("unsupported sample rate " + juce::String (sampleRate));
        length = reader->lengthInSamples;
        if (const auto missing = tools::missingAudio (input, length, sampleRate))
            return juce::Result::fail (*missing);
        result.audioSeconds = static_cast<double> (length) / sampleRate;

        processor = std::make_unique<HalvaneProcessor>();
        if (auto prepared = prepareProcessor (*processor, options, numChannels, sampleRate); prepared.failed())
            return prepared;
        // The latency is read after prepareToPlay. process uses it to size the silent tail and the
        // amount dropped for compensation.
        result.latency = processor->getLatencySamples();

        // Written under a temporary name beside the target, moved into place only when complete.
        juce::TemporaryFile temporary (output);
        if (! options.matchLoudness)
        {
            auto writer = createWriter (temporary.getFile(), sampleRate, numChannels, options.bitDepth);
            if (writer == nullptr)
                return cannotWrite();
            OutputFile file (std::move (writer), options, numChannels, sampleRate, 1.0);
            if (auto processed = process (*reader, file, 1.0); processed.failed())
                return processed;
            result.output = file.finish();
        }
        else if (auto matched = processMatched (*reader, temporary.getFile()); matched.failed())
        {
            return matched;
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail ("cannot move the result into place: " + output.getFullPathName());
        // Progress reaches 1 only after the result is in place.
        progress.store (1.0f, std::memory_order_relaxed);
        return juce::Result::ok();
    }

    /** --match: the processed output goes to a 32-bit float file first (exact) while both sides are
        measured; then that file, scaled by the difference of the integrated loudnesses, is written. */
    juce::Result processMatched (juce::AudioFormatReader& reader, const juce::File& target)
    {
        // The float pass goes to a second temporary file. Its OutputFile is finished inside the
        // inner block, so that file is closed before it is read back.
        juce::TemporaryFile processedFile (target);
        {
            auto writer = createWriter (processedFile.getFile(), sampleRate, numChannels, 32);
            if (writer == nullptr)
                return cannotWrite();
            Options exact = options;
            exact.bitDepth = 32;
            OutputFile file (std::move (writer), exact, numChannels, sampleRate, 1.0);
            // This pass takes the first half of the progress. It also sets
            // result.inputLoudnessLufs, which the gain below needs.
            if (auto processed = process (reader, file, 0.5); processed.failed())
                return processed;
            const double outputLufs = file.finish().loudnessLufs;

            // Silence on either side leaves the level as it is, as the live match holds while the
            // input is silent; the correction is limited as the live one is.
            if (result.inputLoudnessLufs > LoudnessMatch::kSilenceGateLufs && outputLufs > LoudnessMatch::kSilenceGateLufs)
                result.matchGainDb = juce::jlimit (-LoudnessMatch::kRangeDb, LoudnessMatch::kRangeDb,
                                                   result.inputLoudnessLufs - outputLufs);
        }

        juce::WavAudioFormat wav;
        // The stream is released to the reader; the true argument has it deleted if the reader
        // cannot open it.
        std::unique_ptr<juce::AudioFormatReader> processed (wav.createReaderFor (processedFile.getFile().createInputStream().release(), true));
        auto writer = createWriter (target, sampleRate, numChannels, options.bitDepth);
        if (processed == nullptr || writer == nullptr)
            return cannotWrite();

        OutputFile file (std::move (writer), options, numChannels, sampleRate, std::pow (10.0, result.matchGainDb / 20.0));
        juce::AudioBuffer<float> buffer (numChannels, options.blockSize);
        const auto total = processed->lengthInSamples;
        // The float file is copied in block-sized pieces with the last one shorter: 1000 samples
        // in blocks of 512 go as 512 and then 488. Progress runs from 0.5 to 1.
        for (juce::int64 position = 0; position < total; position += options.blockSize)
        {
            const int n = static_cast<int> (std::min<juce::int64> (options.blockSize, total - position));
            if (! processed->read (&buffer, 0, n, position, true, numChannels > 1) || ! file.write ({ buffer, 0, n }))
                return cannotWrite();
            progress.store (static_cast<float> (0.5 + 0.5 * static_cast<double> (position + n) / static_cast<double> (total)),
                            std::memory_order_relaxed);
        }
        result.output = file.finish();
        return juce::Result::ok();
    }

    /** Runs the whole input and the latency's tail through the processor in host-sized blocks into
        file. progressShare: the part of the job's progress this pass takes. */
    juce::Result process (juce::AudioFormatReader& reader, OutputFile& file, double progressShare)
    {
        const int latency = result.latency;
        // Compensated: the first `latency` output samples are dropped and the output has the input's
        // length. Kept: nothing is dropped and the output is `latency` samples longer, so the end of
        // the processed signal is not lost either way.
        const juce::int64 skip = options.compensateLatency ? latency : 0;
        // Example: with 1000 input samples, a latency of 64, compensation on and blocks of 512,
        // total is 1064 and outputLength is 1000. The blocks write 448 samples (from 64), then
        // 512, then 40. Without compensation, all 1064 samples are written.
        const juce::int64 outputLength = length + latency - skip;
        const juce::int64 total = length + latency;

        juce::AudioBuffer<float> buffer (numChannels, options.blockSize);
        juce::MidiBuffer midi;
        tools::IntegratedLoudness inputLoudness;
        inputLoudness.prepare (sampleRate);
        juce::int64 position = 0;   // input samples consumed, including the latency tail
        juce::int64 written = 0;

        while (position < total)
        {
            const int n = static_cast<int> (std::min<juce::int64> (options.blockSize, total - position));
            buffer.setSize (numChannels, n, false, false, true);
            // Each block starts as silence, so a partly filled last block and the whole tail feed
            // zeros into the processor.
            buffer.clear();

            const juce::int64 available = std::max<juce::int64> (0, std::min<juce::int64> (n, length - position));
            if (available > 0)
            {
                if (! reader.read (&buffer, 0, static_cast<int> (available), position, true, numChannels > 1))
                    return juce::Result::fail ("read error in " + input.getFullPathName());
                // Input loudness covers only samples read from the file, never the silent tail.
                inputLoudness.process (buffer.getArrayOfReadPointers(), numChannels, static_cast<int> (available));
            }

            processor->processBlock (buffer, midi);

            // Drop the first `skip` output samples so the output lines up with the input.
            const juce::int64 from = std::max<juce::int64> (0, skip - position);
            const juce::int64 count = std::min<juce::int64> (n - from, outputLength - written);
            if (count > 0)
            {
                if (! file.write ({ buffer, static_cast<int> (from), static_cast<int> (count) }))
                    return juce::Result::fail ("write error in " + output.getFullPathName());
                written += count;
            }

            position += n;
            // Using max(total, 1) keeps an empty input with no latency from dividing by zero.
            progress.store (static_cast<float> (progressShare * static_cast<double> (position) / static_cast<double> (std::max<juce::int64> (total, 1))),
                            std::memory_order_relaxed);
        }

        result.inputLoudnessLufs = inputLoudness.lufs();
        return juce::Result::ok();
    }

    juce::Result cannotWrite() const
    {
        // The error names the output's folder, because the writers open temporary files there
        // rather than the output itself.
        return juce::Result::fail ("cannot write to " + output.getParentDirectory().getFullPathName());
    }

    const juce::File& input;
    const juce::File& output;
    const Options& options;
    std::atomic<float>& progress;
    JobResult result;
    std::unique_ptr<HalvaneProcessor> processor;
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 length = 0;
};
} // namespace

JobResult renderFile (const juce::File& input, const juce::File& output, const Options& options, std::atomic<float>& progress,
                      const ProcessorDisposal& dispose)
{
    // The Job is a temporary that lives until run returns, so its reference members stay valid for
    // the whole render.
    return Job (input, output, options, progress).run (dispose);
}

} // namespace halvane::render
