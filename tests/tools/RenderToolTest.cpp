// halvane-render as a user runs it: a round trip that matches the processor sample for sample,
// latency compensation, every kind of bad input failing cleanly without leaving a file (truncated
// files included), a batch writing what single renders write, --set reading the editor's typed
// values, the listings, --match, dither and the count of samples above 0 dBFS.

#include "../plugin/TestHelpers.h"
#include "plugin/FactoryPresets.h"
#include "plugin/SettingParser.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTempFolder.h"
#include "tools/IntegratedLoudness.h"
#include "tools/WavWriter.h"

#include <FLAC/stream_encoder.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace halvane::test;

namespace
{
// Runs the renderer with the given arguments after HALVANE_RENDER_EXE, through runProgram with a
// limit of 60000, and hands back its exit code and output as runProgram reports them.
ProgramRun run (const juce::StringArray& args)
{
    juce::StringArray command;
    command.add (HALVANE_RENDER_EXE);
    command.addArray (args);
    return runProgram (command, 60000);
}

/** Runs the renderer with arguments given as raw bytes (not necessarily UTF-8), output discarded
    but for stderr's line count; gives up after timeoutSeconds. exitCode -1 means it was killed. */
struct RawResult
{
    // Stays -1 when the pipe cannot be made, when the child is killed at the timeout, and when it
    // ends by a signal rather than by exiting.
    int exitCode = -1;
    // Everything the child wrote to its standard error; it is read only once the child has ended.
    std::string errorOutput;
    // Wall time from just before the fork to after the output is read, or exactly timeoutSeconds
    // when the child had to be killed.
    double seconds = 0.0;
};

// Starts the renderer with fork and execv so each argument reaches its argv as the exact bytes
// given. That matters for the names below that are not valid UTF-8, which would not survive a trip
// through juce::String. Only standard error is captured.
RawResult runRaw (const std::vector<std::string>& args, double timeoutSeconds = 20.0)
{
    // errors[0] is the read end and errors[1] the write end. If the pipe fails, the default result
    // goes back: exitCode -1 and seconds 0.
    int errors[2];
    if (::pipe (errors) != 0)
        return {};

    // execv wants mutable, null-terminated char pointers. They point into exe and into the mutable
    // copies of args, and both live until this function returns, well after execv has copied them.
    std::vector<char*> argv;
    std::string exe = HALVANE_RENDER_EXE;
    argv.push_back (exe.data());
    std::vector<std::string> copies (args);
    for (auto& a : copies)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    // Taken before the fork, so the measured time includes starting the process.
    const auto started = std::chrono::steady_clock::now();
    // In the child, dup2 makes the pipe's write end its stderr and execv replaces the process;
    // _exit(127) runs only if execv fails and skips the parent's exit handlers. The parent then
    // closes its own write end, without which the read below would never see end of file.
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2 (errors[1], 2);
        ::close (errors[0]);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    ::close (errors[1]);

    RawResult result;
    int status = 0;
    // Polls every 10 ms: waitpid with WNOHANG returns 0 while the child still runs, and its pid
    // once the child has ended.
    while (::waitpid (pid, &status, WNOHANG) == 0)
    {
        // Past the limit the child is killed with SIGKILL and reaped with a blocking waitpid.
        // exitCode keeps its -1, and seconds equals the limit, so the caller's time check fails as
        // well.
        if (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count() > timeoutSeconds)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            ::close (errors[0]);
            result.seconds = timeoutSeconds;
            return result;
        }
        // Sleeps 10 ms between polls rather than spinning.
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    // Reads in 4 KiB pieces until read returns 0 at end of file, or -1 on error.
    char chunk[4096];
    for (ssize_t got; (got = ::read (errors[0], chunk, sizeof (chunk))) > 0;)
        result.errorOutput.append (chunk, static_cast<size_t> (got));
    ::close (errors[0]);
    // A child ended by a signal is not WIFEXITED, so a crash reads as -1 like a timeout and fails
    // the callers' exitCode > 0 checks.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    // Measured after the pipe is drained, so it covers the whole run.
    result.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    return result;
}

// Each channel is a decaying sine of amplitude 0.6 at 220 + 110·c Hz, multiplied by exp(-3n/rate).
// Channel 1 is thus 330 Hz, and after one second the envelope is 0.6·e^-3 ≈ 0.030. Because the
// channels differ in pitch, a swapped or merged channel changes the output.
juce::AudioBuffer<float> testSignal (int channels, int samples, double rate)
{
    // Every sample is written by the loops below, so the buffer needs no clearing.
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            buffer.setSample (c, n, static_cast<float> (0.6 * std::sin (2.0 * 3.141592653589793 * (220.0 + 110.0 * c) * n / rate)
                                                        * std::exp (-3.0 * n / rate)));
    // Returned by value; callers keep it as the exact input to compare with.
    return buffer;
}

// Writes the buffer as a WAV with halvane::createWavWriter at the given bit depth; the default of
// 32 gives the float files the other tests expect. The old file is deleted first so nothing of a
// longer earlier file remains. ASSERT_NE returns from this helper if no writer could be made.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 32)
{
    // The output stream would otherwise be opened on any existing file's old contents.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    auto writer = halvane::createWavWriter (stream, rate, buffer.getNumChannels(), bits);
    // A failed assertion here ends only this helper; the calling test carries on and fails on its
    // own checks.
    ASSERT_NE (writer, nullptr);
    // The writer is destroyed at the end of the function, together with the stream it was given.
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Reads a whole WAV into floats and stores its rate in rate. When the file cannot be opened as
// WAV, it returns an empty buffer and leaves rate as it was, so the callers' channel and length
// checks fail.
juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    // Passing true lets JUCE delete the stream if opening fails; on success the reader owns it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> buffer;
    if (reader == nullptr)
        return buffer;
    rate = reader->sampleRate;
    // Sized from the header's channel and frame counts before a single read of all frames.
    buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    // The two true flags read the reader's left and right channels.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

/** What the processor gives for the same input, block size and settings, run in-process. */
juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input, double rate, int blockSize,
                                          int oversampleIndex, int extraTail)
{
    // A fresh processor with the oversample choice set by its plain index and prepared like the
    // renderer's. The input is padded with extraTail zeros so the latency-delayed signal's end
    // also comes out. Blocks are processed in place.
    HalvaneProcessor processor;
    setPlain (processor, halvane::params::oversample, static_cast<float> (oversampleIndex));
    prepare (processor, rate, blockSize, input.getNumChannels());
    // With the latency as extraTail, output sample n + latency lines up with the renderer's
    // compensated sample n.
    const int total = input.getNumSamples() + extraTail;
    juce::AudioBuffer<float> all (input.getNumChannels(), total);
    // The padding must be silence, like the zeros a renderer feeds past the input's end.
    all.clear();
    for (int c = 0; c < input.getNumChannels(); ++c)
        all.copyFrom (c, 0, input, c, 0, input.getNumSamples());
    juce::MidiBuffer midi;
    // The last block is shorter. For example, 9000 + 184 = 9184 samples in blocks of 100 give 91
    // full blocks and one of 84.
    for (int start = 0; start < total; start += blockSize)
    {
        // This view shares all's channel pointers from start onward, so processBlock writes
        // straight into all and no copy is made.
        juce::AudioBuffer<float> view (all.getArrayOfWritePointers(), all.getNumChannels(), start, std::min (blockSize, total - start));
        processor.processBlock (view, midi);
    }
    // Still carries the extraTail samples; callers index past the latency.
    return all;
}

// Gives every test a scratch folder named after the suite, and a path to it in folder.
class RenderTool : public ::testing::Test
{
protected:
    // Stops the test before its body when the temporary folder could not be made.
    void SetUp() override
    {
        ASSERT_TRUE (scratch.isValid());
        folder = scratch.get();
    }

    // Declared before folder, so the folder exists before SetUp copies its path.
    halvane::test::ScopedTempFolder scratch { "halvane-render-test" };
    juce::File folder;
};
} // namespace

// For three channel, oversample and block-size cases, a float WAV is rendered with --set
// oversample and --block-size. The rendered file must have the input's rate, channels and length.
// Every sample must equal, as a float and exactly, the in-process processor's output shifted by
// the latency.
TEST_F (RenderTool, OutputMatchesTheProcessorWithLatencyCompensated)
{
    struct Case { int channels; int oversample; int blockSize; };
    // Oversample indices 1, 2 and 0, with block sizes of 512, 100 and 64 that leave a short last
    // block.
    for (const auto& c : { Case { 2, 1, 512 }, Case { 1, 2, 100 }, Case { 2, 0, 64 } })
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch, oversample " + juce::String (c.oversample));
        const double rate = 44100.0;
        const auto input = testSignal (c.channels, 9000, rate);
        const auto in = folder.getChildFile ("in.wav");
        const auto out = folder.getChildFile ("out.wav");
        // A 32-bit float input, so the renderer reads back exactly what testSignal made.
        writeWav (in, input, rate);

        const auto result = run ({ in.getFullPathName(), out.getFullPathName(), "--quiet", "--block-size", juce::String (c.blockSize),
                                   "--set", "oversample=" + juce::String (c.oversample) });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        double outRate = 0.0;
        const auto rendered = readWav (out, outRate);
        EXPECT_EQ (outRate, rate);
        ASSERT_EQ (rendered.getNumChannels(), c.channels);
        // Same length as the input: the latency is compensated, not added to the file.
        ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());

        // Oversample index 0 has no latency, index 1 has 123 samples and index 2 has 184; these
        // are the shifts between the processor's output and the rendered file.
        const int latency = c.oversample == 0 ? 0 : (c.oversample == 1 ? 123 : 184);
        const auto direct = processDirectly (input, rate, c.blockSize, c.oversample, latency);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int n = 0; n < rendered.getNumSamples(); ++n)
                ASSERT_EQ (rendered.getSample (ch, n), direct.getSample (ch, n + latency)) << "sample " << n;
    }
}

// Without --quiet the renderer prints a four-line summary. With --no-compensate the file keeps the
// latency: it is 123 samples longer and holds the same signal shifted by 123.
TEST_F (RenderTool, NoCompensateKeepsTheLatencyAndPrintsASummary)
{
    const double rate = 48000.0;
    const auto input = testSignal (2, 4000, rate);
    const auto in = folder.getChildFile ("in.wav");
    // A 24-bit input, so the reference below must start from the quantised samples the renderer
    // actually read.
    writeWav (in, input, rate, 24);

    const auto compensated = folder.getChildFile ("a.wav");
    const auto raw = folder.getChildFile ("b.wav");
    const auto summary = run ({ in.getFullPathName(), compensated.getFullPathName() });
    ASSERT_EQ (summary.exitCode, 0) << summary.output;
    // The default settings report 123 samples, the latency of oversample index 1 in the previous
    // test; processDirectly below uses index 1 for the same reason.
    EXPECT_TRUE (summary.output.contains ("latency:  123 samples (compensated)"));
    const auto lines = juce::StringArray::fromLines (summary.output.trim());
    ASSERT_EQ (lines.size(), 4) << summary.output;   // the table's heading and row, latency, total
    EXPECT_TRUE (lines[0].startsWith ("file")) << lines[0];
    // The heading line must name each of these columns.
    for (const auto* column : { "peak", "RMS", "loudness", "time" })
        EXPECT_TRUE (lines[0].contains (column)) << column;
    EXPECT_TRUE (lines[1].startsWith ("in.wav")) << lines[1];
    EXPECT_TRUE (lines[1].contains (" dBFS") && lines[1].contains (" LUFS")) << lines[1];
    EXPECT_TRUE (lines[3].contains ("realtime")) << lines[3];
    // The same input rendered again, keeping the latency.
    ASSERT_EQ (run ({ in.getFullPathName(), raw.getFullPathName(), "--no-compensate", "-q" }).exitCode, 0);

    double r = 0.0;
    const auto a = readWav (compensated, r);
    const auto b = readWav (raw, r);

    // Kept latency: the same processed signal, 123 samples later, and nothing of its end lost.
    ASSERT_EQ (b.getNumSamples(), a.getNumSamples() + 123);
    // The two renders agree sample for sample once the 123-sample shift is undone.
    for (int n = 0; n < a.getNumSamples(); ++n)
        ASSERT_EQ (b.getSample (0, n + 123), a.getSample (0, n));
    const auto quantisedInput = readWav (in, r);   // what the renderer read: the 24-bit input
    // 4000 + 123 samples, the length of the uncompensated file, so every sample of b has a
    // reference.
    const auto direct = processDirectly (quantisedInput, rate, 512, 1, 123);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < b.getNumSamples(); ++n)
            ASSERT_NEAR (b.getSample (c, n), direct.getSample (c, n), 2.0f / 8388608.0f) << n;   // a 24-bit file
}

// Each case must end with a nonzero exit code and exactly one line starting "halvane-render: ".
// Afterwards the five fixtures made here must be the folder's only files: no output and no
// temporary file.
TEST_F (RenderTool, BadInputFailsWithOneLineAndWritesNothing)
{
    const double rate = 44100.0;
    const auto good = folder.getChildFile ("good.wav");
    writeWav (good, testSignal (2, 2000, rate), rate);
    const auto threeChannels = folder.getChildFile ("three.wav");
    writeWav (threeChannels, testSignal (3, 2000, rate), rate);
    const auto garbage = folder.getChildFile ("garbage.wav");
    // Starts with RIFF, so it looks like a WAV until its header is parsed.
    garbage.replaceWithText ("RIFF this is not audio at all");
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("hello");
    const auto badState = folder.getChildFile ("state.bin");
    badState.replaceWithText ("not a state");

    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto in = good.getFullPathName();
    struct Case { const char* what; juce::StringArray args; };
    // The cases cover files that cannot be read, --set values that are wrong in name, number,
    // unit, choice, index or switch position, bad options, a missing output, an unknown program, a
    // bad state file and an output folder that does not exist.
    const Case cases[] = {
        { "missing input", { folder.getChildFile ("missing.wav").getFullPathName(), out } },
        { "unreadable file", { garbage.getFullPathName(), out } },
        { "unsupported format", { text.getFullPathName(), out } },
        { "three channels", { threeChannels.getFullPathName(), out } },
        { "unknown parameter", { in, out, "--set", "bypass=1" } },
        { "not a number", { in, out, "--set", "tubeDrive=lots" } },
        { "a unit the knob does not show", { in, out, "--set", "compThreshold=-20 ms" } },
        { "unknown choice", { in, out, "--set", "oversample=x8" } },
        { "choice index out of range", { in, out, "--set", "oversample=3" } },
        { "not a switch position", { in, out, "--set", "hpfEnabled=maybe" } },
        { "bad job count", { in, out, "-j", "0" } },
        { "bad option", { in, out, "--turbo" } },
        { "bad block size", { in, out, "--block-size", "0" } },
        { "missing output", { in } },
        { "unknown program", { in, out, "--program", "No Such Preset" } },
        { "bad state file", { in, out, "--state", badState.getFullPathName() } },
        { "output folder missing", { in, folder.getChildFile ("nowhere/out.wav").getFullPathName() } },
    };

    // The fixtures are reused by every case, so any file a failed run leaves behind shows up in
    // the count.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = run (c.args);
        EXPECT_NE (result.exitCode, 0);
        const auto lines = juce::StringArray::fromLines (result.output.trim());
        EXPECT_EQ (lines.size(), 1) << result.output;
        // The line must start with the program's name, followed by its colon and a space.
        EXPECT_TRUE (result.output.startsWith ("halvane-render: ")) << result.output;
        // Nothing but the fixtures: no output and no half-written temporary file.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 5);
    }
}

// A program and a choice given by name must render the same bytes as program 12 and choice index
// 0; loadFileAsString compares the whole files.
TEST_F (RenderTool, ProgramsAndChoicesByName)
{
    const double rate = 44100.0;
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, testSignal (2, 2000, rate), rate);
    const auto byName = folder.getChildFile ("name.wav");
    const auto byIndex = folder.getChildFile ("index.wav");

    // "Electric Crunch" is program 12 and "Clean" is tubeType 0, as the saved-state test also
    // checks.
    ASSERT_EQ (run ({ in.getFullPathName(), byName.getFullPathName(), "-q", "--program", "Electric Crunch", "--set", "tubeType=Clean" }).exitCode, 0);
    ASSERT_EQ (run ({ in.getFullPathName(), byIndex.getFullPathName(), "-q", "--program", "12", "--set", "tubeType=0" }).exitCode, 0);
    EXPECT_EQ (byName.loadFileAsString(), byIndex.loadFileAsString());
}

// Paths whose names are not valid UTF-8, FIFOs and devices read as files, and outputs that are the
// input in some disguise. Each must fail within 20 seconds with one line on stderr, leave no file
// behind and leave the input's bytes unchanged.
TEST_F (RenderTool, HostilePathsFailCleanlyInBoundedTime)
{
    const double rate = 44100.0;
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, testSignal (2, 3000, rate), rate);
    juce::MemoryBlock inputBytes;
    // A copy of the input's bytes, to show that no case overwrote it.
    ASSERT_TRUE (in.loadFileAsData (inputBytes));
    const auto dir = folder.getFullPathName().toStdString();
    const auto inPath = in.getFullPathName().toStdString();

    // Opening a FIFO for reading blocks until some process opens it for writing, so a renderer
    // that read it as state or input would hang until killed.
    ASSERT_EQ (::mkfifo ((dir + "/pipe.bin").c_str(), 0600), 0);
    // /dev/zero never ends, so reading it whole would not finish.
    ASSERT_EQ (::symlink ("/dev/zero", (dir + "/zero.bin").c_str()), 0);
    // The link target is relative and resolves to in.wav in the same folder.
    ASSERT_EQ (::symlink ("in.wav", (dir + "/alias.wav").c_str()), 0);
    // A hard link shares the input's file while no spelling of its path matches in.wav.
    ASSERT_EQ (::link (inPath.c_str(), (dir + "/hardlink.wav").c_str()), 0);
    // Opening a FIFO for writing blocks until a reader appears.
    ASSERT_EQ (::mkfifo ((dir + "/out-pipe.wav").c_str(), 0600), 0);
    // The six entries made above: in.wav, the two FIFOs, the two symbolic links and the hard link.
    const int fixtures = 6;

    struct Case { const char* what; std::vector<std::string> args; };
    // The first four cases use byte sequences that are not valid UTF-8 in the output, input and
    // state names, including a 200-byte name. The rest pass FIFOs and devices, or name the input
    // as the output.
    const Case cases[] = {
        { "output name not UTF-8", { inPath, dir + "/\x80uro.wav" } },
        { "long output name not UTF-8", { inPath, dir + "/" + std::string (200, '\x80') + ".wav" } },
        { "input name not UTF-8", { dir + "/\xff\xfe.wav", dir + "/out.wav" } },
        { "state name not UTF-8", { inPath, dir + "/out.wav", "--state", dir + "/\xc0\xaf.bin" } },
        { "FIFO as state", { inPath, dir + "/out.wav", "--state", dir + "/pipe.bin" } },
        { "link to a device as state", { inPath, dir + "/out.wav", "--state", dir + "/zero.bin" } },
        { "FIFO as input", { dir + "/pipe.bin", dir + "/out.wav" } },
        { "output is the input", { inPath, inPath } },
        { "output is the input, spelt differently", { inPath, dir + "/./in.wav" } },
        { "output is a link to the input", { inPath, dir + "/alias.wav" } },
        { "output is a hard link to the input", { inPath, dir + "/hardlink.wav" } },
        { "output is a FIFO", { inPath, dir + "/out-pipe.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = runRaw (c.args);
        // Greater than zero excludes both success and the -1 of a killed or crashed run.
        EXPECT_GT (result.exitCode, 0) << (result.exitCode < 0 ? "killed after 20 s" : "");
        EXPECT_LT (result.seconds, 20.0);
        // Exactly one newline on stderr: a single line of error.
        EXPECT_EQ (std::count (result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1) << result.errorOutput;
        // rfind from position 0 can only match at the start, so this is a starts-with test.
        EXPECT_EQ (result.errorOutput.rfind ("halvane-render: ", 0), 0u) << result.errorOutput;
        // Also catches an output or temporary file created under a name that is not valid UTF-8.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), fixtures) << "a file was left behind";
        juce::MemoryBlock now;
        EXPECT_TRUE (in.loadFileAsData (now));
        // The cases that name the input as the output must not have written over it.
        EXPECT_EQ (now, inputBytes) << "the input changed";
    }
}

// --save-state with only a program and a --set writes a state file without any audio. Restoring it
// must give the program's name and index and the set values, and rendering from it must give the
// same bytes as giving the settings on the command line.
TEST_F (RenderTool, SavedStateReproducesTheSettings)
{
    const double rate = 44100.0;
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, testSignal (2, 3000, rate), rate);
    const auto state = folder.getChildFile ("session.bin");

    // Only the state: no input or output needed.
    const auto saved = run ({ "--program", "Electric Crunch", "--set", "tubeType=Clean", "--save-state", state.getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (state.loadFileAsData (bytes));
    HalvaneProcessor restored;
    // restoreState takes the raw bytes and reports whether they were accepted.
    ASSERT_TRUE (restored.restoreState (bytes.getData(), static_cast<int> (bytes.getSize())));
    EXPECT_EQ (restored.getPresetName(), "Electric Crunch");
    EXPECT_EQ (restored.getCurrentProgram(), 12);
    EXPECT_EQ (getPlain (restored, halvane::params::tubeType), 0.0f);
    // tubeDrive is not set on the command line, so this is program 12's own value, stored as plain
    // 0.4.
    EXPECT_FLOAT_EQ (getPlain (restored, halvane::params::tubeDrive), 0.4f);

    // Rendering with it sounds like rendering with the settings themselves.
    const auto fromSettings = folder.getChildFile ("a.wav");
    const auto fromState = folder.getChildFile ("b.wav");
    // The settings given directly, by program index and choice index.
    ASSERT_EQ (run ({ in.getFullPathName(), fromSettings.getFullPathName(), "-q", "--program", "12", "--set", "tubeType=0" }).exitCode, 0);
    ASSERT_EQ (run ({ in.getFullPathName(), fromState.getFullPathName(), "-q", "--state", state.getFullPathName() }).exitCode, 0);
    // Whole-file byte equality, headers included.
    EXPECT_EQ (fromSettings.loadFileAsString(), fromState.loadFileAsString());
}

//==============================================================================
namespace
{
/** A 16-bit AIFF file, written byte by byte (big-endian; the rate as an 80-bit extended float). */
void writeAiff16 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    // Samples are written frame by frame with the channels interleaved, scaled by 32768, rounded
    // and clamped to 16 bits. For example, 0.6 gives 19660.8, which rounds to 19661.
    juce::MemoryOutputStream sound;
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            sound.writeShortBigEndian (static_cast<short> (juce::jlimit (-32768, 32767, juce::roundToInt (buffer.getSample (c, n) * 32768.0f))));

    // For 44100 Hz, frexp gives mantissa 44100/65536 ≈ 0.6729 with exponent 16.
    int exponent = 0;
    const double mantissa = std::frexp (rate, &exponent);   // rate = mantissa * 2^exponent, mantissa in [0.5, 1)
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // The FORM size counts "AIFF" (4), the COMM header and body (8 + 18), the SSND header and its
    // offset and block size (8 + 8), and the samples. For 20000 stereo frames that is 46 + 80000 =
    // 80046.
    out.writeIntBigEndian (static_cast<int> (4 + 8 + 18 + 8 + 8 + sound.getDataSize()));
    // The form type and the COMM chunk's id, written in one call.
    out.write ("AIFFCOMM", 8);
    // The COMM body: channels (2 bytes), frames (4), sample size (2) and the 10-byte rate.
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (static_cast<short> (buffer.getNumChannels()));
    out.writeIntBigEndian (buffer.getNumSamples());
    out.writeShortBigEndian (16);
    // The 80-bit format's exponent is biased by 16383 for a mantissa in [1, 2), while frexp's lies
    // in [0.5, 1); hence exponent - 1. For 44100 the result is 16383 + 15 = 16398.
    out.writeShortBigEndian (static_cast<short> (16383 + exponent - 1));
    // mantissa·2^64 puts the leading 1 at bit 63, the format's explicit integer bit. The value is
    // at least 2^63, so it is converted through uint64 before being passed on as int64.
    out.writeInt64BigEndian (static_cast<juce::int64> (static_cast<juce::uint64> (std::ldexp (mantissa, 64))));
    out.write ("SSND", 4);
    // The SSND size covers its offset and block-size fields and the samples.
    out.writeIntBigEndian (static_cast<int> (8 + sound.getDataSize()));
    // Offset and block size both 0: the samples start right after these two fields.
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out << sound.getMemoryBlock();
    // Replaces the file in one write of the finished bytes.
    file.replaceWithData (out.getData(), out.getDataSize());
}

/** A 16-bit FLAC file, encoded with libFLAC (with the MD5 of its audio in its header). */
void writeFlac16 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    // Sets channels, 16 bits, rate and the frame count before init, then encodes the same rounded
    // and clamped samples as the AIFF writer. The frame count is the one the truncation test's
    // message quotes as promised.
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, static_cast<unsigned> (buffer.getNumChannels()));
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, static_cast<unsigned> (rate));
    FLAC__stream_encoder_set_total_samples_estimate (encoder, static_cast<FLAC__uint64> (buffer.getNumSamples()));
    // ASSERT_EQ returns from this helper if the file cannot be opened for encoding.
    ASSERT_EQ (FLAC__stream_encoder_init_file (encoder, file.getFullPathName().toRawUTF8(), nullptr, nullptr),
               FLAC__STREAM_ENCODER_INIT_STATUS_OK);
    // libFLAC takes interleaved 32-bit integers holding 16-bit values.
    std::vector<FLAC__int32> interleaved;
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            interleaved.push_back (juce::jlimit (-32768, 32767, juce::roundToInt (buffer.getSample (c, n) * 32768.0f)));
    // The count is in frames, samples per channel, not in interleaved values.
    EXPECT_TRUE (FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), static_cast<unsigned> (buffer.getNumSamples())));
    // finish flushes the last frames and completes the file's metadata.
    EXPECT_TRUE (FLAC__stream_encoder_finish (encoder));
    // The encoder is freed after finish, whatever finish returned.
    FLAC__stream_encoder_delete (encoder);
}

/** Cuts a file to its first `bytes` bytes. */
void truncateTo (const juce::File& file, juce::int64 bytes)
{
    // std::filesystem::resize_file throws filesystem_error if the file cannot be resized.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), static_cast<std::uintmax_t> (bytes));
}

/** Integrated loudness of a file as the renderer measures it. */
double loudnessOf (const juce::AudioBuffer<float>& buffer, double rate)
{
    // One pass over the whole buffer after prepare, then the integrated result.
    halvane::tools::IntegratedLoudness meter;
    meter.prepare (rate);
    meter.process (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
    return meter.lufs();
}

/** The plain value a processor holds after restoring a state file. */
float plainAfterState (const juce::File& state, halvane::params::Index parameter)
{
    // Gives NaN when the state cannot be loaded or restored. EXPECT_NEAR against NaN fails, so
    // such a case shows up as a failed check.
    juce::MemoryBlock bytes;
    if (! state.loadFileAsData (bytes))
        return std::nanf ("");
    HalvaneProcessor restored;
    if (! restored.restoreState (bytes.getData(), static_cast<int> (bytes.getSize())))
        return std::nanf ("");
    return getPlain (restored, parameter);
}

/** The number just before suffix in text ("...: 12 samples above" gives 12 for " samples above"). */
juce::int64 numberBefore (const juce::String& text, const juce::String& suffix)
{
    // If suffix is absent, upToFirstOccurrenceOf returns the whole text, and its last word is
    // parsed instead.
    const auto upTo = text.upToFirstOccurrenceOf (suffix, false, false);
    // The word after the last space: "…: 1234 samples above 0 dBFS" gives "1234". Text that is not
    // a number parses as 0.
    return upTo.fromLastOccurrenceOf (" ", false, false).getLargeIntValue();
}
} // namespace

// Four inputs differing in channels, rate and sample format are rendered as one batch with one job
// and with two. Each batch output must equal, byte for byte, the file a single render with the
// same options writes.
TEST_F (RenderTool, ABatchWritesWhatSingleRendersWriteWhateverTheJobCount)
{
    // Different layouts, rates and sample formats in one batch.
    struct Input { const char* name; int channels; double rate; int bits; };
    // Mono and stereo, at 44.1, 48 and 96 kHz, as float, 24-bit and 16-bit.
    const Input inputs[] = { { "a.wav", 2, 44100.0, 32 }, { "b.wav", 1, 48000.0, 24 }, { "c.wav", 2, 96000.0, 16 }, { "d.wav", 2, 44100.0, 16 } };
    juce::StringArray inputPaths;
    for (const auto& i : inputs)
    {
        const auto file = folder.getChildFile (i.name);
        // 0.3 s of signal: 13230, 14400 and 28800 frames at these rates.
        writeWav (file, testSignal (i.channels, static_cast<int> (i.rate * 0.3), i.rate), i.rate, i.bits);
        inputPaths.add (file.getFullPathName());
    }

    // A program, a 16-bit output with a threshold, and a 24-bit output matched in loudness at
    // another oversampling rate.
    const juce::StringArray optionSets[] = {
        { "--program", "12" },
        { "--bits", "16", "--set", "compThreshold=-30dB" },
        { "--bits", "24", "--match", "--set", "oversample=x4" },
    };
    for (const auto& options : optionSets)
    {
        SCOPED_TRACE (options.joinIntoString (" ").toStdString());
        for (const auto* jobs : { "1", "2" })
        {
            // One output folder per job count, so the two batches' files can be compared.
            const auto batch = folder.getChildFile (juce::String ("batch-") + jobs);
            juce::StringArray args (inputPaths);
            // -o names the folder that the batch writes into.
            args.addArray ({ "-q", "-o", batch.getFullPathName(), "-j", jobs });
            args.addArray (options);
            const auto result = run (args);
            ASSERT_EQ (result.exitCode, 0) << result.output;
        }
        for (const auto& i : inputs)
        {
            // Overwritten by each input's single render.
            const auto single = folder.getChildFile ("single.wav");
            juce::StringArray args { folder.getChildFile (i.name).getFullPathName(), single.getFullPathName(), "-q" };
            args.addArray (options);
            ASSERT_EQ (run (args).exitCode, 0);

            juce::MemoryBlock expected, one, two;
            ASSERT_TRUE (single.loadFileAsData (expected));
            ASSERT_TRUE (folder.getChildFile ("batch-1").getChildFile (i.name).loadFileAsData (one));
            ASSERT_TRUE (folder.getChildFile ("batch-2").getChildFile (i.name).loadFileAsData (two));
            EXPECT_EQ (one, expected) << i.name;
            EXPECT_EQ (two, expected) << i.name;
        }
        // Removed so the next option set's batches start in new folders.
        folder.getChildFile ("batch-1").deleteRecursively();
        folder.getChildFile ("batch-2").deleteRecursively();
    }
}

// A batch writes each output under its input's name with a .wav extension, and prints one table: a
// heading, a row per input in order, the latency and a total. Two inputs that map to the same
// output name are refused before the folder is made.
TEST_F (RenderTool, ABatchNamesOutputsAfterInputsAndReportsOneTable)
{
    const double rate = 44100.0;
    const auto wav = folder.getChildFile ("take one.wav");
    const auto aiff = folder.getChildFile ("take two.aiff");
    writeWav (wav, testSignal (2, 20000, rate), rate);
    // A WAV and an AIFF, so that the renamed output shows.
    writeAiff16 (aiff, testSignal (2, 20000, rate), rate);
    const auto out = folder.getChildFile ("out");   // created by the renderer

    const auto result = run ({ wav.getFullPathName(), aiff.getFullPathName(), "-o", out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (out.getChildFile ("take one.wav").existsAsFile());
    // take two.aiff becomes take two.wav.
    EXPECT_TRUE (out.getChildFile ("take two.wav").existsAsFile());
    const auto lines = juce::StringArray::fromLines (result.output.trim());
    ASSERT_EQ (lines.size(), 5) << result.output;   // heading, two rows, latency, total
    EXPECT_TRUE (lines[1].startsWith ("take one.wav"));
    EXPECT_TRUE (lines[2].startsWith ("take two.aiff"));
    // The total line counts the files.
    EXPECT_TRUE (lines[4].startsWith ("total:    2 files")) << lines[4];

    // Two inputs with one output name are refused before anything is written.
    const auto clash = folder.getChildFile ("take one.aiff");
    // Maps to take one.wav, like the WAV already in the list.
    writeAiff16 (clash, testSignal (2, 2000, rate), rate);
    const auto refused = run ({ wav.getFullPathName(), clash.getFullPathName(), "-o", folder.getChildFile ("out2").getFullPathName() });
    // Exit code 1, specifically.
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("would both be written to")) << refused.output;
    EXPECT_FALSE (folder.getChildFile ("out2").exists());   // not even the folder
}

// Inputs cut short must fail with exit code 1 and a one-line message that compares the frames the
// header promises with the frames the file holds, and no output may be written. FLAC files are
// decoded to count frames and check their checksum. In a batch, only the cut file fails.
TEST_F (RenderTool, ATruncatedOrDamagedInputIsRefusedAndNothingWritten)
{
    const double rate = 44100.0;
    const auto signal = testSignal (2, 44100, rate);

    struct Case
    {
        const char* what;
        const char* name;
        int bits;                 // 0: AIFF, 16 bits
        double keep;              // the share of the sample data left in the file
        juce::int64 extraCut;     // bytes cut besides
        const char* expected;     // in the message
    };
    // The expected texts follow from 44100 frames: 80 % leaves 35280 frames, a single missing byte
    // leaves 44099 whole frames, and half leaves 22050.
    const Case cases[] = {
        { "float WAV cut to 80 %", "f.wav", 32, 0.8, 0, "promises 44100 frames (1.00 s) of audio, the file holds 35280 frames (0.80 s)" },
        { "16-bit WAV short by a byte", "s.wav", 16, 1.0, 1, "the file holds 44099 frames" },
        { "24-bit WAV with its header only", "h.wav", 24, 0.0, 0, "the file holds 0 frames" },
        { "AIFF cut in half", "a.aiff", 0, 0.5, 0, "the file holds 22050 frames (0.50 s)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto in = folder.getChildFile (c.name);
        if (c.bits == 0)
            writeAiff16 (in, signal, rate);
        else
            writeWav (in, signal, rate, c.bits);
        // Bytes per stereo frame: 8 for float, 4 for 16-bit and AIFF, 6 for 24-bit.
        const int frameBytes = 2 * (c.bits == 0 ? 2 : c.bits / 8);
        const auto dataBytes = static_cast<juce::int64> (signal.getNumSamples()) * frameBytes;
        // The cut assumes the samples end the file: it drops the whole data, adds back keep's
        // share and takes extraCut more. For float at 0.8, 352800 data bytes become 282240, which
        // is 35280 frames.
        truncateTo (in, in.getSize() - dataBytes + static_cast<juce::int64> (c.keep * static_cast<double> (dataBytes)) - c.extraCut);

        const auto out = folder.getChildFile ("out.wav");
        const auto result = run ({ in.getFullPathName(), out.getFullPathName() });
        // Exit code 1, as for the other refused inputs.
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.startsWith ("halvane-render: input is truncated: its header")) << result.output;
        EXPECT_TRUE (result.output.contains (c.expected)) << result.output;
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
        EXPECT_FALSE (out.exists());
        // Only the input is left; it is deleted below so the next case counts from an empty
        // folder.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
        in.deleteFile();
    }

    // FLAC: decoded to count its frames and check its checksums.
    const auto flac = folder.getChildFile ("f.flac");
    const auto flacOut = folder.getChildFile ("flac.wav");
    writeFlac16 (flac, signal, rate);
    // Exit code 0 for the complete file, so the failures below come from the spoiling.
    ASSERT_EQ (run ({ flac.getFullPathName(), flacOut.getFullPathName(), "-q" }).exitCode, 0);   // whole: rendered
    flacOut.deleteFile();
    juce::MemoryBlock flacBytes;
    ASSERT_TRUE (flac.loadFileAsData (flacBytes));
    struct FlacCase { const char* what; std::function<void()> spoil; const char* expected; };
    const FlacCase flacCases[] = {
        { "FLAC cut to 60 %", [&] { truncateTo (flac, static_cast<juce::int64> (flacBytes.getSize() * 6 / 10)); },
          "input is truncated: its header promises 44100 frames (1.00 s) of audio, the file holds " },
        { "FLAC with a byte changed", [&] {
              auto bytes = flacBytes;
              // XOR with 0x5a changes the middle byte whatever its value, so the audio no longer
              // matches the header's checksum.
              static_cast<char*> (bytes.getData())[bytes.getSize() / 2] ^= 0x5a;
              flac.replaceWithData (bytes.getData(), bytes.getSize()); },
          "input is damaged: its audio does not decode to what its header's checksum says" },
    };
    for (const auto& c : flacCases)
    {
        SCOPED_TRACE (c.what);
        c.spoil();
        const auto result = run ({ flac.getFullPathName(), flacOut.getFullPathName() });
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.startsWith (juce::String ("halvane-render: ") + c.expected)) << result.output;
        EXPECT_FALSE (flacOut.exists());
        // Restores the undamaged file for the next case.
        flac.replaceWithData (flacBytes.getData(), flacBytes.getSize());
    }
    flac.deleteFile();

    // A complete file is not taken for a truncated one, also with a chunk after its samples; in
    // a batch the truncated file fails alone.
    const auto good = folder.getChildFile ("good.wav");
    // The appended LIST chunk, four bytes long and holding INFO, follows the samples, so it must
    // not be counted as missing frames or as audio.
    writeWav (good, signal, rate, 16);
    good.appendData ("LIST\x04\0\0\0INFO", 12);
    const auto cut = folder.getChildFile ("cut.wav");
    writeWav (cut, signal, rate, 16);
    // 1000 bytes are 250 frames of 16-bit stereo.
    truncateTo (cut, cut.getSize() - 1000);
    const auto batch = run ({ good.getFullPathName(), cut.getFullPathName(), "-q", "-o", folder.getChildFile ("out").getFullPathName() });
    EXPECT_EQ (batch.exitCode, 1);
    EXPECT_TRUE (batch.output.contains ("input is truncated")) << batch.output;
    // A batch with one bad file reports the failure count and exits with 1, yet still writes the
    // good file.
    EXPECT_TRUE (batch.output.contains ("1 of 2 files failed")) << batch.output;
    EXPECT_TRUE (folder.getChildFile ("out/good.wav").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("out/cut.wav").exists());
}

// The limiter is turned off, 12 dB of trim is added and oversampling is off, which drives the
// signal above 0 dBFS. The float render keeps those samples and its warning counts them. A 16-bit
// render without dither counts the same samples and also reports how many it clipped.
TEST_F (RenderTool, SamplesAboveFullScaleAreCountedAndClippingReported)
{
    // The limiter off and 12 dB of output trim push a loud sine well above 0 dBFS.
    const double rate = 44100.0;
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, testSignal (2, 20000, rate), rate);
    // Each --set names one parameter; switch and choice values are given by name.
    const juce::StringArray loud { "--set", "limiterEnabled=off", "--set", "outputTrim=12", "--set", "oversample=OFF" };

    const auto floatOut = folder.getChildFile ("float.wav");
    auto args = juce::StringArray { in.getFullPathName(), floatOut.getFullPathName(), "-q" };
    args.addArray (loud);
    const auto floatRun = run (args);
    ASSERT_EQ (floatRun.exitCode, 0) << floatRun.output;
    double r = 0.0;
    const auto rendered = readWav (floatOut, r);
    // overs counts |x| > 1 as the float file holds it; clipped counts samples whose 16-bit code
    // leaves the range.
    juce::int64 overs = 0, clipped = 0;
    for (int c = 0; c < rendered.getNumChannels(); ++c)
        for (int n = 0; n < rendered.getNumSamples(); ++n)
        {
            const double x = rendered.getSample (c, n);
            overs += std::abs (x) > 1.0 ? 1 : 0;
            // Half-up rounding can clip without being over: 0.99999 gives floor(32767.67 + 0.5) =
            // 32768, which is clipped, while -1.0 gives -32768, which is neither.
            const double code = std::floor (x * 32768.0 + 0.5);
            clipped += code > 32767.0 || code < -32768.0 ? 1 : 0;
        }
    // At least 1000 overs, so the counts below test something.
    ASSERT_GT (overs, 1000);
    EXPECT_TRUE (floatRun.output.startsWith ("halvane-render: warning: " + floatOut.getFullPathName())) << floatRun.output;
    // The warning's count must equal the overs counted here.
    EXPECT_EQ (numberBefore (floatRun.output, " samples above 0 dBFS"), overs) << floatRun.output;
    EXPECT_TRUE (floatRun.output.contains ("kept in the 32-bit float file")) << floatRun.output;

    // In a 16-bit file (no dither, so the count is exact) the same samples are over, and clipped.
    const auto intOut = folder.getChildFile ("int.wav");
    // --no-dither makes the conversion plain rounding, so the clip count is exact.
    args = juce::StringArray { in.getFullPathName(), intOut.getFullPathName(), "-q", "--bits", "16", "--no-dither" };
    args.addArray (loud);
    const auto intRun = run (args);
    ASSERT_EQ (intRun.exitCode, 0) << intRun.output;
    EXPECT_EQ (numberBefore (intRun.output, " samples above 0 dBFS"), overs) << intRun.output;
    // The 16-bit clip count, which may differ from the overs for the reason given above.
    EXPECT_EQ (numberBefore (intRun.output, " samples clipped in the 16-bit file"), clipped) << intRun.output;
    const auto written = readWav (intOut, r);
    // Each 16-bit sample is the float render's sample rounded half up and clamped to the 16-bit
    // range.
    for (int c = 0; c < rendered.getNumChannels(); ++c)
        for (int n = 0; n < rendered.getNumSamples(); ++n)
            ASSERT_EQ (written.getSample (c, n) * 32768.0f,
                       static_cast<float> (juce::jlimit (-32768.0, 32767.0, std::floor (rendered.getSample (c, n) * 32768.0 + 0.5))));

    // Nothing above full scale: no warning at all.
    const auto quiet = run ({ in.getFullPathName(), folder.getChildFile ("q.wav").getFullPathName(), "-q", "--bits", "16" });
    // Default settings and 16 bits: exit code 0 and not a word of output under -q.
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.output, "");
}

// A float render serves as the exact signal. Renders at 16 and 24 bits with dither, and at 16 bits
// without it, are compared with it in units of their LSB: the RMS error, the mean (DC) and the
// largest error.
TEST_F (RenderTool, DitherAddsHalfAnLsbOfWhiteNoiseWithoutDc)
{
    const double rate = 48000.0;
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, testSignal (2, 48000, rate), rate);
    const auto reference = folder.getChildFile ("float.wav");
    // The default output is float, so this file holds the unquantised result.
    ASSERT_EQ (run ({ in.getFullPathName(), reference.getFullPathName(), "-q" }).exitCode, 0);
    double r = 0.0;
    const auto exact = readWav (reference, r);

    struct Case { int bits; bool dither; double rmsLsb; double tolerance; };
    // TPDF: rounding's 1/12 LSB^2 and the dither's 1/6; without it, rounding alone (1/sqrt(12)).
    for (const auto& c : { Case { 16, true, 0.5, 0.01 }, Case { 24, true, 0.5, 0.01 }, Case { 16, false, std::sqrt (1.0 / 12.0), 0.01 } })
    {
        SCOPED_TRACE (std::to_string (c.bits) + (c.dither ? " bits, dithered" : " bits, rounded"));
        const auto out = folder.getChildFile ("out.wav");
        juce::StringArray args { in.getFullPathName(), out.getFullPathName(), "-q", "--bits", juce::String (c.bits) };
        if (! c.dither)
            args.add ("--no-dither");
        ASSERT_EQ (run (args).exitCode, 0);
        const auto written = readWav (out, r);

        // An LSB of full scale 1.0: 2^(1 - bits), which is 1/32768 at 16 bits.
        const double lsb = std::ldexp (1.0, 1 - c.bits);
        double sum = 0.0, sumSquares = 0.0, largest = 0.0;
        // 48000 frames × 2 channels = 96000 errors.
        const auto count = static_cast<double> (exact.getNumSamples() * exact.getNumChannels());
        for (int ch = 0; ch < exact.getNumChannels(); ++ch)
            for (int n = 0; n < exact.getNumSamples(); ++n)
            {
                // Computed in double so that the float samples' difference is not rounded again.
                const double e = (static_cast<double> (written.getSample (ch, n)) - exact.getSample (ch, n)) / lsb;
                sum += e;
                sumSquares += e * e;
                largest = std::max (largest, std::abs (e));
            }
        // The targets are 0.5 LSB with dither and √(1/12) ≈ 0.2887 LSB without.
        EXPECT_NEAR (std::sqrt (sumSquares / count), c.rmsLsb, c.tolerance);
        EXPECT_NEAR (sum / count, 0.0, 0.01);
        // A dithered error stays under 1.5 LSB; a rounding error stays within 0.5, with 1e-6
        // allowed for the float samples.
        EXPECT_LE (largest, c.dither ? 1.5 : 0.5 + 1e-6);
    }
}

// With --match, a render made far louder by 9 dB of trim and program 12 is scaled back to the
// input's integrated loudness, within 0.05 LU. A silent input gets a gain of +0.00 dB.
TEST_F (RenderTool, MatchScalesTheOutputToTheInputsLoudness)
{
    const double rate = 44100.0;
    const auto in = folder.getChildFile ("in.wav");
    // Five seconds, long enough for an integrated loudness.
    const auto input = testSignal (2, 5 * 44100, rate);
    writeWav (in, input, rate);
    const auto out = folder.getChildFile ("out.wav");

    // Much louder than the input without the match.
    const auto result = run ({ in.getFullPathName(), out.getFullPathName(), "--match", "--set", "outputTrim=9", "--program", "12" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("match")) << result.output;   // the table's column of gains
    double r = 0.0;
    // Both are measured with the same meter, loudnessOf.
    EXPECT_NEAR (loudnessOf (readWav (out, r), rate), loudnessOf (input, rate), 0.05);

    // Silence in, silence out: the level is left alone.
    const auto silent = folder.getChildFile ("silent.wav");
    // One second of zeros: its loudness gives no level to match, and the reported gain must be
    // +0.00 dB.
    juce::AudioBuffer<float> nothing (2, 44100);
    nothing.clear();
    writeWav (silent, nothing, rate);
    const auto quiet = run ({ silent.getFullPathName(), folder.getChildFile ("s.wav").getFullPathName(), "--match" });
    ASSERT_EQ (quiet.exitCode, 0) << quiet.output;
    EXPECT_TRUE (quiet.output.contains ("+0.00 dB")) << quiet.output;
}

// Each --set text is saved to a state and the value read back. The editor's own parser must give
// the listed plain value for the same text, and the state must hold that value to within half of
// the parameter's step.
TEST_F (RenderTool, SetReadsWhatTheEditorsValueEntryReads)
{
    using halvane::params::Index;
    namespace params = halvane::params;
    struct Case
    {
        Index parameter;
        const char* text;
        // These are the plain values that the editor's parser produces for each text.
        float plain;   // what the editor's parser gives (tests/plugin/ValueParserTest.cpp checks its laws)
    };
    const Case cases[] = {
        { params::compThreshold, "-20dB", 0.5f },
        { params::compThreshold, "-20", 0.5f },
        { params::eqHmFreq, "1.5k", 1500.0f },
        { params::compRelease, "1.2 s", 1.0f },
        { params::compMix, "50%", 0.5f },
        { params::tubeDrive, "4", 0.4f },
        { params::compOutput, "off", 0.0f },
        { params::limiterCeiling, "-0.5 dB", 0.975f },
        { params::temperature, "40", 40.0f },
        { params::inputTrim, "+20 dB", 12.0f },   // beyond the range: its end, as the editor sets it
        { params::compType, "VCA", 1.0f },
        { params::compType, "0", 0.0f },
        { params::oversample, "x4", 2.0f },
        { params::msMode, "precision", 1.0f },
        { params::hpfEnabled, "on", 1.0f },
        { params::eqEnabled, "off", 0.0f },
    };

    for (const auto& c : cases)
    {
        // Used as the --set key and in the trace.
        const auto id = juce::String (params::id (c.parameter));
        SCOPED_TRACE ((id + "=" + c.text).toStdString());
        const auto state = folder.getChildFile ("state.bin");
        // No audio is rendered; only the state file is written.
        const auto result = run ({ "--set", id + "=" + c.text, "--save-state", state.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // The editor's own function on the same text, and the value it stands for.
        const auto parsed = halvane::parseSettingValue (c.parameter, c.text);
        ASSERT_TRUE (parsed.has_value());
        EXPECT_NEAR (*parsed, c.plain, 1e-4f);
        // A stored value snapped to the nearest step lies within half a step; the 1e-6 allows for
        // float rounding.
        EXPECT_NEAR (plainAfterState (state, c.parameter), c.plain, params::info (c.parameter).interval / 2.0f + 1e-6f);
    }
}

// --list-parameters prints a heading and one row per parameter, in the parameter order. Each row's
// default, typed back with its unit, must parse to the default. --list-programs prints each
// factory program's index and name.
TEST_F (RenderTool, ListsTheParametersInTheUnitsSetTakesAndThePrograms)
{
    namespace params = halvane::params;
    const auto listing = run ({ "--list-parameters" });
    ASSERT_EQ (listing.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (listing.output.trim());
    // The heading line plus one line per parameter.
    ASSERT_EQ (lines.size(), params::count + 1);
    // Splits a line at runs of two or more spaces, so "compRatio  Ratio  1.5 .. 50  :1  5.87"
    // gives five cells while "1.5 .. 50" stays one.
    const auto columns = [] (const juce::String& line)
    {
        // Columns are at least two spaces apart; a cell has at most one space in a row.
        juce::StringArray cells;
        // Each pass takes the text up to the next double space, then moves past it and past any
        // further spaces.
        for (auto rest = line.trim(); rest.isNotEmpty(); rest = rest.fromFirstOccurrenceOf ("  ", false, false).trimStart())
        {
            cells.add (rest.upToFirstOccurrenceOf ("  ", false, false));
            // The last cell has no double space after it; without this break the loop would add it
            // a second time.
            if (! rest.contains ("  "))
                break;
        }
        return cells;
    };
    EXPECT_EQ (columns (lines[0]), juce::StringArray ({ "id", "name", "range", "unit", "default" }));

    struct Row { params::Index parameter; const char* range; const char* unit; const char* defaultValue; };
    // tubeDrive's row has no unit and thus four cells; choices and switches list their names with
    // "choice" or "switch" as the unit.
    const Row rows[] = {
        { params::compThreshold, "-40 .. 0", "dB", "0" },
        { params::compRelease, "50 .. 1200", "ms", "337.5" },
        { params::compOutput, "off .. 12.04", "dB", "0" },
        { params::compRatio, "1.5 .. 50", ":1", "5.87" },
        { params::tubeDrive, "0 .. 10", "", "0" },
        { params::eqHmFreq, "800 .. 12000", "Hz", "3000" },
        { params::compMix, "0 .. 100", "%", "100" },
        { params::compType, "Vari-Mu, VCA", "choice", "Vari-Mu" },
        { params::hpfEnabled, "off, on", "switch", "off" },
        { params::outputTrim, "-12 .. 12", "dB", "2" },
    };
    for (const auto& row : rows)
    {
        // Row i of the listing is line i + 1, after the heading.
        const auto cells = columns (lines[row.parameter + 1]);
        SCOPED_TRACE (lines[row.parameter + 1].toStdString());
        ASSERT_GE (cells.size(), 4);
        EXPECT_EQ (cells[0], params::id (row.parameter));
        EXPECT_EQ (cells[1], params::info (row.parameter).name);
        EXPECT_EQ (cells[2], row.range);
        // A four-cell row has an empty unit column.
        EXPECT_EQ (cells.size() == 5 ? cells[3] : juce::String(), row.unit);
        // The default is the last cell whether the row has four or five.
        EXPECT_EQ (cells[cells.size() - 1], row.defaultValue);
    }

    // Every knob's default, typed back as listed, is the default: the listing speaks --set's language.
    for (int p = 0; p < params::count; ++p)
    {
        const auto parameter = static_cast<params::Index> (p);
        const auto& info = params::info (parameter);
        const auto cells = columns (lines[p + 1]);
        // Only floating parameters append their unit, as in "337.5ms"; a choice or switch default
        // such as "Vari-Mu" or "off" is typed alone, since "choice" and "switch" are not units.
        const auto text = cells[cells.size() - 1] + (info.kind == params::Kind::floating && cells.size() == 5 ? cells[3] : juce::String());
        const auto parsed = halvane::parseSettingValue (parameter, text.toStdString());
        ASSERT_TRUE (parsed.has_value()) << info.id << " " << text;
        // Choices and switches must give their default exactly; numbers only to within half a
        // step.
        EXPECT_NEAR (*parsed, info.defaultValue, info.kind == params::Kind::floating ? info.interval / 2.0f + 1e-6f : 0.0f) << info.id;
    }

    const auto programs = run ({ "--list-programs" });
    ASSERT_EQ (programs.exitCode, 0);
    const auto programLines = juce::StringArray::fromLines (programs.output.trim());
    // One line per factory program.
    ASSERT_EQ (programLines.size(), halvane::kNumFactoryPresets);
    for (int i = 0; i < halvane::kNumFactoryPresets; ++i)
        EXPECT_EQ (programLines[i].trim(), juce::String (i) + "  " + juce::String::fromUTF8 (halvane::kFactoryPresets[static_cast<size_t> (i)].name));
}

// The option names in --help and in the manual page's source must be the same sets, so neither
// names an option the other lacks.
TEST (RenderToolManual, TheManualPageAndTheUsageNameTheSameOptions)
{
    const auto help = run ({ "--help" });
    ASSERT_EQ (help.exitCode, 0);
    // The page's escaped minus signs are turned into hyphens so its options read as "--name", as
    // in the help text.
    const auto page = juce::File (HALVANE_SOURCE_DIR "/resources/linux/halvane-render.1.in").loadFileAsString().replace ("\\-", "-");
    ASSERT_TRUE (page.isNotEmpty());

    // Collects every "--" followed by lowercase letters and hyphens; order and repeats do not
    // count.
    const auto optionsIn = [] (const juce::String& text)
    {
        std::set<juce::String> found;
        for (auto rest = text; rest.contains ("--");)
        {
            // Each pass moves past one "--", so the loop ends.
            rest = rest.fromFirstOccurrenceOf ("--", false, false);
            // "--block-size N" gives "block-size"; a bare "--" gives an empty name, which is
            // skipped.
            const auto name = rest.initialSectionContainingOnly ("abcdefghijklmnopqrstuvwxyz-");
            if (name.isNotEmpty())
                found.insert ("--" + name);
        }
        return found;
    };
    EXPECT_EQ (optionsIn (help.output), optionsIn (page));
}
