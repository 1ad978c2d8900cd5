#pragma once

// The strip's one source of random numbers: a minimal-standard linear congruential engine
// (x <- 48271 x mod 2^31-1) with polar-method normal distributions that each cache their spare
// deviate. Every user seeds its own source with a constant, so tolerances and noise sequences are
// identical in every instance and every run.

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
    std::uint32_t next() noexcept;

    /** A double in [-1, 1) from two successive engine outputs. */
    double uniform() noexcept;

    /** One draw of the given distribution (polar method, spare deviate cached in the distribution). */
    double normal (Distribution& distribution) noexcept;

    /** One draw of the source's own default distribution, scaled by this call's mean and sigma. */
    double normal (double mean, double sigma) noexcept;

    std::uint32_t state() const noexcept { return x; }

private:
    std::uint32_t x;
    Distribution defaultDistribution;
};

} // namespace halvane
