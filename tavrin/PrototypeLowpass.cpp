/*
 * Designs the shared lowpass by multiplying a sinc by a Kaiser window built from the polynomial
 * Bessel approximation, then scaling the taps to sum 1.
 */
#include "tavrin/PrototypeLowpass.h"

#include <cmath>

namespace tavrin::prototype
{

namespace
{
    constexpr double kPi = 3.14159265358979323846;
}

double besselI0 (double x) noexcept
{
    const double ax = std::abs (x);

    if (ax < 3.75)
    {
        double t = x / 3.75;
        t *= t;
        return 1.0 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492
                   + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
    }

    const double t = 3.75 / ax;
    return (std::exp (ax) / std::sqrt (ax))
         * (0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281
                + t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))));
}

std::vector<double> design()
{
    std::vector<double> taps (static_cast<size_t> (kNumTaps));
    double sum = 0.0;

    for (int i = 0; i < kNumTaps; ++i)
    {
        const double u = static_cast<double> (i - kCentreTap);
        const double arg = kPi * kSincScale * u;
        const double sinc = std::abs (kSincScale * u) < 1e-10 ? 1.0 : std::sin (arg) / arg;

        // r runs from -1 at tap 0 to 1 at tap 246, so 1 - r x r never goes negative, and the end
        // taps get the window's smallest value.
        const double r = u / static_cast<double> (kCentreTap);
        const double window = besselI0 (kKaiserBeta * std::sqrt (1.0 - r * r)) / kWindowNorm;

        taps[static_cast<size_t> (i)] = sinc * window;
        sum += sinc * window;
    }

    // Dividing by the sum gives unity gain at DC and cancels kWindowNorm out of the result.
    if (sum != 0.0)
        for (auto& tap : taps)
            tap /= sum;

    return taps;
}

} // namespace tavrin::prototype
