// Settings that glide instead of jumping at a block boundary: the compressor's input gain, output
// gain and mix, the limiter's ceiling and the mid/side matrix's mid and side gains. A jump reaches the audio as the chain's 20 ms one-pole
// (step fraction c = 1/(0.02 fs) per sample period, in single precision), the first settings after
// a prepare apply at once, and a settled glide gives exactly what the setting gives unsmoothed.

#include "dsp/CompressorDSP.h"
#include "dsp/LimiterDSP.h"
#include "dsp/MsMatrixDSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace halvane;

namespace
{
constexpr double kRate = 48000.0;

/** Runs one block of a constant input through the compressor, both channels; returns channel 0. */
std::vector<float> compress (CompressorDSP& compressor, const CompressorDSP::Params& p, float x, int numSamples)
{
    std::vector<float> left (static_cast<size_t> (numSamples), x), right = left;
    float* channels[] = { left.data(), right.data() };
    compressor.processBlock (channels, 2, numSamples, p);
    EXPECT_EQ (left, right);   // one glide serves both channels, a step per sample period
    return left;
}
} // namespace

TEST (SettingGlide, CompressorOutputGainGlidesAsTheOnePoleAndSettlesExactly)
{
    // Vari-Mu with the threshold at 0 dB and a quiet signal: no gain reduction, no soft ceiling,
    // so the output is the output gain 4 compOutput^2 times the input.
    CompressorDSP compressor;
    compressor.prepare (kRate, 2);
    CompressorDSP::Params p;
    p.compOutput = 1.0f;   // 4x
    const float x = 0.01f;

    // The first block after a prepare takes its settings at once.
    EXPECT_EQ (compress (compressor, p, x, 64).front(), static_cast<float> (4.0 * x));

    p.compOutput = 0.5f;   // 1x: a jump of -12 dB
    const auto out = compress (compressor, p, x, 4800);
    const float c = static_cast<float> (1.0 / (0.02 * kRate));
    float gain = 4.0f;
    for (size_t n = 0; n < 200; ++n)
    {
        gain = gain + (1.0f - gain) * c;
        ASSERT_NEAR (out[n] / x, gain, 1e-5f) << "sample " << n;
    }
    // After 100 ms (five time constants) within 3 e^-5 of it; then exactly the setting.
    EXPECT_NEAR (out.back() / x, 1.0f, 0.021f);
    const auto settled = compress (compressor, p, x, 48000);
    EXPECT_EQ (settled.back(), x);
}

TEST (SettingGlide, CompressorMixGlidesWhileCompressing)
{
    // Heavy compression (threshold -40 dB on a -6 dBFS signal): dry and wet differ by far, so a
    // jump of the mix from dry to wet would step; the glide moves the output by at most the
    // one-pole's first step of the difference per sample period.
    CompressorDSP compressor;
    compressor.prepare (kRate, 2);
    CompressorDSP::Params p;
    p.compThreshold = 0.0f;
    p.compMix = 0.0f;
    const float x = 0.5f;
    const auto dry = compress (compressor, p, x, 9600).back();
    p.compMix = 1.0f;
    const auto out = compress (compressor, p, x, 9600);
    const auto wet = out.back();
    ASSERT_GT (std::abs (dry - wet), 0.2f);

    float largestStep = std::abs (out[0] - dry);
    for (size_t n = 1; n < out.size(); ++n)
        largestStep = std::max (largestStep, std::abs (out[n] - out[n - 1]));
    EXPECT_LT (largestStep, 1.5f * std::abs (dry - wet) / (0.02f * static_cast<float> (kRate)));
}

TEST (SettingGlide, LimiterCeilingGlidesDownInsteadOfClampingAtOnce)
{
    LimiterDSP limiter;
    limiter.prepare (kRate, 1);
    LimiterDSP::Params p;
    const auto run = [&] (int numSamples) {
        std::vector<float> block (static_cast<size_t> (numSamples), 0.5f);
        float* channels[] = { block.data() };
        limiter.process (channels, 1, numSamples, p);
        return block;
    };

    p.limiterCeiling = 1.0f;   // 0 dB: a constant 0.5 passes (with the VCA cell's tolerance)
    EXPECT_NEAR (run (4800).back(), 0.5f, 1e-3f);

    // Down to -20 dB: an unsmoothed clamp would drop the output from 0.5 to 0.1 in one sample.
    p.limiterCeiling = 0.0f;
    const auto out = run (48000);
    float largestDrop = 0.5f - out[0];
    for (size_t n = 1; n < out.size(); ++n)
        largestDrop = std::max (largestDrop, out[n - 1] - out[n]);
    EXPECT_LT (largestDrop, 0.01f);
    EXPECT_LE (out.back(), static_cast<float> (LimiterDSP::ceilingGainFor (0.0f)));   // there in the end

    // Settled, the ceiling is the setting itself: the clamp holds the output at or under 0.1.
    const auto settled = run (4800);
    EXPECT_LE (*std::max_element (settled.begin(), settled.end()), static_cast<float> (LimiterDSP::ceilingGainFor (0.0f)));
}

TEST (SettingGlide, MidSideGainsGlideAsTheOnePoleAndStartAtOnce)
{
    // A 1 kHz tone in the side signal only (left = -right), quiet enough for the matrix points to
    // pass it linearly. The side gain jumps from 0 to +12 dB: the tone's level follows the one-pole
    // g(n) = G - (G - 1)(1 - c)^n, c = 1/(0.02 fs), instead of jumping to G at the block boundary.
    for (const int mode : { 0, MsMatrixDSP::kPrecisionMode })
    {
        SCOPED_TRACE (mode == 0 ? "Iron" : "Precision");
        MsMatrixDSP matrix;
        matrix.prepare (kRate);
        MsMatrixDSP::Params p;
        p.msMode = mode;
        p.msSideGain = 12.0f;
        std::vector<float> left (9600), right (9600);
        double phase = 0.0;
        const auto run = [&] {
            for (size_t n = 0; n < left.size(); ++n, phase += 2.0 * std::acos (-1.0) * 1000.0 / kRate)
            {
                left[n] = static_cast<float> (0.01 * std::sin (phase));
                right[n] = -left[n];
            }
            matrix.process (left.data(), right.data(), static_cast<int> (left.size()), p);
        };
        const auto peak = [&] (size_t from, size_t to) {
            float largest = 0.0f;
            for (size_t n = from; n < to; ++n)
                largest = std::max (largest, std::abs (left[n]));
            return largest;
        };

        // The first block after a prepare takes its gains at once: +12 dB from the first period on
        // (after the matrix points' own settling).
        run();
        const float boosted = peak (9600 - 48, 9600);
        EXPECT_NEAR (peak (480, 528) / boosted, 1.0f, 0.02f);

        p.msSideGain = 0.0f;
        run();
        const float unity = peak (9600 - 48, 9600);
        ASSERT_NEAR (boosted / unity, std::pow (10.0f, 12.0f / 20.0f), 0.05f);

        p.msSideGain = 12.0f;
        run();
        const double gain = std::pow (10.0, 12.0 / 20.0), c = 1.0 / (0.02 * kRate);
        for (const size_t end : { size_t (48), size_t (480), size_t (960), size_t (1920), size_t (4800) })
        {
            // The period ending at n: the level at its end, the tone being the rising gain's largest there.
            const double expected = gain - (gain - 1.0) * std::pow (1.0 - c, static_cast<double> (end));
            EXPECT_NEAR (peak (end - 48, end) / unity, expected, 0.03 * expected) << "period ending at sample " << end;
        }
        EXPECT_NEAR (peak (9600 - 48, 9600) / boosted, 1.0f, 0.01f);   // settled: the setting itself
    }
}
