#pragma once

// One file through the strip, offline: read, processed in host-sized blocks exactly as a host
// would run the plug-in, optionally scaled to the input's loudness, measured, dithered and
// written. Each job owns its processor, so jobs run side by side on worker threads and a file
// renders to the same bits alone or in a batch. Any thread; never the message thread's objects.

#include "tools/RenderOptions.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

class HalvaneProcessor;

namespace halvane::render
{

/** What was written, as the summary reports it. */
struct OutputLevels
{
    double peak = 0.0;                 // largest absolute sample (1.0 = 0 dBFS)
    double rms = 0.0;                  // over all channels and samples
    double loudnessLufs = -200.0;      // integrated, BS.1770 (-200: silence)
    juce::int64 overs = 0;             // samples above 0 dBFS (before any clipping)
    juce::int64 clipped = 0;           // samples clamped to an integer file's range
};

struct JobResult
{
    juce::String error;                // empty when the file was rendered
    OutputLevels output;
    double inputLoudnessLufs = -200.0;
    double matchGainDb = 0.0;          // --match: the gain applied to the processed output
    int latency = 0;                   // the plug-in's latency, in samples
    double audioSeconds = 0.0;         // the input's duration
    double renderSeconds = 0.0;        // wall-clock time of the job

    bool failed() const noexcept { return error.isNotEmpty(); }
};

/** Takes a processor a job is done with. A processor is destroyed on the message thread: off it,
    its destructor waits for the message thread to reach its dispatch loop, which a command-line
    program's main thread never runs. */
using ProcessorDisposal = std::function<void (std::unique_ptr<HalvaneProcessor>)>;

/** Renders input into output (a WAV file) with the options' settings, bit depth, dither, match
    and block size. progress goes from 0 to 1 as the job runs. On failure nothing is left at
    output (it is written under a temporary name and moved into place when complete). The job's
    processor, when it made one, goes to dispose at the end. */
JobResult renderFile (const juce::File& input, const juce::File& output, const Options& options,
                      std::atomic<float>& progress, const ProcessorDisposal& dispose);

} // namespace halvane::render
