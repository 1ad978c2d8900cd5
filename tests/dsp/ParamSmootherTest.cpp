// The smoother's settled test, which lets a stage skip a block of steps: it must say "settled"
// exactly when a step would leave the value's bits alone, including a value stuck within a
// rounding step of its target and a negative zero (which a step turns into +0).

#include "dsp/ChainConventions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using halvane::ParamSmoother;

TEST (ParamSmoother, SettledExactlyWhenAStepLeavesTheBitsAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { 0.0f, -0.0f, 1.0f, -3.5f, 6.0f, std::nextafter (6.0f, 7.0f), std::nextafter (6.0f, 5.0f),
                             1e-30f, inf, -inf, nan };
    for (const double coefficient : { 1.0 / 960.0, 1.0 / 3840.0, 0.5, 1.0 })
        for (const float current : values)
            for (const float target : values)
            {
                ParamSmoother s;
                s.setCoefficient (coefficient);
                s.current = current;
                s.target = target;
                const bool settled = s.isSettled();
                const float before = s.current;
                s.step();
                EXPECT_EQ (settled, std::memcmp (&before, &s.current, sizeof before) == 0)
                    << "current " << current << ", target " << target << ", coefficient " << coefficient;
            }
}

TEST (ParamSmoother, ARampEndsSettledAndStaysSo)
{
    ParamSmoother s;
    s.setCoefficient (1.0 / 1920.0);
    s.current = 0.0f;
    s.target = 3.0f;
    int steps = 0;
    while (! s.isSettled() && steps < 1000000)
    {
        s.step();
        ++steps;
    }
    ASSERT_LT (steps, 1000000);
    const float held = s.current;
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (s.step(), held);
}
