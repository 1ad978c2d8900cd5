#pragma once

// Host bypass without a splice.
//
// The strip delays its audio by the oversampler's latency, so the bypassed signal is the input
// delayed by that same latency: a compensating host then keeps the track aligned either way. The
// chain keeps running while bypassed, so processed and dry signal stay on one timeline, and every
// switch crossfades between them over kFadeSeconds. Fully bypassed, the output is the delayed
// input, sample for sample.
//
// Audio thread only, except prepare() (which allocates) on the thread that prepares the processor.

#include <array>
#include <vector>

namespace halvane
{

class BypassCrossfade
{
public:
    /** Length of the crossfade between processed and bypassed sound. */
    static constexpr double kFadeSeconds = 0.005;

    /** Sizes the delay lines for delays up to maxDelay and blocks up to maxBlockSize samples, and
        starts unbypassed with empty lines. */
    void prepare (double sampleRate, int numChannels, int maxDelay, int maxBlockSize);

    /** Clears the delay lines; the next block starts in its own bypass state without a fade. */
    void reset() noexcept;

    /** Records a block's input (before processing). */
    void push (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** Turns the processed block into the output: processed while not bypassed, the input of
        `delay` samples before while bypassed, crossfading when the state has just changed.
        Call after push() for the same block, with delay up to the prepared maximum. */
    void mix (float* const* channels, int numChannels, int numSamples, int delay, bool bypassed) noexcept;

    /** 0 while fully processed, 1 while fully bypassed, in between while crossfading. */
    float getBypassAmount() const noexcept { return amount; }

private:
    std::array<std::vector<float>, 2> lines;   // the input history per channel, a ring
    int size = 0;                              // ring length (0 until prepared)
    int writePosition = 0;                     // where the next input sample goes
    int blockStart = 0;                        // ring position of the last pushed block's first sample
    float amount = 0.0f;                       // current bypass amount, 0..1
    float step = 1.0f;                         // amount change per sample during a crossfade
    bool started = false;                      // a block has been mixed since the last reset
};

} // namespace halvane
