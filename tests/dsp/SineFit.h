#pragma once

// Steady-state gain of a system at one frequency, measured the way a bench test would: feed a sine,
// let it settle, then fit sine and cosine to the output by least squares over a window.

#include "dsp/SineFit.h"

#include <cmath>

namespace halvane::test
{

/** system (x) processes one sample; returns |fitted output amplitude| / level. */
template <typename System>
double measureSineGain (System&& system, double freq, double rate, double level, double settle, double window)
{
    constexpr double kTwoPi = 6.283185307179586;
    const int settleN = static_cast<int> (settle * rate);
    const int windowN = static_cast<int> (window * rate);
    dsp::SineFit fit;
    for (int n = 0; n < settleN + windowN; ++n)
    {
        const double phase = kTwoPi * freq * n / rate;
        const double y = system (level * std::sin (phase));
        if (n >= settleN)
            fit.add (phase, y);
    }
    return fit.amplitude() / level;
}

} // namespace halvane::test
