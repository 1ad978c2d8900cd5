#pragma once

// Float samples to the integers of a 16- or 24-bit file. 1.0 is full scale, 2^(bits-1) (the scale
// the framework's readers divide by). With dither, TPDF noise of +/-1 LSB is added before rounding:
// the difference of two independent uniform values in [0, 1) LSB, a triangular density with no DC
// and a variance of 1/6 LSB^2, which makes the error's power independent of the signal (no
// distortion, no noise modulation; 1/4 LSB^2 in all instead of rounding's 1/12). The result is
// rounded to the nearest integer and clamped to the format's range; samples that had to be clamped
// are counted. Each channel has its own generator with a fixed seed, so a file renders to the same
// bits every time, alone or in a batch. JUCE-free.

#include <array>
#include <cstdint>

namespace halvane::tools
{

class Quantiser
{
public:
    Quantiser (int bitsPerSample, bool addDither) noexcept;

    /** The integer code of a sample of channel 0 or 1 (any other channel uses channel 1's noise). */
    std::int32_t quantise (double sample, int channel) noexcept;

    /** Samples clamped to the format's range so far. */
    std::int64_t clippedCount() const noexcept { return clipped; }

private:
    double uniform (int channel) noexcept;

    double scale;                       // 2^(bits-1): the code of +1.0
    double lowest, highest;             // the format's range
    bool dither;
    std::array<std::uint64_t, 2> state; // one generator per channel (splitmix64)
    std::int64_t clipped = 0;
};

} // namespace halvane::tools
