#pragma once

// The strip's one source of random numbers: a minimal-standard linear congruential engine
// (x <- 48271 x mod 2^31-1) with polar-method normal distributions that each cache their spare
// deviate. Every user seeds its own source with a constant, so tolerances and noise sequences are
// identical in every instance and every run.

#include <cmath>
#include <cstdint>

namespace halvane
{

class GaussianSource
{
public:
    /** A normal distribution drawing from a source's engine; holds its own spare-deviate cache. */
    struct Distribution
    {
        double mean = 0.0;
        double sigma = 1.0;
        double cached = 0.0;    // spare deviate of the last polar pair (unit normal)
        bool hasCached = false;
    };

    /** Seed s is taken mod 2147483647; 0 becomes 1. */
    explicit GaussianSource (std::int64_t seed) noexcept;

    /** Advances the engine and returns its new state (1 .. 2147483646). */
    std::uint32_t next() noexcept
    {
        x = multiplyModulo (kMultiplier, x);
        return x;
    }

    /** A double in [-1, 1) from two successive engine outputs. */
    double uniform() noexcept
    {
        // The two outputs are 48271 x and 48271^2 x modulo 2^31 - 1, both taken from the present
        // state at once (the same residues as two steps in a row, half the serial chain).
        const std::uint32_t first = multiplyModulo (kMultiplier, x);
        const std::uint32_t second = multiplyModulo (kMultiplierSquared, x);
        x = second;

        // Two engine outputs make one 62-bit fraction: S = (r1 - 1) + (r2 - 1) R, u = S / R^2.
        const double r1 = static_cast<double> (first - 1u);
        const double r2 = static_cast<double> (second - 1u);
        const double u = (r1 + r2 * kRange) / (kRange * kRange);
        return 2.0 * u - 1.0;
    }

    /** One draw of the given distribution (polar method, spare deviate cached in the distribution). */
    double normal (Distribution& distribution) noexcept
    {
        return unitDeviate (distribution) * distribution.sigma + distribution.mean;
    }

    /** One draw of the source's own default distribution, scaled by this call's mean and sigma. */
    double normal (double mean, double sigma) noexcept
    {
        return unitDeviate (defaultDistribution) * sigma + mean;
    }

    std::uint32_t state() const noexcept { return x; }

private:
    static constexpr std::int64_t kModulus = 2147483647;     // 2^31 - 1
    static constexpr std::int64_t kMultiplier = 48271;
    static constexpr double kRange = 2147483646.0;           // number of engine outputs (1 .. 2^31 - 2)
    static constexpr std::int64_t kMultiplierSquared = (kMultiplier * kMultiplier) % kModulus;

    /** a x mod (2^31 - 1) for a, x below 2^31, without a division: since 2^31 = 1 modulo 2^31 - 1,
        the product's bits above 31 add to its low 31 bits (the sum stays below twice the modulus),
        and one subtraction brings the sum into range. The exact residue, with a shorter dependency
        chain than the compiler's modulo (the engine's steps follow one another, so their latency
        adds up). */
    static std::uint32_t multiplyModulo (std::int64_t a, std::uint32_t value) noexcept
    {
        const std::uint64_t product = static_cast<std::uint64_t> (a) * value;
        std::uint64_t r = (product & static_cast<std::uint64_t> (kModulus)) + (product >> 31);
        if (r >= static_cast<std::uint64_t> (kModulus))
            r -= static_cast<std::uint64_t> (kModulus);
        return static_cast<std::uint32_t> (r);
    }

    /** Polar-method draw of a unit normal deviate into the distribution, or its cached spare. */
    double unitDeviate (Distribution& d) noexcept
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

    std::uint32_t x;
    Distribution defaultDistribution;
};

} // namespace halvane
