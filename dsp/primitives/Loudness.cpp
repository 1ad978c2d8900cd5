/*
 * Designs the two K-weighting biquads for any sample rate from their analog parameters, using the
 * prewarped k = tan (pi f / fs), and runs the short-term meter. Each sample of each channel passes
 * through that channel's shelf then high-pass; the squared outputs of all channels add into one
 * 100 ms block, and each finished block's mean power enters a ring whose average becomes the LUFS
 * reading. prepare() must run before process(), since it sizes the ring; reset() clears filters
 * and window without reallocating.
 */
#include "dsp/primitives/Loudness.h"

#include <algorithm>
#include <cmath>

namespace halvane
{
namespace
{
// The K-weighting's analog parameters (ITU-R BS.1770): the shelf's corner, gain and Q, and the
// exponent that places its mid-band gain; the high-pass's corner and Q.
constexpr double kShelfHz = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfMidExponent = 0.4996667741545416;
constexpr double kHighPassHz = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

constexpr double kPi = 3.14159265358979323846;

/** The recommendation's offset between the weighted mean square and LUFS. */
constexpr double kLufsOffset = -0.691;
} // namespace

Biquad KWeighting::shelfFor (double sampleRate) noexcept
{
    const double k = std::tan (kPi * kShelfHz / sampleRate);
    const double vh = std::pow (10.0, kShelfGainDb / 20.0);
    // The shelf's mid-band gain is a power of its high-frequency gain.
    const double vb = std::pow (vh, kShelfMidExponent);
    const double a0 = 1.0 + k / kShelfQ + k * k;

    Biquad b;
    b.b0 = (vh + vb * k / kShelfQ + k * k) / a0;
    b.b1 = 2.0 * (k * k - vh) / a0;
    b.b2 = (vh - vb * k / kShelfQ + k * k) / a0;
    b.a1 = 2.0 * (k * k - 1.0) / a0;
    b.a2 = (1.0 - k / kShelfQ + k * k) / a0;
    return b;
}

Biquad KWeighting::highPassFor (double sampleRate) noexcept
{
    const double k = std::tan (kPi * kHighPassHz / sampleRate);
    const double a0 = 1.0 + k / kHighPassQ + k * k;

    Biquad b;
    // The numerator is the fixed 1, -2, 1 (a double zero at DC); only the poles depend on the
    // rate.
    b.b0 = 1.0;
    b.b1 = -2.0;
    b.b2 = 1.0;
    b.a1 = 2.0 * (k * k - 1.0) / a0;
    b.a2 = (1.0 - k / kHighPassQ + k * k) / a0;
    return b;
}

void KWeighting::prepare (double sampleRate) noexcept
{
    shelf = shelfFor (sampleRate);
    highPass = highPassFor (sampleRate);
}

void KWeighting::reset() noexcept
{
    shelf.reset();
    highPass.reset();
}

//==============================================================================
void ShortTermLoudness::prepare (double sampleRate, double windowSeconds)
{
    for (auto& f : filters)
        f.prepare (sampleRate);
    // Rounded to whole samples and at least one: 44100 Hz gives 4410 samples.
    blockLength = std::max (1, static_cast<int> (std::lround (0.1 * sampleRate)));
    // A 3 s window gives 30 blocks; any shorter window still keeps one.
    blockPowers.assign (static_cast<size_t> (std::max (1L, std::lround (windowSeconds / 0.1))), 0.0);
    reset();
}

void ShortTermLoudness::reset() noexcept
{
    for (auto& f : filters)
        f.reset();
    blockPosition = 0;
    blockSum = 0.0;
    std::fill (blockPowers.begin(), blockPowers.end(), 0.0);
    nextBlock = 0;
    filledBlocks = 0;
    windowLufs = kSilenceLufs;
}

void ShortTermLoudness::process (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Channels beyond the two filters are ignored, but time still advances by every sample even
    // when no channel is measured.
    const int count = std::clamp (numChannels, 0, static_cast<int> (filters.size()));
    for (int n = 0; n < numSamples; ++n)
    {
        for (int c = 0; c < count; ++c)
        {
            const double y = filters[static_cast<size_t> (c)].process (static_cast<double> (channels[c][n]));
            blockSum += y * y;
        }
        // Block boundaries follow the sample count, so a block may span several process() calls.
        if (++blockPosition == blockLength)
            completeBlock();
    }
}

bool ShortTermLoudness::isFinite() const noexcept
{
    for (const auto& f : filters)
        if (! std::isfinite (f.shelf.z1) || ! std::isfinite (f.shelf.z2)
            || ! std::isfinite (f.highPass.z1) || ! std::isfinite (f.highPass.z2))
            return false;
    return std::isfinite (blockSum) && std::isfinite (windowLufs);
}

void ShortTermLoudness::completeBlock() noexcept
{
    // The channels' squares were summed together, so a stereo block's power is the sum of both
    // channels' mean squares.
    blockPowers[nextBlock] = blockSum / static_cast<double> (blockLength);
    nextBlock = (nextBlock + 1) % blockPowers.size();
    // Unfilled ring entries hold zero from reset(), so dividing by filledBlocks rather than the
    // ring size averages only measured blocks.
    filledBlocks = std::min (filledBlocks + 1, static_cast<int> (blockPowers.size()));
    blockSum = 0.0;
    blockPosition = 0;

    // The window's mean power, summed afresh once per block (no running sum to drift).
    double sum = 0.0;
    for (const double p : blockPowers)
        sum += p;
    const double power = sum / static_cast<double> (filledBlocks);
    // A filter's decaying tail after the programme stops reads as silence, not as -400 LUFS.
    windowLufs = power > 0.0 ? std::max (kSilenceLufs, kLufsOffset + 10.0 * std::log10 (power)) : kSilenceLufs;
}

} // namespace halvane
