#pragma once

// Matched-loudness compare: scales the processed signal by the difference between the loudness of
// the raw input and that of the processed output, so that host bypass (and any other comparison
// against the dry signal or another setting) is heard at equal loudness and louder does not win.
//
// Both sides are measured as BS.1770 short-term loudness (K-weighted, a 3 s window of 100 ms
// blocks). The gain is input minus output in dB, limited to +/-kRangeDb, and glides towards that
// target with a one-pole of kGlideSeconds so that it never jumps. While the input is below
// kSilenceGateLufs the gain holds: a pause in the programme does not pump it.
//
// While the match is off nothing is measured and the processed block is not touched, sample for
// sample. Turning it on starts from 0 dB with empty windows.
//
// Audio thread only, except prepare() (which allocates) on the thread that prepares the processor.
// The applied gain is published as a relaxed atomic for the editor.

#include "dsp/primitives/Loudness.h"

#include <atomic>

namespace halvane
{

class LoudnessMatch
{
public:
    static constexpr double kWindowSeconds = 3.0;      // the short-term loudness window
    static constexpr double kRangeDb = 24.0;           // the largest correction either way
    static constexpr double kGlideSeconds = 0.4;       // time constant of the gain's glide
    static constexpr double kSilenceGateLufs = -70.0;  // input below this holds the gain

    /** Sizes both loudness windows for the rate and clears them. */
    void prepare (double sampleRate);

    /** Clears the windows and returns the gain to 0 dB. */
    void reset() noexcept;

    /** Measures a block of the raw input (1 or 2 channels) before it is processed. Does nothing while
        the match is off. */
    void measureInput (const float* const* channels, int numChannels, int numSamples, bool enabled) noexcept;

    /** Measures the processed block and scales it by the matching gain while the match is on; while
        it is off the block is left exactly as it is. */
    void apply (float* const* channels, int numChannels, int numSamples, bool enabled) noexcept;

    /** The gain applied at the end of the last block, in dB (0 while off). Any thread. */
    float getGainDb() const noexcept { return publishedGainDb.load (std::memory_order_relaxed); }

private:
    ShortTermLoudness input, output;
    double sampleRate = 48000.0;
    double gainDb = 0.0;       // the gliding gain (audio thread)
    double targetDb = 0.0;     // what the gain glides towards; held while the input is silent
    bool active = false;       // the last block ran with the match on
    std::atomic<float> publishedGainDb { 0.0f };
};

} // namespace halvane
