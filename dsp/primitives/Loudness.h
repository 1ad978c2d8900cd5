#pragma once

// Loudness as ITU-R BS.1770 measures it: K-weighting (a high shelf for the head, then the RLB
// high-pass), the mean square of each weighted channel, summed over the channels, in LUFS:
// -0.691 + 10 log10 (sum). ShortTermLoudness keeps that over a sliding window of whole 100 ms
// blocks (3 s: the recommendation's short-term loudness). JUCE-free; the state is double precision.

#include <array>
#include <cstddef>
#include <vector>

namespace halvane
{

/** A biquad section in direct form II transposed. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;   // a0 normalised to 1
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void reset() noexcept { z1 = z2 = 0.0; }
};

/** The K-weighting of one channel, designed for any rate from its analog parameters (the head's
    shelf: +4 dB above about 1.7 kHz; the RLB high-pass: second order at 38 Hz). At 48 kHz both
    sections have the recommendation's published coefficients. */
struct KWeighting
{
    Biquad shelf, highPass;

    static Biquad shelfFor (double sampleRate) noexcept;
    static Biquad highPassFor (double sampleRate) noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    double process (double x) noexcept { return highPass.process (shelf.process (x)); }
};

/** Short-term loudness of one or two channels over a sliding window of whole 100 ms blocks. */
class ShortTermLoudness
{
public:
    /** A window without energy reads this (below every gate). */
    static constexpr double kSilenceLufs = -200.0;

    /** Sizes the window for the rate (allocates; not on the audio thread) and clears it. */
    void prepare (double sampleRate, double windowSeconds);

    /** Clears the filters and the window. */
    void reset() noexcept;

    /** Measures a block of numChannels (1 or 2) channels. */
    void process (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** The loudness of the blocks in the window (fewer than a window's worth at first), LUFS. */
    double lufs() const noexcept { return windowLufs; }

    /** Whole 100 ms blocks measured since the last reset, up to the window's length. */
    int blocksMeasured() const noexcept { return filledBlocks; }

    /** False once a non-finite or overflowing sample reached the filters or the window; only a
        reset() recovers from that. */
    bool isFinite() const noexcept;

private:
    void completeBlock() noexcept;

    std::array<KWeighting, 2> filters;
    int blockLength = 4800;             // samples in 100 ms
    int blockPosition = 0;              // samples of the current block measured so far
    double blockSum = 0.0;              // sum over channels of the squared weighted samples so far
    std::vector<double> blockPowers;    // the window: each whole block's mean power, a ring
    std::size_t nextBlock = 0;
    int filledBlocks = 0;
    double windowLufs = kSilenceLufs;
};

} // namespace halvane
