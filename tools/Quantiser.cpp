#include "tools/Quantiser.h"

#include <algorithm>
#include <cmath>

namespace halvane::tools
{

Quantiser::Quantiser (int bitsPerSample, bool addDither) noexcept
    : scale (std::ldexp (1.0, bitsPerSample - 1)),
      lowest (-scale),
      highest (scale - 1.0),
      dither (addDither),
      state { 0x243f6a8885a308d3ull, 0x13198a2e03707344ull }   // fixed: the same noise on every run
{
}

double Quantiser::uniform (int channel) noexcept
{
    // splitmix64: a 64-bit counter through a strong mixing function; its top 53 bits make a
    // double in [0, 1).
    auto& s = state[static_cast<size_t> (std::clamp (channel, 0, 1))];
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<double> (z >> 11) * 0x1.0p-53;
}

std::int32_t Quantiser::quantise (double sample, int channel) noexcept
{
    double value = sample * scale;
    if (dither)
        value += uniform (channel) - uniform (channel);

    value = std::floor (value + 0.5);
    if (! (value >= lowest && value <= highest))   // beyond the range, or not a number (silence)
    {
        ++clipped;
        value = value > highest ? highest : value < lowest ? lowest : 0.0;
    }
    return static_cast<std::int32_t> (value);
}

} // namespace halvane::tools
