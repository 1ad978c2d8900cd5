// halvane-render as a user runs it: a round trip that matches the processor sample for sample,
// latency compensation, and every kind of bad input failing cleanly without leaving a file.

#include "../plugin/TestHelpers.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTempFolder.h"
#include "tools/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace halvane::test;

namespace
{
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
    int exitCode = -1;
    std::string errorOutput;
    double seconds = 0.0;
};

RawResult runRaw (const std::vector<std::string>& args, double timeoutSeconds = 20.0)
{
    int errors[2];
    if (::pipe (errors) != 0)
        return {};

    std::vector<char*> argv;
    std::string exe = HALVANE_RENDER_EXE;
    argv.push_back (exe.data());
    std::vector<std::string> copies (args);
    for (auto& a : copies)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    const auto started = std::chrono::steady_clock::now();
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
    while (::waitpid (pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count() > timeoutSeconds)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            ::close (errors[0]);
            result.seconds = timeoutSeconds;
            return result;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    char chunk[4096];
    for (ssize_t got; (got = ::read (errors[0], chunk, sizeof (chunk))) > 0;)
        result.errorOutput.append (chunk, static_cast<size_t> (got));
    ::close (errors[0]);
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    return result;
}

juce::AudioBuffer<float> testSignal (int channels, int samples, double rate)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            buffer.setSample (c, n, static_cast<float> (0.6 * std::sin (2.0 * 3.141592653589793 * (220.0 + 110.0 * c) * n / rate)
                                                        * std::exp (-3.0 * n / rate)));
    return buffer;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 32)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    auto writer = halvane::createWavWriter (stream, rate, buffer.getNumChannels(), bits);
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> buffer;
    if (reader == nullptr)
        return buffer;
    rate = reader->sampleRate;
    buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

/** What the processor gives for the same input, block size and settings, run in-process. */
juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input, double rate, int blockSize,
                                          int oversampleIndex, int extraTail)
{
    HalvaneProcessor processor;
    setPlain (processor, halvane::params::oversample, static_cast<float> (oversampleIndex));
    prepare (processor, rate, blockSize, input.getNumChannels());
    const int total = input.getNumSamples() + extraTail;
    juce::AudioBuffer<float> all (input.getNumChannels(), total);
    all.clear();
    for (int c = 0; c < input.getNumChannels(); ++c)
        all.copyFrom (c, 0, input, c, 0, input.getNumSamples());
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        juce::AudioBuffer<float> view (all.getArrayOfWritePointers(), all.getNumChannels(), start, std::min (blockSize, total - start));
        processor.processBlock (view, midi);
    }
    return all;
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (scratch.isValid());
        folder = scratch.get();
    }

    halvane::test::ScopedTempFolder scratch { "halvane-render-test" };
    juce::File folder;
};
} // namespace

TEST_F (RenderTool, OutputMatchesTheProcessorWithLatencyCompensated)
{
    struct Case { int channels; int oversample; int blockSize; };
    for (const auto& c : { Case { 2, 1, 512 }, Case { 1, 2, 100 }, Case { 2, 0, 64 } })
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch, oversample " + juce::String (c.oversample));
        const double rate = 44100.0;
        const auto input = testSignal (c.channels, 9000, rate);
        const auto in = folder.getChildFile ("in.wav");
        const auto out = folder.getChildFile ("out.wav");
        writeWav (in, input, rate);

        const auto result = run ({ in.getFullPathName(), out.getFullPathName(), "--quiet", "--block-size", juce::String (c.blockSize),
                                   "--set", "oversample=" + juce::String (c.oversample) });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        double outRate = 0.0;
        const auto rendered = readWav (out, outRate);
        EXPECT_EQ (outRate, rate);
        ASSERT_EQ (rendered.getNumChannels(), c.channels);
        ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());

        const int latency = c.oversample == 0 ? 0 : (c.oversample == 1 ? 123 : 184);
        const auto direct = processDirectly (input, rate, c.blockSize, c.oversample, latency);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int n = 0; n < rendered.getNumSamples(); ++n)
                ASSERT_EQ (rendered.getSample (ch, n), direct.getSample (ch, n + latency)) << "sample " << n;
    }
}

TEST_F (RenderTool, NoCompensateKeepsTheLatencyAndPrintsASummary)
{
    const double rate = 48000.0;
    const auto input = testSignal (2, 4000, rate);
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, input, rate, 24);

    const auto compensated = folder.getChildFile ("a.wav");
    const auto raw = folder.getChildFile ("b.wav");
    const auto summary = run ({ in.getFullPathName(), compensated.getFullPathName() });
    ASSERT_EQ (summary.exitCode, 0) << summary.output;
    EXPECT_TRUE (summary.output.contains ("latency:  123 samples"));
    EXPECT_TRUE (summary.output.contains ("in  L: peak"));
    EXPECT_TRUE (summary.output.contains ("out R: peak"));
    EXPECT_TRUE (summary.output.contains ("realtime"));
    ASSERT_EQ (run ({ in.getFullPathName(), raw.getFullPathName(), "--no-compensate", "-q" }).exitCode, 0);

    double r = 0.0;
    const auto a = readWav (compensated, r);
    const auto b = readWav (raw, r);

    // Kept latency: the same processed signal, 123 samples later, and nothing of its end lost.
    ASSERT_EQ (b.getNumSamples(), a.getNumSamples() + 123);
    for (int n = 0; n < a.getNumSamples(); ++n)
        ASSERT_EQ (b.getSample (0, n + 123), a.getSample (0, n));
    const auto quantisedInput = readWav (in, r);   // what the renderer read: the 24-bit input
    const auto direct = processDirectly (quantisedInput, rate, 512, 1, 123);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < b.getNumSamples(); ++n)
            ASSERT_NEAR (b.getSample (c, n), direct.getSample (c, n), 2.0f / 8388608.0f) << n;   // a 24-bit file
}

TEST_F (RenderTool, BadInputFailsWithOneLineAndWritesNothing)
{
    const double rate = 44100.0;
    const auto good = folder.getChildFile ("good.wav");
    writeWav (good, testSignal (2, 2000, rate), rate);
    const auto threeChannels = folder.getChildFile ("three.wav");
    writeWav (threeChannels, testSignal (3, 2000, rate), rate);
    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("RIFF this is not audio at all");
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("hello");
    const auto badState = folder.getChildFile ("state.bin");
    badState.replaceWithText ("not a state");

    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto in = good.getFullPathName();
    struct Case { const char* what; juce::StringArray args; };
    const Case cases[] = {
        { "missing input", { folder.getChildFile ("missing.wav").getFullPathName(), out } },
        { "unreadable file", { garbage.getFullPathName(), out } },
        { "unsupported format", { text.getFullPathName(), out } },
        { "three channels", { threeChannels.getFullPathName(), out } },
        { "unknown parameter", { in, out, "--set", "bypass=1" } },
        { "value out of range", { in, out, "--set", "inputTrim=12.5" } },
        { "not a number", { in, out, "--set", "tubeDrive=lots" } },
        { "unknown choice", { in, out, "--set", "oversample=x8" } },
        { "bad option", { in, out, "--turbo" } },
        { "bad block size", { in, out, "--block-size", "0" } },
        { "missing output", { in } },
        { "unknown program", { in, out, "--program", "No Such Preset" } },
        { "bad state file", { in, out, "--state", badState.getFullPathName() } },
        { "output folder missing", { in, folder.getChildFile ("nowhere/out.wav").getFullPathName() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = run (c.args);
        EXPECT_NE (result.exitCode, 0);
        const auto lines = juce::StringArray::fromLines (result.output.trim());
        EXPECT_EQ (lines.size(), 1) << result.output;
        EXPECT_TRUE (result.output.startsWith ("halvane-render: ")) << result.output;
        // Nothing but the fixtures: no output and no half-written temporary file.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 5);
    }
}

TEST_F (RenderTool, ProgramsAndChoicesByName)
{
    const double rate = 44100.0;
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, testSignal (2, 2000, rate), rate);
    const auto byName = folder.getChildFile ("name.wav");
    const auto byIndex = folder.getChildFile ("index.wav");

    ASSERT_EQ (run ({ in.getFullPathName(), byName.getFullPathName(), "-q", "--program", "Electric Crunch", "--set", "tubeType=Clean" }).exitCode, 0);
    ASSERT_EQ (run ({ in.getFullPathName(), byIndex.getFullPathName(), "-q", "--program", "12", "--set", "tubeType=0" }).exitCode, 0);
    EXPECT_EQ (byName.loadFileAsString(), byIndex.loadFileAsString());
}

TEST_F (RenderTool, HostilePathsFailCleanlyInBoundedTime)
{
    const double rate = 44100.0;
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, testSignal (2, 3000, rate), rate);
    juce::MemoryBlock inputBytes;
    ASSERT_TRUE (in.loadFileAsData (inputBytes));
    const auto dir = folder.getFullPathName().toStdString();
    const auto inPath = in.getFullPathName().toStdString();

    ASSERT_EQ (::mkfifo ((dir + "/pipe.bin").c_str(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", (dir + "/zero.bin").c_str()), 0);
    ASSERT_EQ (::symlink ("in.wav", (dir + "/alias.wav").c_str()), 0);
    ASSERT_EQ (::link (inPath.c_str(), (dir + "/hardlink.wav").c_str()), 0);
    ASSERT_EQ (::mkfifo ((dir + "/out-pipe.wav").c_str(), 0600), 0);
    const int fixtures = 6;

    struct Case { const char* what; std::vector<std::string> args; };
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
        EXPECT_GT (result.exitCode, 0) << (result.exitCode < 0 ? "killed after 20 s" : "");
        EXPECT_LT (result.seconds, 20.0);
        EXPECT_EQ (std::count (result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1) << result.errorOutput;
        EXPECT_EQ (result.errorOutput.rfind ("halvane-render: ", 0), 0u) << result.errorOutput;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), fixtures) << "a file was left behind";
        juce::MemoryBlock now;
        EXPECT_TRUE (in.loadFileAsData (now));
        EXPECT_EQ (now, inputBytes) << "the input changed";
    }
}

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
    ASSERT_TRUE (restored.restoreState (bytes.getData(), static_cast<int> (bytes.getSize())));
    EXPECT_EQ (restored.getPresetName(), "Electric Crunch");
    EXPECT_EQ (restored.getCurrentProgram(), 12);
    EXPECT_EQ (getPlain (restored, halvane::params::tubeType), 0.0f);
    EXPECT_FLOAT_EQ (getPlain (restored, halvane::params::tubeDrive), 0.4f);

    // Rendering with it sounds like rendering with the settings themselves.
    const auto fromSettings = folder.getChildFile ("a.wav");
    const auto fromState = folder.getChildFile ("b.wav");
    ASSERT_EQ (run ({ in.getFullPathName(), fromSettings.getFullPathName(), "-q", "--program", "12", "--set", "tubeType=0" }).exitCode, 0);
    ASSERT_EQ (run ({ in.getFullPathName(), fromState.getFullPathName(), "-q", "--state", state.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (fromSettings.loadFileAsString(), fromState.loadFileAsString());
}
