// The renderer's 16/24-bit conversion: TPDF dither's level (the error is 1/2 LSB RMS with no DC
// whatever the signal: rounding's 1/12 LSB^2 plus the dither's 1/6), its spectrum (white: flat
// bands, no correlation between samples), its peak, and rounding and clipping without dither.

#include "tools/Quantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

using halvane::tools::Quantiser;

namespace
{
constexpr double kPi = 3.14159265358979323846;

/** The errors, in LSB, of quantising the signal (given in LSB). */
std::vector<double> errorsOf (Quantiser& quantiser, const std::vector<double>& signalLsb, double scale, int channel = 0)
{
    std::vector<double> errors;
    errors.reserve (signalLsb.size());
    for (const double x : signalLsb)
        errors.push_back (quantiser.quantise (x / scale, channel) - x);
    return errors;
}

double mean (const std::vector<double>& v) { return std::accumulate (v.begin(), v.end(), 0.0) / static_cast<double> (v.size()); }

double rms (const std::vector<double>& v)
{
    double sum = 0.0;
    for (const double x : v)
        sum += x * x;
    return std::sqrt (sum / static_cast<double> (v.size()));
}

/** Inputs (in LSB) that would show noise modulation or distortion if the dither did not remove
    them: fixed offsets between two codes, and a sine a few LSB high. */
struct Signal
{
    const char* what;
    std::vector<double> lsb;
};

std::vector<Signal> testSignals (int length)
{
    std::vector<Signal> signals;
    for (const double offset : { 0.0, 0.25, 0.5, 0.75 })
        signals.push_back ({ "constant", std::vector<double> (static_cast<size_t> (length), 100.0 + offset) });
    Signal sine { "sine of 3 LSB", {} };
    for (int n = 0; n < length; ++n)
        sine.lsb.push_back (3.0 * std::sin (2.0 * kPi * 441.0 * n / 44100.0));
    signals.push_back (sine);
    return signals;
}
} // namespace

TEST (Quantiser, DitheredErrorIsHalfAnLsbRmsWithoutDcWhateverTheSignal)
{
    constexpr int kLength = 200000;
    for (const int bits : { 16, 24 })
        for (const auto& signal : testSignals (kLength))
        {
            SCOPED_TRACE (std::to_string (bits) + " bits, " + signal.what + " " + std::to_string (signal.lsb[1]));
            Quantiser quantiser (bits, true);
            const auto errors = errorsOf (quantiser, signal.lsb, std::ldexp (1.0, bits - 1));

            // Rounding's uniform error (1/12) and the triangular dither (1/6): 1/4 LSB^2.
            EXPECT_NEAR (rms (errors), 0.5, 0.005);
            EXPECT_NEAR (mean (errors), 0.0, 0.005);
            // The dither is below 1 LSB either way, rounding adds at most 1/2.
            EXPECT_LE (*std::max_element (errors.begin(), errors.end()), 1.5);
            EXPECT_GE (*std::min_element (errors.begin(), errors.end()), -1.5);
            EXPECT_EQ (quantiser.clippedCount(), 0);
        }
}

TEST (Quantiser, DitheredErrorIsWhite)
{
    constexpr int kSegment = 512, kSegments = 64;
    Quantiser quantiser (16, true);
    const auto errors = errorsOf (quantiser, testSignals (kSegment * kSegments).back().lsb, 32768.0);

    // No correlation between neighbouring samples: white noise's autocorrelation is 0 at every
    // other lag, within the estimate's spread of 1/sqrt(N).
    const double power = rms (errors) * rms (errors);
    for (int lag = 1; lag <= 8; ++lag)
    {
        double sum = 0.0;
        for (size_t n = static_cast<size_t> (lag); n < errors.size(); ++n)
            sum += errors[n] * errors[n - static_cast<size_t> (lag)];
        EXPECT_LT (std::abs (sum / static_cast<double> (errors.size()) / power), 4.0 / std::sqrt (errors.size())) << "lag " << lag;
    }

    // A flat spectrum: the averaged periodogram's eight bands (DC to Nyquist) within 0.5 dB of
    // their mean.
    std::vector<double> bins (kSegment / 2, 0.0);
    for (int s = 0; s < kSegments; ++s)
        for (int k = 1; k <= kSegment / 2; ++k)
        {
            std::complex<double> sum;
            for (int n = 0; n < kSegment; ++n)
                sum += errors[static_cast<size_t> (s * kSegment + n)] * std::polar (1.0, -2.0 * kPi * k * n / kSegment);
            bins[static_cast<size_t> (k - 1)] += std::norm (sum);
        }
    std::vector<double> bands (8, 0.0);
    for (size_t k = 0; k < bins.size(); ++k)
        bands[k * bands.size() / bins.size()] += bins[k];
    const double average = mean (bands);
    for (size_t b = 0; b < bands.size(); ++b)
        EXPECT_NEAR (10.0 * std::log10 (bands[b] / average), 0.0, 0.5) << "band " << b;
}

TEST (Quantiser, WithoutDitherItRoundsAndClipsAtFullScale)
{
    struct Case
    {
        int bits;
        double sample;
        std::int32_t code;
        bool clipped;
    };
    const Case cases[] = {
        { 16, 0.0, 0, false },
        { 16, 0.5, 16384, false },
        { 16, -0.5, -16384, false },
        { 16, 1.0 / 32768.0 * 0.49, 0, false },
        { 16, 1.0 / 32768.0 * 0.51, 1, false },
        { 16, -1.0, -32768, false },
        { 16, 32767.0 / 32768.0, 32767, false },
        { 16, 1.0, 32767, true },
        { 16, 1.5, 32767, true },
        { 16, -1.5, -32768, true },
        { 16, std::nan (""), 0, true },
        { 24, 0.25, 2097152, false },
        { 24, 1.0, 8388607, true },
        { 24, -1.0, -8388608, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.bits) + " bits, " + std::to_string (c.sample));
        Quantiser quantiser (c.bits, false);
        EXPECT_EQ (quantiser.quantise (c.sample, 0), c.code);
        EXPECT_EQ (quantiser.clippedCount(), c.clipped ? 1 : 0);
    }
}

TEST (Quantiser, TheSameNoiseOnEveryRunAndItsOwnPerChannel)
{
    Quantiser a (16, true), b (16, true);
    std::vector<std::int32_t> left, right, again;
    for (int n = 0; n < 1000; ++n)
    {
        left.push_back (a.quantise (0.0, 0));
        right.push_back (a.quantise (0.0, 1));
        again.push_back (b.quantise (0.0, 0));
    }
    EXPECT_EQ (left, again);
    EXPECT_NE (left, right);
}
