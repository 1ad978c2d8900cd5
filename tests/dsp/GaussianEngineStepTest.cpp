// The engine step computed without a division must be the exact residue 48271 x mod (2^31 - 1)
// for every state: checked along a long run and at the states where the folded sum lands on,
// just below or just above the modulus. A uniform draw takes its two outputs from the state at
// once (48271 x and 48271^2 x): they must be the two steps in a row.

#include "dsp/primitives/GaussianSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using halvane::GaussianSource;

namespace
{
    constexpr std::int64_t kModulus = 2147483647;

    std::uint32_t referenceStep (std::uint32_t x)
    {
        return static_cast<std::uint32_t> ((48271 * static_cast<std::int64_t> (x)) % kModulus);
    }
} // namespace

TEST (GaussianEngineStep, IsTheExactResidueAlongALongRun)
{
    GaussianSource source (12345);
    std::uint32_t x = source.state();
    for (int n = 0; n < 3000000; ++n)
    {
        x = referenceStep (x);
        ASSERT_EQ (source.next(), x) << "step " << n;
    }
}

TEST (GaussianEngineStep, IsTheExactResidueAtTheFoldBoundaries)
{
    // States whose product folds to near the modulus: x = ceil(k M / 48271) and neighbours.
    std::vector<std::int64_t> states { 1, 2, 44488, 44489, kModulus - 2, kModulus - 1 };
    for (std::int64_t k = 1; k < 48271; k += 97)
        for (std::int64_t d = -1; d <= 1; ++d)
            states.push_back ((k * kModulus + 48270) / 48271 + d);

    for (const auto state : states)
    {
        if (state <= 0 || state >= kModulus)
            continue;
        GaussianSource source (state);
        ASSERT_EQ (source.state(), static_cast<std::uint32_t> (state));
        EXPECT_EQ (source.next(), referenceStep (static_cast<std::uint32_t> (state))) << "state " << state;
    }
}

TEST (GaussianEngineStep, UniformTakesTwoStepsInARow)
{
    const double range = 2147483646.0;
    for (const std::int64_t seed : { std::int64_t { 1 }, std::int64_t { 59 }, std::int64_t { 77 }, kModulus - 1, std::int64_t { 1234567 } })
    {
        GaussianSource source (seed);
        GaussianSource engine (seed);
        for (int n = 0; n < 500000; ++n)
        {
            const double r1 = engine.next() - 1.0;
            const double r2 = engine.next() - 1.0;
            ASSERT_EQ (source.uniform(), 2.0 * ((r1 + r2 * range) / (range * range)) - 1.0) << "seed " << seed << ", draw " << n;
            ASSERT_EQ (source.state(), engine.state());
        }
    }
}
