#pragma once

// The largest magnitude the strip's output can reach, whatever the input and the settings, derived
// from the design's formulas (not from running the strip):
//
//   Every sample leaves the chain through the output stage: the output transformer, then the output
//   trim. Inside the transformer a tanh bounds the core signal: |y| <= S / g, with S its saturation
//   level and g = (1 + 2 drive) clamp(1 + tempCoeff 10, 0.9, 1.1) >= 0.99 its drive gain (the
//   output transformer's drive is 0.08 tubeDrive >= 0). What follows in the transformer is linear:
//   the eddy loss scales by (1 - loss) with loss in [0, 0.02], then the leakage resonance with its
//   output lowpass, then the insertion gain; a linear filter multiplies a bound by the sum of the
//   magnitudes of its impulse response. The output trim's smoother glides between gains of at most
//   10^(12/20). With oversampling, the decimators follow, a linear filter again. Host bypass
//   crossfades toward the input (at most 1 for inputs up to 0 dBFS), and a block that went
//   non-finite comes out as silence: neither can raise the bound above max(1, chain bound).
//
// So: bound = max(1, decimator gain x 10^(12/20) x max over transformer rows (S / g x tail gain x
// insertion gain)). No input level enters the chain bound: the transformer saturates before the
// output trim, whatever drives it. tests/dsp/OutputBoundTest.cpp checks each factor against the
// models themselves.

#include "tavrin/PrototypeLowpass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace halvane::test::outputbound
{

/** The fields of an output transformer row that bound its output. */
struct TransformerRow
{
    const char* name;
    double windingCapacitance;   // F
    double primaryInductance;    // H
    double coupling;
    double windingResistance;    // ohms
    double secondaryResistance;  // ohms
    double turnsRatio;
    double saturationLevel;      // S
    double resonanceQ;
    double tempCoeff;            // per degree Celsius
};

/** The output stage's three characters (Punchy, Fat, Transparent). */
inline constexpr std::array<TransformerRow, 3> kOutputRows { {
    { "Punchy", 1.5e-10, 5.0, 0.998, 30.0, 30.0, 1.0, 1.5, 3.0, -0.0008 },
    { "Fat", 2e-10, 10.0, 0.995, 50.0, 50.0, 1.0, 1.2, 2.5, -0.001 },
    { "Transparent", 1e-10, 15.0, 0.998, 25.0, 50.0, 1.0, 1.8, 4.0, -0.0005 },
} };

inline constexpr double kOutputTempOffset = 10.0;   // the output stage's fixed temperature offset
inline constexpr double kMaxOutputTrimDb = 12.0;
inline constexpr double kMaxLoss = 0.02;            // the eddy-loss state's ceiling

inline constexpr double kTwoPi = 2.0 * 3.141592653589793;

/** Smallest drive gain g of the row (drive 0 gives the smallest). */
inline double minDriveGain (const TransformerRow& row)
{
    return std::clamp (1.0 + row.tempCoeff * kOutputTempOffset, 0.9, 1.1);
}

inline double insertionGain (const TransformerRow& row)
{
    const double copper = row.windingResistance + row.secondaryResistance / std::max (row.turnsRatio * row.turnsRatio, 1e-6);
    return std::clamp (1.0 / (1.0 + 1e-4 * copper), 0.9, 1.0);
}

/** Sum of |h| of the linear part after the saturation (turns ratio, resonance, output lowpass),
    from the recurrences of the model: band += rc (x - low - band/Q); low += rc band;
    o = x + band (0.15/Q + 0.05); lp += olp (o - lp). Run until the response has died away. */
inline double tailGain (const TransformerRow& row, double sampleRate)
{
    const double leakage = std::max (row.primaryInductance * (1.0 - row.coupling), 1e-9);
    const double f0 = 1.0 / (kTwoPi * std::sqrt (std::max (row.windingCapacitance, 1e-15) * leakage));
    const double resonance = f0 < 1000.0 ? 1000.0 : std::min (0.45 * sampleRate, f0);
    const double rc = std::clamp (1.0 - std::exp (-kTwoPi * resonance / sampleRate), 0.001, 1.0);
    const double olp = std::clamp (1.0 - std::exp (-kTwoPi * 1.5 * resonance / sampleRate), 0.01, 1.0);
    const double q = std::max (row.resonanceQ, 0.5);
    const double mix = 0.15 / q + 0.05;

    double band = 0.0, low = 0.0, lp = 0.0, sum = 0.0;
    for (int n = 0; n < 1 << 20; ++n)
    {
        const double x = n == 0 ? row.turnsRatio : 0.0;
        band = band + rc * (x - low - band / q);
        low = low + rc * band;
        lp = lp + olp * (x + band * mix - lp);
        sum += std::abs (lp);
        if (n > 64 && std::abs (lp) + std::abs (band) + std::abs (low) < 1e-16 * sum)
            break;
    }
    return sum;
}

/** Bound of one transformer's output at a processing rate. */
inline double transformerPeak (const TransformerRow& row, double sampleRate)
{
    return row.saturationLevel / minDriveGain (row) * tailGain (row, sampleRate) * insertionGain (row);
}

/** Bound of the output stage (transformer and trim) at a processing rate, any character. */
inline double outputStagePeak (double sampleRate)
{
    double peak = 0.0;
    for (const auto& row : kOutputRows)
        peak = std::max (peak, transformerPeak (row, sampleRate));
    return peak * std::pow (10.0, kMaxOutputTrimDb / 20.0);
}

/** Impulse response of the whole decimation from the top rate down to the host rate, at the top
    rate: one prototype lowpass per factor-2 stage, the lower stages' taps spread over the higher
    rate. A single tap of 1 without oversampling. */
inline std::vector<double> decimatorResponse (int factor)
{
    const auto taps = tavrin::prototype::design();
    std::vector<double> response { 1.0 };
    for (int spacing = 1; spacing < factor; spacing *= 2)
    {
        std::vector<double> next (response.size() + (taps.size() - 1) * static_cast<size_t> (spacing), 0.0);
        for (size_t i = 0; i < response.size(); ++i)
            for (size_t k = 0; k < taps.size(); ++k)
                next[i + k * static_cast<size_t> (spacing)] += response[i] * taps[k];
        response.swap (next);
    }
    return response;
}

/** Sum of |h| of the decimation: the most it can raise a bound. */
inline double decimatorGain (int factor)
{
    double sum = 0.0;
    for (double h : decimatorResponse (factor))
        sum += std::abs (h);
    return sum;
}

/** Bound of the plug-in's output at a host rate and oversampling factor (1, 2 or 4). */
inline double outputBound (double hostRate, int factor)
{
    return std::max (1.0, decimatorGain (factor) * outputStagePeak (hostRate * factor));
}

/** Bound when the oversampling factor is not known (states and programs chosen at random). */
inline double outputBoundAnyFactor (double hostRate)
{
    return std::max ({ outputBound (hostRate, 1), outputBound (hostRate, 2), outputBound (hostRate, 4) });
}

} // namespace halvane::test::outputbound
