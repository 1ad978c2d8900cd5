// The fast tanh and logarithm against the C library over their whole input ranges: the largest
// errors measured here are the ones stated in FastMathSteps.inl. And every form (scalar, the two
// lanes of a Pair, the array forms on each instruction-set path this processor has) gives the
// same bits for the same input, so a block pass and a per-sample call always agree.

#include "dsp/primitives/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace fast = halvane::fast;
using halvane::Pair;

namespace
{
    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    /** Arguments covering a range densely, plus every power of two in it and its neighbours. */
    std::vector<double> sweep (double lo, double hi, int steps)
    {
        std::vector<double> x;
        for (int i = 0; i <= steps; ++i)
            x.push_back (lo + (hi - lo) * i / steps);
        for (int e = -1074; e < 1024; ++e)
        {
            const double p = std::ldexp (1.0, e);
            if (p > hi)
                break;
            if (p >= lo)
                for (double v : { std::nextafter (p, 0.0), p, std::nextafter (p, HUGE_VAL) })
                    x.push_back (v);
        }
        return x;
    }
} // namespace

TEST (FastMath, TanhErrorOverEveryDouble)
{
    // Beyond |x| = 20 both give +-1 exactly; below, the whole range up to there and the tiny
    // values down to the smallest subnormal. Stated bound: 3e-16 absolute, 1e-15 relative.
    double worstAbsolute = 0.0, worstRelative = 0.0;
    for (double x : sweep (0.0, 25.0, 2000000))
        for (double v : { x, -x })
        {
            const double t = fast::tanh (v);
            const long double exact = tanhl (static_cast<long double> (v));
            const double absolute = static_cast<double> (fabsl (t - exact));
            worstAbsolute = std::max (worstAbsolute, absolute);
            if (exact != 0.0L)
                worstRelative = std::max (worstRelative, static_cast<double> (absolute / fabsl (exact)));
        }
    EXPECT_LE (worstAbsolute, 3e-16);
    EXPECT_LE (worstRelative, 1e-15);

    for (double v : { 20.0, 20.5, 40.0, 1e300, std::numeric_limits<double>::max() })
    {
        EXPECT_EQ (fast::tanh (v), 1.0) << v;
        EXPECT_EQ (fast::tanh (-v), -1.0) << v;
    }
}

TEST (FastMath, TanhSpecialValuesAsTheCLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE (sameBits (fast::tanh (0.0), 0.0));
    EXPECT_TRUE (sameBits (fast::tanh (-0.0), -0.0));
    EXPECT_EQ (fast::tanh (inf), 1.0);
    EXPECT_EQ (fast::tanh (-inf), -1.0);
    EXPECT_TRUE (std::isnan (fast::tanh (std::numeric_limits<double>::quiet_NaN())));
    const double tiny = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ (fast::tanh (tiny), tiny);
    EXPECT_EQ (fast::tanh (-1e-300), -1e-300);
}

TEST (FastMath, LogErrorOverItsDomain)
{
    // Positive normal doubles: every binade from the smallest normal to 1 (the polar method's
    // s lies in (0, 1]), and the binades above for good measure. Stated bound: 5e-16 relative to
    // max (|log x|, 1).
    double worst = 0.0;
    for (double x : sweep (std::numeric_limits<double>::min(), 4.0, 3000000))
    {
        if (x < std::numeric_limits<double>::min())
            continue;
        const long double exact = logl (static_cast<long double> (x));
        const double error = static_cast<double> (fabsl (fast::log (x) - exact) / std::max (fabsl (exact), 1.0L));
        worst = std::max (worst, error);
    }
    EXPECT_LE (worst, 5e-16);
    EXPECT_EQ (fast::log (1.0), 0.0);
}

TEST (FastMath, EveryFormGivesTheSameBits)
{
    std::vector<double> tanhInput, logInput;
    for (int i = 0; i < 1003; ++i)   // an odd count: the array forms' tails take the scalar form
    {
        tanhInput.push_back (std::sinh (0.013 * (i - 501)) * (i % 7 == 0 ? 30.0 : 1.0));
        logInput.push_back (std::ldexp (1.0 + (i % 97) / 97.0, -(i % 60)));
    }
    tanhInput[5] = -0.0;
    tanhInput[6] = std::numeric_limits<double>::infinity();

    using Path = fast::detail::Path;
    for (Path path : { Path::portable, Path::avx2, Path::avx512 })
    {
        if (! fast::detail::pathAvailable (path))
            continue;
        auto t = tanhInput;
        auto l = logInput;
        ASSERT_TRUE (fast::detail::tanhInPlaceVia (path, t.data(), static_cast<int> (t.size())));
        ASSERT_TRUE (fast::detail::logInPlaceVia (path, l.data(), static_cast<int> (l.size())));
        for (size_t i = 0; i < t.size(); ++i)
        {
            ASSERT_TRUE (sameBits (t[i], fast::tanh (tanhInput[i]))) << "tanh, path " << static_cast<int> (path) << ", " << tanhInput[i];
            ASSERT_TRUE (sameBits (l[i], fast::log (logInput[i]))) << "log, path " << static_cast<int> (path) << ", " << logInput[i];
        }
    }

    for (size_t i = 0; i + 1 < tanhInput.size(); i += 2)
    {
        const Pair t = fast::tanh (Pair { tanhInput[i], tanhInput[i + 1] });
        ASSERT_TRUE (sameBits (t[0], fast::tanh (tanhInput[i])) && sameBits (t[1], fast::tanh (tanhInput[i + 1])));
        const Pair l = fast::log (Pair { logInput[i], logInput[i + 1] });
        ASSERT_TRUE (sameBits (l[0], fast::log (logInput[i])) && sameBits (l[1], fast::log (logInput[i + 1])));
    }
}
