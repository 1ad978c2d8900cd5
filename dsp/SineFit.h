#pragma once

// The amplitude of one frequency in a signal, measured as a bench test does: a sine and a cosine
// of that frequency fitted to the samples by least squares. Used by the tests' steady-state gain
// measurements and by the tool that writes the manual's frequency-response table. JUCE-free.

#include <cmath>

namespace halvane::dsp
{

class SineFit
{
public:
    /** One sample y of the signal, at the given phase of the frequency (radians). */
    void add (double phase, double y) noexcept
    {
        const double s = std::sin (phase), c = std::cos (phase);
        sy += s * y;
        cy += c * y;
        ss += s * s;
        cc += c * c;
        sc += s * c;
    }

    /** The fitted amplitude of the frequency over the samples added. */
    double amplitude() const noexcept
    {
        const double det = ss * cc - sc * sc;
        return std::hypot ((sy * cc - cy * sc) / det, (cy * ss - sy * sc) / det);
    }

private:
    double sy = 0.0, cy = 0.0, ss = 0.0, cc = 0.0, sc = 0.0;
};

} // namespace halvane::dsp
