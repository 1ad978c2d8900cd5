#include "dsp/primitives/GaussianSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using halvane::GaussianSource;

TEST (GaussianSource, ReproducesReferenceToleranceDraws)
{
    GaussianSource vca (500);
    EXPECT_EQ (vca.normal (1.0, 0.003), 1.0002228212993245);

    // Two distributions on one engine: each starts with its own fresh pair of uniforms,
    // so the second one's first draw uses engine outputs five to eight.
    GaussianSource filter (173);
    GaussianSource::Distribution first { 1.0, 0.005 };
    GaussianSource::Distribution second { 1.0, 0.02 };
    EXPECT_EQ (filter.normal (first), 1.004173501161053);

    GaussianSource replay (173);
    for (int i = 0; i < 4; ++i)
        replay.next();
    EXPECT_EQ (filter.state(), replay.state());

    EXPECT_EQ (filter.normal (second), 1.0059196890055777);
    for (int i = 0; i < 4; ++i)
        replay.next();
    EXPECT_EQ (filter.state(), replay.state());
}

TEST (GaussianSource, EngineIsMinimalStandardGenerator)
{
    GaussianSource g (1);
    EXPECT_EQ (g.state(), 1u);
    EXPECT_EQ (g.next(), 48271u);
    EXPECT_EQ (g.next(), 182605794u);                   // 48271^2 mod (2^31 - 1)

    // Exact 64-bit arithmetic near the top of the range: 48271 * 2147483646 mod (2^31 - 1) = 2^31 - 1 - 48271.
    GaussianSource top (2147483646);
    EXPECT_EQ (top.next(), 2147483647u - 48271u);

    // The 10000th output from seed 1 (the minimal-standard check value).
    GaussianSource check (1);
    std::uint32_t v = 0;
    for (int i = 0; i < 10000; ++i)
        v = check.next();
    EXPECT_EQ (v, 399268537u);
}

TEST (GaussianSource, DegenerateSeedsBehaveAsSeedOne)
{
    for (std::int64_t seed : { std::int64_t { 0 }, std::int64_t { 2147483647 }, std::int64_t { 2 * 2147483647LL } })
    {
        GaussianSource g (seed);
        GaussianSource one (1);
        EXPECT_EQ (g.state(), 1u) << "seed " << seed;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (g.next(), one.next()) << "seed " << seed;
        EXPECT_EQ (g.normal (0.0, 1.0), one.normal (0.0, 1.0)) << "seed " << seed;
    }
}

TEST (GaussianSource, UniformIsBuiltFromTwoEngineOutputs)
{
    GaussianSource g (173);
    GaussianSource engine (173);
    const double r1 = engine.next() - 1.0;
    const double r2 = engine.next() - 1.0;
    const double range = 2147483646.0;
    EXPECT_EQ (g.uniform(), 2.0 * ((r1 + r2 * range) / (range * range)) - 1.0);
    EXPECT_EQ (g.state(), engine.state());

    double lo = 1.0, hi = -1.0;
    for (int i = 0; i < 100000; ++i)
    {
        const double u = g.uniform();
        ASSERT_GE (u, -1.0);
        ASSERT_LT (u, 1.0);
        lo = std::min (lo, u);
        hi = std::max (hi, u);
    }
    EXPECT_LT (lo, -0.999);
    EXPECT_GT (hi, 0.999);
}

TEST (GaussianSource, CachedSecondDrawConsumesNoEngineStepsAndUsesThisCallsScale)
{
    // Unit draws from a twin source give the pair (first, spare).
    GaussianSource twin (59);
    const double first = twin.normal (0.0, 1.0);
    const double spare = twin.normal (0.0, 1.0);

    GaussianSource g (59);
    EXPECT_EQ (g.normal (0.0, 1.0), first);
    const std::uint32_t before = g.state();
    EXPECT_EQ (g.normal (3.0, 0.5), spare * 0.5 + 3.0);
    EXPECT_EQ (g.state(), before);

    // The third call starts a new pair.
    g.normal (0.0, 1.0);
    EXPECT_NE (g.state(), before);

    // Distributions keep separate caches on a shared engine.
    GaussianSource shared (59);
    GaussianSource::Distribution a, b;
    shared.normal (a);
    const std::uint32_t afterA = shared.state();
    shared.normal (b);
    EXPECT_NE (shared.state(), afterA);     // b had no spare of its own
    const std::uint32_t afterB = shared.state();
    shared.normal (a);
    shared.normal (b);
    EXPECT_EQ (shared.state(), afterB);     // both served from their caches
}

TEST (GaussianSource, UnitDeviatesHaveUnitVariance)
{
    GaussianSource g (77);
    const int n = 200000;
    double sum = 0.0, sumSq = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double v = g.normal (0.0, 1.0);
        sum += v;
        sumSq += v * v;
    }
    const double mean = sum / n;
    EXPECT_NEAR (mean, 0.0, 0.01);
    EXPECT_NEAR (sumSq / n - mean * mean, 1.0, 0.01);
}

TEST (GaussianSource, DrawsAheadAreTheSameSequenceAsOneCallAfterAnother)
{
    // The noise users draw a chunk's deviates at once, in runs of any length (odd ones leave a
    // spare for the next run); value for value and engine step for engine step, that is the
    // sequence of normal (0, 1) calls.
    GaussianSource ahead (77);
    GaussianSource oneByOne (77);
    const int runs[] = { 1, 2, 7, 128, 0, 3, 129, 64, 1, 1, 250 };
    for (int run : runs)
    {
        std::vector<double> drawn (static_cast<size_t> (run));
        ahead.normals (drawn.data(), run);
        for (int i = 0; i < run; ++i)
            ASSERT_EQ (drawn[static_cast<size_t> (i)], oneByOne.normal (0.0, 1.0)) << "run of " << run << ", draw " << i;
        ASSERT_EQ (ahead.state(), oneByOne.state()) << "run of " << run;
    }

    // The polar method's definition, with the C library's logarithm: the same values to within
    // the fast logarithm's rounding.
    GaussianSource engine (77);
    GaussianSource draws (77);
    for (int pair = 0; pair < 2000; ++pair)
    {
        double u1 = 0.0, u2 = 0.0, s = 0.0;
        do
        {
            u1 = engine.uniform();
            u2 = engine.uniform();
            s = u1 * u1 + u2 * u2;
        }
        while (s > 1.0 || s == 0.0);
        const double f = std::sqrt (-2.0 * std::log (s) / s);
        ASSERT_NEAR (draws.normal (0.0, 1.0), u1 * f, 1e-14 * std::abs (u1 * f)) << pair;
        ASSERT_NEAR (draws.normal (0.0, 1.0), u2 * f, 1e-14 * std::abs (u2 * f)) << pair;
        ASSERT_EQ (draws.state(), engine.state());
    }
}
