#include "dsp/ChannelStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using halvane::DcBlocker;

TEST (DcBlocker, CoefficientFollowsTwentyHertzCornerWithinClamps)
{
    struct Case { double rate; float expected; };
    const Case cases[] = {
        { 44100.0, static_cast<float> (DcBlocker::kTimeConstant / (1.0 / 44100.0 + DcBlocker::kTimeConstant)) },
        { 96000.0, static_cast<float> (DcBlocker::kTimeConstant / (1.0 / 96000.0 + DcBlocker::kTimeConstant)) },
        { 1.0, 0.9f },                                          // clamped from below
        { 1.0e9, 0.9999f },                                     // clamped from above
        { 0.0, 0.9f },                                          // 1/0: tau/inf = 0, clamped
        { std::numeric_limits<double>::quiet_NaN(), 0.997f },   // non-finite replaced
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (DcBlocker::coefficientFor (c.rate), c.expected) << "rate " << c.rate;
}

// In single precision the blocker settles where (x + y1) - x1 rounds y1 away: a few 1e-5 for a
// full-scale step, about 90 dB down.
TEST (DcBlocker, RemovesDcPerChannel)
{
    DcBlocker blocker;
    blocker.coefficient = DcBlocker::coefficientFor (48000.0);
    float left = 0.0f, right = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        left = blocker.process (0, 1.0f);
        right = blocker.process (1, -0.5f);
    }
    EXPECT_LT (std::abs (left), 1e-4f);
    EXPECT_LT (std::abs (right), 1e-4f);
}
