#include "dsp/primitives/TransformerPrimitive.h"

#include "SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>

using halvane::TransformerPrimitive;
using Config = TransformerPrimitive::Config;

namespace
{
constexpr double kPi = 3.141592653589793;

struct Row
{
    const char* name;
    const Config* config;
    double insertionGain;
    double hpCorner;    // Hz: sourceResistance / (2 pi primaryInductance)
};

const Row kRows[] = {
    { "Punchy",      &TransformerPrimitive::kPunchy,      0.99404,  100.0 / (2.0 * kPi * 5.0) },
    { "Fat",         &TransformerPrimitive::kFat,         0.990099, 150.0 / (2.0 * kPi * 10.0) },
    { "Transparent", &TransformerPrimitive::kTransparent, 0.992556, 150.0 / (2.0 * kPi * 15.0) },
};

TransformerPrimitive built (const Config& row, double rate)
{
    TransformerPrimitive t;
    t.rebuild (row);
    t.prepare (rate);
    return t;
}

/** Steady-state gain for a low-level sine at drive 0: least-squares sine/cosine fit after settling. */
double measureGain (TransformerPrimitive& t, double freq, double rate, double level, double settle, double window)
{
    return halvane::test::measureSineGain ([&] (double x) { return t.process (x, 0.0, 10.0); }, freq, rate, level, settle, window);
}

/** Magnitude of the one-pole highpass h = x - lp(x) with coefficient a at the given frequency. */
double onePoleHighpass (double a, double freq, double rate)
{
    const std::complex<double> zInv = std::polar (1.0, -2.0 * kPi * freq / rate);
    return std::abs ((1.0 - a) * (1.0 - zInv) / (1.0 - (1.0 - a) * zInv));
}

/** The model's equations as the design states them, one sample at a time in plain double
    arithmetic with the C library's tanh: highpass, drive gain, asymmetric core lag, saturation,
    eddy loss, resonance, output lowpass and insertion gain. The primitive (rearranged one-pole
    updates, a fast tanh) must follow it within rounding. */
class ReferenceTransformer
{
public:
    ReferenceTransformer (const Config& configRow, double rate) : row (configRow), fs (std::max (rate, 1.0))
    {
        const double fc = row.sourceResistance / (2.0 * kPi * std::max (row.primaryInductance, 1e-6));
        hpCoeff = std::clamp (1.0 - std::exp (-2.0 * kPi * fc / fs), 1e-4, 0.5);
        const double leakage = std::max (row.primaryInductance * (1.0 - row.coupling), 1e-9);
        const double f0 = 1.0 / (2.0 * kPi * std::sqrt (std::max (row.windingCapacitance, 1e-15) * leakage));
        const double resonanceFreq = f0 < 1000.0 ? 1000.0 : std::min (0.45 * fs, f0);
        resonanceCoeff = std::clamp (1.0 - std::exp (-2.0 * kPi * resonanceFreq / fs), 0.001, 1.0);
        outputLpCoeff = std::clamp (1.0 - std::exp (-2.0 * kPi * 1.5 * resonanceFreq / fs), 0.01, 1.0);
        const double turnsSquared = std::max (row.turnsRatio * row.turnsRatio, 1e-6);
        insertionGain = std::clamp (1.0 / (1.0 + 1e-4 * (row.windingResistance + row.secondaryResistance / turnsSquared)), 0.9, 1.0);
    }

    double process (double x, double drive, double tempOffset)
    {
        hpState += hpCoeff * (x - hpState);
        const double h = x - hpState;
        const double g = (1.0 + 2.0 * drive) * std::clamp (1.0 + row.tempCoeff * tempOffset, 0.9, 1.1);
        const double u = h * g - core;
        const double rate = std::clamp (u > 0.0 ? 1.0 - 0.85 * (0.3 - 0.1 * drive) : 1.0 - 0.95 * (0.3 - 0.1 * drive), 0.01, 1.0);
        core += u * rate;
        const double level = std::max (row.saturationLevel, 0.1);
        const double y = level * std::tanh (core / level) / g;
        const double d = fs * std::abs (y - lastOut);
        lossState = 0.999 * lossState + 0.001 * std::min (row.eddyLoss * d * d, 0.02);
        lastOut = y;
        const double y2 = row.turnsRatio * y * (1.0 - lossState);
        const double qe = std::max (row.resonanceQ, 0.5);
        bandState += resonanceCoeff * (y2 - lowState - bandState / qe);
        lowState += resonanceCoeff * bandState;
        const double o = y2 + bandState * (0.15 / qe + 0.05);
        outputLpState += outputLpCoeff * (o - outputLpState);
        return insertionGain * outputLpState;
    }

private:
    const Config& row;
    double fs;
    double hpCoeff = 0.0, resonanceCoeff = 0.0, outputLpCoeff = 0.0, insertionGain = 0.0;
    double core = 0.0, lastOut = 0.0, lossState = 0.0, hpState = 0.0, outputLpState = 0.0, bandState = 0.0, lowState = 0.0;
};
} // namespace

TEST (TransformerPrimitive, FollowsTheModelEquationsSampleBySample)
{
    // A loud sine with noise on it: the core saturates, the loss term moves and the resonance
    // rings, at every drive the callers use, at the base rate and at 4x.
    for (const auto& row : kRows)
        for (double rate : { 44100.0, 192000.0 })
            for (double drive : { 0.0, 0.15, 0.08 })
            {
                SCOPED_TRACE (std::string (row.name) + " at " + std::to_string (rate) + " Hz, drive " + std::to_string (drive));
                auto t = built (*row.config, rate);
                ReferenceTransformer reference (*row.config, rate);
                std::uint32_t noise = 12345u;
                for (int n = 0; n < 8000; ++n)
                {
                    noise = noise * 1664525u + 1013904223u;
                    const double x = 1.6 * std::sin (2.0 * kPi * 997.0 * n / rate) + 0.4 * (noise / 4294967296.0 - 0.5);
                    const double expected = reference.process (x, drive, 10.0);
                    ASSERT_NEAR (t.process (x, drive, 10.0), expected, 1e-9) << "sample " << n;
                }
            }
}

TEST (TransformerPrimitive, ConfigForMapsOutputTypeIndex)
{
    struct Case { int index; const Config* expected; };
    const Case cases[] = {
        { 0, &TransformerPrimitive::kPunchy }, { 1, &TransformerPrimitive::kFat },
        { 2, &TransformerPrimitive::kTransparent }, { 3, &TransformerPrimitive::kPunchy },
        { -1, &TransformerPrimitive::kPunchy },
    };
    for (const auto& c : cases)
        EXPECT_EQ (&TransformerPrimitive::configFor (c.index), c.expected) << c.index;

}

TEST (TransformerPrimitive, DefaultsBeforeFirstPrepare)
{
    TransformerPrimitive t;
    EXPECT_EQ (t.getSampleRate(), 44100.0);
    EXPECT_EQ (t.getHpCoeff(), 0.001);
    EXPECT_EQ (t.getResonanceFreq(), 8000.0);
    EXPECT_EQ (t.getInsertionGain(), 0.99);
}

TEST (TransformerPrimitive, InsertionGainAndHighpassCoefficientPerRow)
{
    for (const auto& row : kRows)
    {
        const auto t = built (*row.config, 48000.0);
        EXPECT_NEAR (t.getInsertionGain(), row.insertionGain, 5e-6) << row.name;
        EXPECT_DOUBLE_EQ (t.getHpCoeff(), 1.0 - std::exp (-2.0 * kPi * row.hpCorner / 48000.0)) << row.name;
    }
    EXPECT_DOUBLE_EQ (built (TransformerPrimitive::kPunchy, 48000.0).getInsertionGain(), 1.0 / 1.006);

    // The highpass coefficient is clamped to [1e-4, 0.5].
    EXPECT_EQ (built (TransformerPrimitive::kPunchy, 1.0e7).getHpCoeff(), 1e-4);
    EXPECT_EQ (built (TransformerPrimitive::kPunchy, 10.0).getHpCoeff(), 0.5);
}

TEST (TransformerPrimitive, ResonanceSitsAtPoint45FsUnlessItsOwnFrequencyIsLower)
{
    const auto f0 = [] (const Config& c) {
        return 1.0 / (2.0 * kPi * std::sqrt (c.windingCapacitance * c.primaryInductance * (1.0 - c.coupling)));
    };
    EXPECT_NEAR (f0 (TransformerPrimitive::kPunchy), 130e3, 1e3);
    EXPECT_NEAR (f0 (TransformerPrimitive::kFat), 50.3e3, 0.1e3);
    EXPECT_NEAR (f0 (TransformerPrimitive::kTransparent), 91.9e3, 0.1e3);

    struct Case { const Config* row; double rate; double expected; };
    const Case cases[] = {
        { &TransformerPrimitive::kPunchy, 48000.0, 0.45 * 48000.0 },
        { &TransformerPrimitive::kPunchy, 192000.0, 0.45 * 192000.0 },
        { &TransformerPrimitive::kTransparent, 192000.0, 0.45 * 192000.0 },
        { &TransformerPrimitive::kFat, 96000.0, 0.45 * 96000.0 },
        { &TransformerPrimitive::kFat, 110000.0, 0.45 * 110000.0 },
        { &TransformerPrimitive::kFat, 176400.0, f0 (TransformerPrimitive::kFat) },   // above ~112 kHz
        { &TransformerPrimitive::kFat, 192000.0, f0 (TransformerPrimitive::kFat) },
        { &TransformerPrimitive::kFat, 1000.0, 450.0 },    // the 1 kHz floor applies to f0, not to the limit
    };
    for (const auto& c : cases)
        EXPECT_NEAR (built (*c.row, c.rate).getResonanceFreq(), c.expected, 1e-9 * c.expected)
            << c.rate << " Hz";
}

TEST (TransformerPrimitive, NearLinearAtDriveZeroWithIronHighpass)
{
    const double rate = 48000.0;
    for (const auto& row : kRows)
    {
        // At the corner: about -3 dB, and the one-pole highpass times the insertion gain.
        auto t = built (*row.config, rate);
        const double atCorner = measureGain (t, row.hpCorner, rate, 0.01, 3.0, 4.0);
        const double expected = row.insertionGain * onePoleHighpass (t.getHpCoeff(), row.hpCorner, rate);
        EXPECT_NEAR (atCorner, expected, 2e-3 * expected) << row.name;
        EXPECT_NEAR (20.0 * std::log10 (atCorner / row.insertionGain), -3.01, 0.03) << row.name;

        // Mid-band: the insertion gain (the highpass, the core lag and the resonance each take
        // only a few 1e-4 at 250 Hz).
        auto mid = built (*row.config, rate);
        EXPECT_NEAR (measureGain (mid, 250.0, rate, 0.01, 1.0, 0.5), row.insertionGain, 1e-3 * row.insertionGain)
            << row.name;
    }
}

TEST (TransformerPrimitive, DcInputDecaysToZero)
{
    for (const auto& row : kRows)
    {
        auto t = built (*row.config, 48000.0);
        const double first = t.process (0.5, 0.0, 10.0);
        EXPECT_GT (first, 0.0) << row.name;
        double y = first;
        for (int n = 0; n < 5 * 48000; ++n)
            y = t.process (0.5, 0.0, 10.0);
        EXPECT_LT (std::abs (y), 1e-9) << row.name;
    }
}

TEST (TransformerPrimitive, StaysBoundedWhenOverdriven)
{
    for (const auto& row : kRows)
    {
        auto t = built (*row.config, 48000.0);
        double peak = 0.0;
        for (int n = 0; n < 48000; ++n)
            peak = std::max (peak, std::abs (t.process (20.0 * std::sin (2.0 * kPi * 100.0 * n / 48000.0), 1.0, 10.0)));
        // The tanh limits the core to saturationLevel; the ringing of the resonance adds a little.
        EXPECT_GT (peak, 0.3 * row.config->saturationLevel) << row.name;
        EXPECT_LT (peak, 1.5 * row.config->saturationLevel) << row.name;
    }
}

TEST (TransformerPrimitive, PrepareKeepsStateAndRowWhileRebuildStartsFromSilence)
{
    const auto drive = [] (TransformerPrimitive& t) {
        for (int n = 0; n < 200; ++n)
            t.process (0.7 * std::sin (0.05 * n), 0.1, 10.0);
    };

    // prepare alone at a new rate: row and state carry over, coefficients follow the rate.
    auto t = built (TransformerPrimitive::kTransparent, 48000.0);
    drive (t);
    t.prepare (96000.0);
    EXPECT_EQ (t.getSampleRate(), 96000.0);
    EXPECT_EQ (t.getConfig().primaryInductance, TransformerPrimitive::kTransparent.primaryInductance);
    EXPECT_DOUBLE_EQ (t.getHpCoeff(), built (TransformerPrimitive::kTransparent, 96000.0).getHpCoeff());
    EXPECT_NE (t.process (0.0, 0.0, 10.0), 0.0);

    // rebuild zeroes the state: from then on it matches a fresh instance bit for bit.
    t.rebuild (TransformerPrimitive::kPunchy);
    t.prepare (96000.0);
    auto fresh = built (TransformerPrimitive::kPunchy, 96000.0);
    EXPECT_EQ (t.process (0.0, 0.0, 10.0), 0.0);
    fresh.process (0.0, 0.0, 10.0);
    for (int n = 0; n < 500; ++n)
    {
        const double x = 0.9 * std::sin (0.02 * n);
        const double y = t.process (x, 0.08, 10.0);
        ASSERT_EQ (y, fresh.process (x, 0.08, 10.0));
    }
}
