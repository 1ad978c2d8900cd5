#include "dsp/primitives/GaussianSource.h"

#include <cmath>

namespace halvane
{

namespace
{
    constexpr std::int64_t kModulus = 2147483647;     // 2^31 - 1
    constexpr std::int64_t kMultiplier = 48271;
    constexpr double kRange = 2147483646.0;           // number of engine outputs (1 .. 2^31 - 2)

    /** Polar-method draw of a unit normal deviate into the distribution, or its cached spare. */
    template <typename Uniform>
    double unitDeviate (GaussianSource::Distribution& d, Uniform&& uniform) noexcept
    {
        if (d.hasCached)
        {
            d.hasCached = false;
            return d.cached;
        }

        double u1 = 0.0, u2 = 0.0, s = 0.0;
        do
        {
            u1 = uniform();
            u2 = uniform();
            s = u1 * u1 + u2 * u2;
        }
        while (s > 1.0 || s == 0.0);

        const double f = std::sqrt (-2.0 * std::log (s) / s);
        d.cached = u2 * f;
        d.hasCached = true;
        return u1 * f;
    }
} // namespace

GaussianSource::GaussianSource (std::int64_t seed) noexcept
{
    std::int64_t s = seed % kModulus;
    if (s < 0)
        s += kModulus;
    x = static_cast<std::uint32_t> (s == 0 ? 1 : s);
}

std::uint32_t GaussianSource::next() noexcept
{
    x = static_cast<std::uint32_t> ((kMultiplier * static_cast<std::int64_t> (x)) % kModulus);
    return x;
}

double GaussianSource::uniform() noexcept
{
    // Two engine outputs make one 62-bit fraction: S = (r1 - 1) + (r2 - 1) R, u = S / R^2.
    const double r1 = static_cast<double> (next() - 1u);
    const double r2 = static_cast<double> (next() - 1u);
    const double u = (r1 + r2 * kRange) / (kRange * kRange);
    return 2.0 * u - 1.0;
}

double GaussianSource::normal (Distribution& distribution) noexcept
{
    const double c = unitDeviate (distribution, [this] { return uniform(); });
    return c * distribution.sigma + distribution.mean;
}

double GaussianSource::normal (double mean, double sigma) noexcept
{
    const double c = unitDeviate (defaultDistribution, [this] { return uniform(); });
    return c * sigma + mean;
}

} // namespace halvane
