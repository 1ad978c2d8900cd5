#pragma once

// Steady-state gain of a system at one frequency, measured the way a bench test would: feed a sine,
// let it settle, then fit sine and cosine to the output by least squares over a window.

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
    double sy = 0.0, cy = 0.0, ss = 0.0, cc = 0.0, sc = 0.0;
    for (int n = 0; n < settleN + windowN; ++n)
    {
        const double phase = kTwoPi * freq * n / rate;
        const double s = std::sin (phase), c = std::cos (phase);
        const double y = system (level * s);
        if (n >= settleN)
        {
            sy += s * y;
            cy += c * y;
            ss += s * s;
            cc += c * c;
            sc += s * c;
        }
    }
    const double det = ss * cc - sc * sc;
    return std::hypot ((sy * cc - cy * sc) / det, (cy * ss - sy * sc) / det) / level;
}

} // namespace halvane::test
