#include "tavrin/PrototypeLowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace prototype = tavrin::prototype;

namespace
{
    constexpr double kPi = 3.14159265358979323846;

    /** I0 by its power series sum ((x/2)^k / k!)^2: all terms positive, so accurate to rounding. */
    double besselI0Series (double x)
    {
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 100; ++k)
        {
            term *= 0.5 * x / k;
            sum += term * term;
        }
        return sum;
    }

    /** Zero-phase response of the taps in dB at f (relative to the rate). */
    double responseDb (const std::vector<double>& taps, double f)
    {
        double sum = 0.0;
        for (int n = 0; n < prototype::kNumTaps; ++n)
            sum += taps[static_cast<size_t> (n)] * std::cos (2.0 * kPi * f * (n - prototype::kCentreTap));
        return 20.0 * std::log10 (std::abs (sum));
    }
}

TEST (PrototypeLowpass, BesselI0MatchesSeries)
{
    // The polynomial approximations are guaranteed to 1.6e-7 (below 3.75, absolute on I0 >= 1) and
    // 1.9e-7 (on sqrt(x) e^-x I0(x) above); at these points the error is under 1e-7 relative (3.1e-8 at most).
    for (double x : { 0.0, 0.5, 1.0, 2.0, 3.0, 3.7, 3.75, 4.0, 5.0, 7.0, 9.0, prototype::kKaiserBeta })
    {
        const double exact = besselI0Series (x);
        EXPECT_NEAR (prototype::besselI0 (x), exact, 1e-7 * exact) << "x = " << x;
        EXPECT_EQ (prototype::besselI0 (-x), prototype::besselI0 (x)) << "x = " << x;
    }
}

TEST (PrototypeLowpass, WindowNormIsTheApproximatedI0OfBeta)
{
    // The window's normalising constant is the approximation's own value at beta, to the last bit:
    // the polynomials are evaluated exactly as it was computed.
    EXPECT_EQ (prototype::besselI0 (prototype::kKaiserBeta), prototype::kWindowNorm);
}

TEST (PrototypeLowpass, TapsAreANormalisedSymmetricKaiserSinc)
{
    const auto taps = prototype::design();
    ASSERT_EQ (taps.size(), static_cast<size_t> (prototype::kNumTaps));

    EXPECT_NEAR (std::accumulate (taps.begin(), taps.end(), 0.0), 1.0, 1e-15);
    for (int k = 1; k <= prototype::kCentreTap; ++k)
        EXPECT_EQ (taps[static_cast<size_t> (prototype::kCentreTap - k)], taps[static_cast<size_t> (prototype::kCentreTap + k)]) << k;

    // Windowed sinc rebuilt with the exact I0 and normalised the same way: agrees to the accuracy of
    // the approximation. The centre is close to 0.48, the sinc's own DC gain being 1 / 0.48.
    std::vector<double> reference (taps.size());
    for (int i = 0; i < prototype::kNumTaps; ++i)
    {
        const double u = i - prototype::kCentreTap;
        const double sinc = u == 0.0 ? 1.0 : std::sin (kPi * 0.48 * u) / (kPi * 0.48 * u);
        reference[static_cast<size_t> (i)] = sinc * besselI0Series (9.62046 * std::sqrt (1.0 - (u / 123.0) * (u / 123.0)));
    }
    const double referenceSum = std::accumulate (reference.begin(), reference.end(), 0.0);
    for (int i : { 0, 1, 60, 100, 122, 123 })
        EXPECT_NEAR (taps[static_cast<size_t> (i)], reference[static_cast<size_t> (i)] / referenceSum,
                     4e-7 * std::abs (taps[static_cast<size_t> (i)])) << "tap " << i;
    EXPECT_NEAR (taps[123], 0.4799994054, 1e-10);
}

TEST (PrototypeLowpass, ResponseMeetsItsBandEdges)
{
    const auto taps = prototype::design();
    double worstPassband = 0.0, worstFrom025 = -400.0, worstFrom026 = -400.0, worstFrom0262 = -400.0;
    for (int i = 0; i <= 20000; ++i)
    {
        const double f = 0.5 * i / 20000.0;
        const double db = responseDb (taps, f);
        if (f <= 0.23) worstPassband = std::max (worstPassband, std::abs (db));
        if (f >= 0.25) worstFrom025 = std::max (worstFrom025, db);
        if (f >= 0.26) worstFrom026 = std::max (worstFrom026, db);
        if (f >= 0.262) worstFrom0262 = std::max (worstFrom0262, db);
    }
    EXPECT_LT (worstPassband, 0.03);             // measured 0.026 dB, at 0.23
    EXPECT_NEAR (responseDb (taps, 0.24), -6.02, 0.01);
    EXPECT_LT (worstFrom025, -50.0);             // measured -50.4 dB
    EXPECT_LT (worstFrom026, -99.9);             // one sidelobe peaks at -99.92 dB near 0.2605
    EXPECT_LT (worstFrom0262, -100.0);
}
