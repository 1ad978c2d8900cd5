#pragma once

// The strip's one source of random numbers: a minimal-standard linear congruential engine
// (x <- 48271 x mod 2^31-1) with polar-method normal distributions that each cache their spare
// deviate. Every user seeds its own source with a constant, so tolerances and noise sequences are
// identical in every instance and every run.
//
// The noise users draw a chunk of samples' deviates at once (normals): the engine's serial steps
// first, then the logarithms and square roots of all the accepted pairs side by side. It is the
// same sequence, value for value, as one normal (0, 1) call after another.

#include <array>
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
        return uniformFrom (first, second);
    }

    /** One draw of the given distribution (polar method, spare deviate cached in the distribution). */
    double normal (Distribution& distribution) noexcept
    {
        double unit = 0.0;
        unitDeviates (distribution, &unit, 1);
        return unit * distribution.sigma + distribution.mean;
    }

    /** One draw of the source's own default distribution, scaled by this call's mean and sigma. */
    double normal (double mean, double sigma) noexcept
    {
        double unit = 0.0;
        unitDeviates (defaultDistribution, &unit, 1);
        return unit * sigma + mean;
    }

    /** The next count draws of the default distribution at mean 0 and deviation 1, as count calls
        of normal (0, 1) give them. */
    void normals (double* out, int count) noexcept { unitDeviates (defaultDistribution, out, count); }

    /** The engine's state (tests that count draws compare it with a reference engine). */
    std::uint32_t state() const noexcept { return x; }

private:
    static constexpr std::int64_t kModulus = 2147483647;     // 2^31 - 1
    static constexpr std::int64_t kMultiplier = 48271;
    static constexpr double kRange = 2147483646.0;           // number of engine outputs (1 .. 2^31 - 2)
    static constexpr std::int64_t kMultiplierSquared = (kMultiplier * kMultiplier) % kModulus;

    /** Polar attempts made ahead at once, at most (four engine outputs each). */
    static constexpr int kAttemptsAhead = 96;

    /** 48271^k mod (2^31 - 1) for k = 1 .. 4 kAttemptsAhead: engine output k - 1 of a run, from the
        run's starting state, is one multiplication away. Filled at load time. */
    static const std::array<std::uint32_t, 4 * kAttemptsAhead> kEnginePowers;

    /** Two engine outputs make one 62-bit fraction: S = (r1 - 1) + (r2 - 1) R, u = S / R^2, in [-1, 1) as 2u - 1. */
    static double uniformFrom (std::uint32_t first, std::uint32_t second) noexcept
    {
        return uniformOf (static_cast<std::int32_t> (first - 1u), static_cast<std::int32_t> (second - 1u));
    }

    /** The same from the outputs less one (each below 2^31 - 2). */
    static double uniformOf (std::int32_t firstLessOne, std::int32_t secondLessOne) noexcept
    {
        const double u = (static_cast<double> (firstLessOne) + static_cast<double> (secondLessOne) * kRange) / (kRange * kRange);
        return 2.0 * u - 1.0;
    }

    /** a x mod (2^31 - 1) for a, x below 2^31, without a division: since 2^31 = 1 modulo 2^31 - 1,
        the product's bits above 31 add to its low 31 bits (the sum stays below twice the modulus),
        and one subtraction brings the sum into range. The exact residue, with a shorter dependency
        chain than the compiler's modulo. */
    static std::uint32_t multiplyModulo (std::int64_t a, std::uint32_t value) noexcept
    {
        return reduce (static_cast<std::uint64_t> (a) * value);
    }

    /** A product of two residues, reduced modulo 2^31 - 1 (the sum of its two 31-bit halves fits
        in 32 bits). */
    static std::uint32_t reduce (std::uint64_t product) noexcept
    {
        const auto r = static_cast<std::uint32_t> (product & static_cast<std::uint64_t> (kModulus))
                     + static_cast<std::uint32_t> (product >> 31);
        return r >= static_cast<std::uint32_t> (kModulus) ? r - static_cast<std::uint32_t> (kModulus) : r;
    }

    /** The next count unit deviates of a distribution: its cached spare first, then polar pairs
        (u1 f, u2 f) with f = sqrt (-2 ln s / s), the last pair's second half cached when count is odd. */
    void unitDeviates (Distribution& d, double* out, int count) noexcept;

    /** unitDeviates() built for each instruction set (defined before its only caller, as a
        multiversioned function must be). */
    void unitDeviatesPass (Distribution& d, double* out, int count) noexcept;

    std::uint32_t x;
    Distribution defaultDistribution;
};

} // namespace halvane
