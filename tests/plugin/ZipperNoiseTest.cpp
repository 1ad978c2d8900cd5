// Zipper noise: every continuous parameter swept from its minimum to its maximum (and back) while
// a steady 1 kHz sine at -12 dBFS plays, at 48 kHz in blocks of 512, at each oversampling choice.
//
// A host that sweeps a parameter within one block hands the plug-in one value per block, so the
// sweep reaches the strip as a jump at a block boundary: the hardest case, measured here.
//
// What counts as a click. At 48 kHz one period of 1 kHz is exactly P = 48 samples, so a steady
// output (the sine with whatever harmonics and gain the strip gives it) repeats with period P, and
// its sample-to-sample step d[n] = y[n] - y[n-1] equals d[n-P]: e[n] = |d[n] - d[n-P]| is zero
// while the output is steady. A discontinuity of size D in the output adds D to e. A gain g that
// glides from g0 to g1 with the strip's 20 ms one-pole smoothers moves by at most 5 % of |g1 - g0|
// per period and adds at most 0.05 |g1 - g0| A w to e (A the sine's amplitude, w = 2 pi / 48),
// which is less than the sine's own change of step from one sample to the next at the larger
// gain, max(g0, g1) A w^2. So the excess beyond the sine's own is e less the output's own sharpest
// change of step (measured on the steady output before the sweep and after it, where a distorted
// waveform's corners, which a moving setting shifts by a sample, make it larger) and less the
// largest e of those steady stretches: smooth glides give 0, a discontinuity gives about its size
// (less the sine's curvature, -35 dB relative to the sine). The figure is that excess, largest over
// the sweep and the 0.3 s after it, relative to the output's own largest step.
//
// Each parameter is swept in a setting where it is heard (a band's frequency with the band's gain
// up, the VCA settings with the VCA compressing, ...). One bound holds for every parameter whose
// changes reach the audio smoothly; the parameters that still step are listed with their own
// bound and the reason.
//
// HALVANE_ZIPPER_TABLE=1 prints the table of figures.

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kPeriod = 48;                  // samples of one 1 kHz period at 48 kHz
constexpr float kAmplitude = 0.25118864f;    // -12 dBFS
constexpr int kSettleBlocks = 47;            // about 0.5 s before the sweep
constexpr int kAfterBlocks = 28;             // about 0.3 s after it

// The bound for settings that reach the audio smoothly: the excess stays within 5 % of the
// sine's own largest step (a step of about -26 dB relative to the sine, for a jump at the zero
// crossing).
constexpr double kBound = 0.05;

struct Setting
{
    params::Index index;
    float plain;
};

struct ZipperCase
{
    params::Index swept;
    std::vector<Setting> context;   // what makes the swept parameter heard
    double bound = kBound;
    const char* why = "";           // why a parameter has its own bound
};

std::vector<ZipperCase> cases()
{
    using namespace params;
    const Setting driven { tubeDrive, 1.0f };
    const Setting vca { compType, 1.0f }, compressing { compThreshold, 0.3f };
    constexpr auto preamp = "smoothed; the preamp's grid-current region and the step in its transfer curve at -1.5 "
                            "move across the waveform as the setting glides";
    constexpr auto age = "not smoothed: the age acts on the preamp's gain at once";
    constexpr auto bands = "the band filters' coefficients follow once per block (a step at the block boundary)";
    return {
        { inputTrim, {} },
        { tubeDrive, {}, 0.24, preamp },
        { tubeBias, { driven }, 0.44, preamp },
        { tubeAge, { driven }, 2.1, age },
        { sagDepth, { driven } },
        { supplyRipple, { driven } },
        { optLevelerAmount, {}, 1.25, "at 0.001 and below the leveler is bypassed at once (bit for bit), its state frozen" },
        { eqLowFreq, { { eqLowGain, 12.0f } }, 0.75, bands },
        { eqLowGain, { { eqLowFreq, 500.0f } } },
        { eqLmFreq, { { eqLmGain, 12.0f } }, 1.8, bands },
        { eqLmGain, { { eqLmFreq, 1000.0f } } },
        { eqLmQ, { { eqLmGain, 12.0f }, { eqLmFreq, 700.0f } }, 3.1, bands },
        { eqHmFreq, { { eqHmGain, 12.0f } }, 3.5, bands },
        { eqHmGain, { { eqHmFreq, 1000.0f } } },
        { eqHmQ, { { eqHmGain, 12.0f }, { eqHmFreq, 1400.0f } }, 3.2, bands },
        { eqHighFreq, { { eqHighGain, 12.0f } }, 2.7, bands },
        { eqHighGain, { { eqHighFreq, 2000.0f } } },
        { compInput, { { compThreshold, 0.5f } }, 0.35, "smoothed; the Vari-Mu wet path's soft ceiling starts with a step at 0.3, which the rising level passes" },
        { compThreshold, {}, 1.5, "the gain computer follows the threshold at once; only the gain's fixed step per sample (0.2 to 0.4 ms) smooths it" },
        { compOutput, {} },
        { compMix, { compressing } },
        { compRatio, { vca, compressing }, 0.48, "the VCA's gain law follows the ratio at once; only the gain's fixed step per sample smooths it" },
        { compAttack, { vca, compressing } },
        { compRelease, { vca, compressing } },
        { tubeSatDrive, {} },
        { tubeSatBias, { { tubeSatDrive, 1.0f } } },
        { tubeSatAge, { { tubeSatDrive, 1.0f } }, 0.46, age },
        { limiterCeiling, {} },
        { limiterRelease, { { limiterCeiling, 0.3f } } },
        { outputTrim, {} },
        { msMidGain, {} },
        { msSideGain, {} },
        { temperature, { driven, { eqLowGain, 12.0f }, { eqLowFreq, 500.0f } }, 0.42,
          "not smoothed: the preamp's gain and the band frequencies follow at once or per block" },
    };
}

struct Measurement
{
    double excess = 0.0;      // largest |d[n] - d[n-P]| from the sweep on
    double ownStep = 0.0;     // the sine's own largest step at the output
    double baseline = 0.0;    // the same excess measure over the steady stretch before the sweep
    double relative() const { return ownStep > 0.0 ? excess / ownStep : 0.0; }
};

/** Largest |d[n] - d[n-P]| over [from, to) of both channels. */
double largestExcess (const std::vector<std::vector<float>>& out, size_t from, size_t to)
{
    double largest = 0.0;
    for (const auto& y : out)
        for (size_t n = std::max<size_t> (from, kPeriod + 1); n < to; ++n)
        {
            const double step = static_cast<double> (y[n]) - y[n - 1];
            const double stepBefore = static_cast<double> (y[n - kPeriod]) - y[n - kPeriod - 1];
            largest = std::max (largest, std::abs (step - stepBefore));
        }
    return largest;
}

/** Largest change of step from one sample to the next, |d[n] - d[n-1]|: the sharpest corner of
    the waveform (a pure sine's is tiny; a clipped one's is nearly its whole step). */
double sharpestCorner (const std::vector<std::vector<float>>& out, size_t from, size_t to)
{
    double largest = 0.0;
    for (const auto& y : out)
        for (size_t n = std::max<size_t> (from, 2); n < to; ++n)
        {
            const double step = static_cast<double> (y[n]) - y[n - 1];
            const double stepBefore = static_cast<double> (y[n - 1]) - y[n - 2];
            largest = std::max (largest, std::abs (step - stepBefore));
        }
    return largest;
}

double largestStep (const std::vector<std::vector<float>>& out, size_t from, size_t to)
{
    double largest = 0.0;
    for (const auto& y : out)
        for (size_t n = std::max<size_t> (from, 1); n < to; ++n)
            largest = std::max (largest, std::abs (static_cast<double> (y[n]) - y[n - 1]));
    return largest;
}

/** Runs the sine with the swept parameter at `from`, jumps it to `to` at a block boundary, and
    measures. The right channel lags by 60 degrees, so the side signal is not empty. */
Measurement sweep (const ZipperCase& zipper, int oversampling, float from, float to)
{
    auto processor = std::make_unique<HalvaneProcessor>();
    setPlain (*processor, params::oversample, static_cast<float> (oversampling));
    for (const auto& setting : zipper.context)
        setPlain (*processor, setting.index, setting.plain);
    setPlain (*processor, zipper.swept, from);
    prepare (*processor, kRate, kBlock);

    const int sweepBlock = kSettleBlocks;
    const int totalBlocks = kSettleBlocks + kAfterBlocks;
    std::vector<std::vector<float>> out (2, std::vector<float> (static_cast<size_t> (totalBlocks * kBlock)));
    juce::AudioBuffer<float> buffer (2, kBlock);
    for (int block = 0; block < totalBlocks; ++block)
    {
        if (block == sweepBlock)
            setPlain (*processor, zipper.swept, to);
        for (int n = 0; n < kBlock; ++n)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * static_cast<double> ((block * kBlock + n) % kPeriod) / kPeriod;
            buffer.setSample (0, n, kAmplitude * static_cast<float> (std::sin (phase)));
            buffer.setSample (1, n, kAmplitude * static_cast<float> (std::sin (phase - juce::MathConstants<double>::pi / 3.0)));
        }
        process (*processor, buffer);
        for (int c = 0; c < 2; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + kBlock,
                       out[static_cast<size_t> (c)].begin() + block * kBlock);
    }

    const auto sweepStart = static_cast<size_t> (sweepBlock * kBlock);
    const auto end = out[0].size();
    const auto steadyFrom = sweepStart - 8 * kBlock;
    const auto settledFrom = end - 4 * kBlock;

    // A corner of a distorted waveform that drifts by a sample as the settings move changes one
    // step by up to the corner's own size: that much of e[n] is still the waveform's own.
    const double corner = std::max (sharpestCorner (out, steadyFrom, sweepStart), sharpestCorner (out, settledFrom, end));
    const double allowance = std::max ({ corner, largestExcess (out, steadyFrom, sweepStart), largestExcess (out, settledFrom, end) });

    Measurement m;
    m.excess = std::max (0.0, largestExcess (out, sweepStart, end) - allowance);
    m.baseline = largestExcess (out, steadyFrom, sweepStart);
    m.ownStep = std::max (largestStep (out, steadyFrom, sweepStart), largestStep (out, settledFrom, end));
    return m;
}

bool printTable()
{
    const char* flag = std::getenv ("HALVANE_ZIPPER_TABLE");
    return flag != nullptr && flag[0] == '1';
}
} // namespace

TEST (ZipperNoise, EveryContinuousParameterSweptWithinOneBlockStaysUnderItsBound)
{
    const auto table = cases();

    // Every continuous parameter has a case.
    size_t continuous = 0;
    for (const auto& info : params::kParameters)
        continuous += info.kind == params::Kind::floating ? 1u : 0u;
    ASSERT_EQ (table.size(), continuous);

    if (printTable())
        std::printf ("%-18s %6s %10s %10s %10s %10s %8s  %s\n", "parameter", "factor", "up excess", "up rel", "down excess",
                     "down rel", "bound", "why its own bound");

    for (const auto& zipper : table)
    {
        const auto& info = params::info (zipper.swept);
        ASSERT_EQ (info.kind, params::Kind::floating) << info.id;
        for (int oversampling = 0; oversampling < 3; ++oversampling)
        {
            SCOPED_TRACE (std::string (info.id) + " at " + params::kOversampleChoices[oversampling]);
            const auto up = sweep (zipper, oversampling, info.minimum, info.maximum);
            const auto down = sweep (zipper, oversampling, info.maximum, info.minimum);

            // The measure sees nothing while the output is steady.
            EXPECT_LT (up.baseline, 0.01 * up.ownStep);
            EXPECT_LT (down.baseline, 0.01 * down.ownStep);

            EXPECT_LE (up.relative(), zipper.bound) << "minimum to maximum";
            EXPECT_LE (down.relative(), zipper.bound) << "maximum to minimum";

            if (printTable())
                std::printf ("%-18s %6s %10.5f %9.1f%% %10.5f %9.1f%% %7.0f%%  %s\n", info.id, params::kOversampleChoices[oversampling],
                             up.excess, 100.0 * up.relative(), down.excess, 100.0 * down.relative(), 100.0 * zipper.bound, zipper.why);
        }
    }
}
