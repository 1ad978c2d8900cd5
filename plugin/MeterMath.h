#pragma once

// Conversions from the block callback's followers and gains to the dB values the meters show.

#include <cmath>

namespace halvane::meters
{

/** Level in dBFS of a linear magnitude (RMS or peak), single precision; -100 at and below 1e-7. */
inline float levelDb (float linear) noexcept
{
    return linear > 1e-7f ? 20.0f * std::log10 (linear) : -100.0f;
}

/** Gain reduction in dB of a linear gain (double precision, stored as float); -60 at and below 0.001. */
inline float gainReductionDb (double gain) noexcept
{
    return gain <= 0.001 ? -60.0f : static_cast<float> (20.0 * std::log10 (gain));
}

} // namespace halvane::meters
