// halvane-render: runs audio files through the Halvane channel strip, offline, in host-sized
// blocks, exactly as a host would, and writes the results as WAV files: one file (IN OUT) or a
// batch into a folder (IN... -o DIR) on several worker threads, with a progress bar per running
// job and one for the whole batch on a terminal, and one summary table at the end.

#include "plugin/AtomicFileWriter.h"
#include "plugin/PluginProcessor.h"
#include "plugin/RegularFiles.h"
#include "tools/CommandLine.h"
#include "tools/ParameterText.h"
#include "tools/RenderJob.h"
#include "tools/RenderOptions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using halvane::render::JobResult;
using halvane::render::Options;

/** Writes the state of the settings, in the plug-in's own format, replacing the file in one step. */
juce::Result saveStateFile (const Options& options)
{
    const auto& file = options.saveStateFile;
    if (file.exists() && ! halvane::isRegularFile (file))
        return juce::Result::fail ("state output exists and is not a regular file: " + file.getFullPathName());
    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("state output folder does not exist: " + file.getParentDirectory().getFullPathName());

    HalvaneProcessor processor;
    if (auto result = halvane::tools::applySettings (processor, options.settings); result.failed())
        return result;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    halvane::AtomicFileWriter writer (file);
    if (! writer.write (state.getData(), state.getSize()) || ! writer.commit())
        return juce::Result::fail ("cannot write the state to " + file.getFullPathName());
    return juce::Result::ok();
}

/** One input and where its output goes. */
struct Job
{
    juce::File input, output;
};

/** The jobs of the command line; fails when two inputs would write the same output or the output
    folder cannot be made (nothing is rendered then). */
juce::Result planJobs (const Options& options, std::vector<Job>& jobs)
{
    std::map<juce::String, juce::File> inputOfOutput;
    for (const auto& input : options.inputs)
    {
        const auto output = halvane::render::outputFor (options, input);
        const auto [earlier, added] = inputOfOutput.emplace (output.getFullPathName(), input);
        if (! added)
            return juce::Result::fail (earlier->second.getFileName() + " and " + input.getFileName() + " would both be written to "
                                       + output.getFullPathName());
        jobs.push_back ({ input, output });
    }

    if (options.outputFolder != juce::File())
    {
        if (options.outputFolder.exists() && ! options.outputFolder.isDirectory())
            return juce::Result::fail ("output folder is not a folder: " + options.outputFolder.getFullPathName());
        if (! options.outputFolder.isDirectory() && options.outputFolder.createDirectory().failed())
            return juce::Result::fail ("cannot create the output folder " + options.outputFolder.getFullPathName());
    }
    return juce::Result::ok();
}

//==============================================================================
/** What a worker thread is doing, for the progress display. */
struct WorkerState
{
    std::atomic<int> job { -1 };          // the index of the job it renders, -1 when idle
    std::atomic<float> progress { 0.0f };
};

/** Progress bars on a terminal (stderr): one per running job, and one for the whole batch when
    there are several files. Redrawn in place; cleared when the work is done. Main thread only. */
class ProgressDisplay
{
public:
    ProgressDisplay (bool enabled, const std::vector<Job>& batch) : active (enabled), jobs (batch) {}

    void draw (const std::vector<WorkerState>& workers, int finished)
    {
        if (! active)
            return;

        std::vector<std::string> lines;
        double done = finished;
        for (const auto& worker : workers)
        {
            const int job = worker.job.load (std::memory_order_relaxed);
            if (job < 0)
                continue;
            const double fraction = juce::jlimit (0.0f, 1.0f, worker.progress.load (std::memory_order_relaxed));
            done += fraction;
            lines.push_back (bar (fraction, 30) + " " + jobs[static_cast<size_t> (job)].input.getFileName().substring (0, 40).toStdString());
        }
        if (jobs.size() > 1)
            lines.push_back (bar (done / static_cast<double> (jobs.size()), 30) + " " + std::to_string (finished) + " of "
                             + std::to_string (jobs.size()) + " files");

        clear();
        for (const auto& line : lines)
            std::fprintf (stderr, "\x1b[2K%s\n", line.c_str());
        std::fflush (stderr);
        linesShown = static_cast<int> (lines.size());
    }

    void clear()
    {
        if (active && linesShown > 0)
            std::fprintf (stderr, "\x1b[%dA\x1b[J", linesShown);   // up to the first bar, clear below
        linesShown = 0;
    }

private:
    static std::string bar (double fraction, int width)
    {
        const int filled = static_cast<int> (fraction * width);
        return "[" + std::string (static_cast<size_t> (filled), '#') + std::string (static_cast<size_t> (width - filled), '.') + "] "
               + juce::String (static_cast<int> (fraction * 100.0)).paddedLeft (' ', 3).toStdString() + "%";
    }

    bool active;
    const std::vector<Job>& jobs;
    int linesShown = 0;
};

/** What the workers hand to the main thread: the processors they are done with, destroyed there
    (the message thread; see halvane::render::ProcessorDisposal), and a wake-up when a job ends. */
class MainThreadMailbox
{
public:
    void take (std::unique_ptr<HalvaneProcessor> processor)
    {
        const std::scoped_lock lock (mutex);
        done.push_back (std::move (processor));
        news = true;
        wakeUp.notify_one();
    }

    void jobEnded()
    {
        const std::scoped_lock lock (mutex);
        news = true;
        wakeUp.notify_one();
    }

    /** Main thread only: waits until something arrives or the time is up, then destroys the
        processors that arrived. */
    void waitAndDestroy (std::chrono::milliseconds timeout)
    {
        std::vector<std::unique_ptr<HalvaneProcessor>> leaving;
        {
            std::unique_lock lock (mutex);
            wakeUp.wait_for (lock, timeout, [this] { return news; });
            news = false;
            leaving.swap (done);
        }
    }

private:
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool news = false;
    std::vector<std::unique_ptr<HalvaneProcessor>> done;
};

/** Renders every job on up to `threads` worker threads; results in the order of the jobs. The main
    thread draws the progress and destroys the processors the workers are done with. */
std::vector<JobResult> renderAll (const std::vector<Job>& jobs, const Options& options, int threads)
{
    std::vector<JobResult> results (jobs.size());
    std::vector<WorkerState> workers (static_cast<size_t> (std::min<int> (threads, static_cast<int> (jobs.size()))));
    std::atomic<int> next { 0 }, finished { 0 };
    MainThreadMailbox mailbox;
    const halvane::render::ProcessorDisposal dispose = [&mailbox] (std::unique_ptr<HalvaneProcessor> p) { mailbox.take (std::move (p)); };

    std::vector<std::thread> pool;
    for (auto& worker : workers)
        pool.emplace_back ([&jobs, &options, &results, &next, &finished, &worker, &dispose, &mailbox]
        {
            for (int i; (i = next.fetch_add (1)) < static_cast<int> (jobs.size());)
            {
                worker.progress.store (0.0f, std::memory_order_relaxed);
                worker.job.store (i, std::memory_order_relaxed);
                const auto& job = jobs[static_cast<size_t> (i)];
                results[static_cast<size_t> (i)] = halvane::render::renderFile (job.input, job.output, options, worker.progress, dispose);
                worker.job.store (-1, std::memory_order_relaxed);
                finished.fetch_add (1);
                mailbox.jobEnded();
            }
        });

    ProgressDisplay display (! options.quiet && ::isatty (::fileno (stderr)) != 0, jobs);
    while (finished.load() < static_cast<int> (jobs.size()))
    {
        display.draw (workers, finished.load());
        mailbox.waitAndDestroy (std::chrono::milliseconds (100));
    }
    for (auto& thread : pool)
        thread.join();
    mailbox.waitAndDestroy (std::chrono::milliseconds (0));
    display.clear();
    return results;
}

//==============================================================================
juce::String decibels (double linear, const char* unit)
{
    return linear > 1.0e-10 ? juce::String (20.0 * std::log10 (linear), 2) + unit : juce::String ("-inf") + unit;
}

juce::String lufs (double value)
{
    return value > -199.0 ? juce::String (value, 1) + " LUFS" : juce::String ("-inf LUFS");
}

/** The summary table: one row per rendered file, then the latency and the total time. */
void printSummary (const std::vector<Job>& jobs, const std::vector<JobResult>& results, const Options& options,
                   double wallSeconds, int threads)
{
    std::vector<juce::StringArray> rows { { "file", "peak", "RMS", "loudness", "time" } };
    if (options.matchLoudness)
        rows.front().add ("match");

    double audioSeconds = 0.0;
    int minLatency = std::numeric_limits<int>::max(), maxLatency = 0;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const auto& r = results[i];
        if (r.failed())
            continue;
        juce::StringArray row { jobs[i].input.getFileName(), decibels (r.output.peak, " dBFS"), decibels (r.output.rms, " dBFS"),
                                lufs (r.output.loudnessLufs), juce::String (r.renderSeconds, 2) + " s" };
        if (options.matchLoudness)
            row.add ((r.matchGainDb >= 0.0 ? "+" : "") + juce::String (r.matchGainDb, 2) + " dB");
        rows.push_back (row);
        audioSeconds += r.audioSeconds;
        minLatency = std::min (minLatency, r.latency);
        maxLatency = std::max (maxLatency, r.latency);
    }
    if (rows.size() == 1)
        return;

    std::vector<int> widths (static_cast<size_t> (rows.front().size()), 0);
    for (const auto& row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[static_cast<size_t> (c)] = std::max (widths[static_cast<size_t> (c)], row[c].length());

    for (const auto& row : rows)
    {
        juce::String line = row[0].paddedRight (' ', widths[0]);   // names left, numbers right
        for (int c = 1; c < row.size(); ++c)
            line << "  " << row[c].paddedLeft (' ', widths[static_cast<size_t> (c)]);
        std::cout << line.trimEnd() << "\n";
    }

    std::cout << "latency:  " << (minLatency == maxLatency ? juce::String (minLatency) : juce::String (minLatency) + " to " + juce::String (maxLatency))
              << " samples (" << (options.compensateLatency ? "compensated" : "kept: the output starts that much later and is that much longer")
              << ")\n";
    std::cout << "total:    " << (rows.size() - 1) << (rows.size() == 2 ? " file, " : " files, ") << juce::String (audioSeconds, 1)
              << " s of audio in " << juce::String (wallSeconds, 2) << " s ("
              << juce::String (wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0, 1) << "x realtime, " << threads
              << (threads == 1 ? " job" : " jobs") << " at once)\n";
}

/** Samples above 0 dBFS, and those an integer file clipped: one warning line per file. */
void warnAboutOvers (const std::vector<Job>& jobs, const std::vector<JobResult>& results, const Options& options)
{
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const auto& levels = results[i].output;
        if (results[i].failed() || (levels.overs == 0 && levels.clipped == 0))
            continue;
        juce::String text = "halvane-render: warning: " + jobs[i].output.getFullPathName() + ": " + juce::String (levels.overs)
                            + " samples above 0 dBFS";
        if (options.bitDepth == 32)
            text << " (kept in the 32-bit float file; they clip when it is converted to 16 or 24 bits)";
        else
            text << ", " << levels.clipped << " samples clipped in the " << options.bitDepth << "-bit file";
        std::cerr << text << "\n";
    }
}

int defaultJobCount()
{
    return std::max (1, static_cast<int> (std::thread::hardware_concurrency()));
}

int run (const Options& options)
{
    if (options.listParameters || options.listPrograms)
    {
        if (options.listParameters)
            std::cout << halvane::tools::parameterListing();
        if (options.listPrograms)
            std::cout << halvane::tools::programListing();
        return 0;
    }

    // The settings are checked once, before any file is read or written.
    {
        HalvaneProcessor processor;
        if (auto result = halvane::tools::applySettings (processor, options.settings); result.failed())
        {
            std::cerr << "halvane-render: " << result.getErrorMessage() << "\n";
            return 1;
        }
    }

    std::vector<Job> jobs;
    if (auto planned = planJobs (options, jobs); planned.failed())
    {
        std::cerr << "halvane-render: " << planned.getErrorMessage() << "\n";
        return 1;
    }

    const int threads = std::min (options.jobs > 0 ? options.jobs : defaultJobCount(), std::max (1, static_cast<int> (jobs.size())));
    const auto started = std::chrono::steady_clock::now();
    const auto results = renderAll (jobs, options, threads);
    const double wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

    int failures = 0;
    for (const auto& result : results)
        if (result.failed())
        {
            std::cerr << "halvane-render: " << result.error << "\n";
            ++failures;
        }
    if (! options.quiet)
        printSummary (jobs, results, options, wallSeconds, threads);
    warnAboutOvers (jobs, results, options);
    if (failures > 0 && jobs.size() > 1)
        std::cerr << "halvane-render: " << failures << " of " << jobs.size() << " files failed\n";
    if (failures > 0)
        return 1;

    if (options.saveStateFile != juce::File())
    {
        if (auto saved = saveStateFile (options); saved.failed())
        {
            std::cerr << "halvane-render: " << saved.getErrorMessage() << "\n";
            return 1;
        }
        if (! options.quiet)
            std::cout << "state:    " << options.saveStateFile.getFullPathName() << "\n";
    }
    return 0;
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
    return run (options);
}
