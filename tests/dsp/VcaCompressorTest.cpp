/*
 * Tests for VcaCompressor. They cover the tolerance gain from a fixed seed and how prepare and
 * reset size and clear the per-channel records. They also check the laws that map settings to
 * coefficients, the settled gain for hard and soft knees, the colour stage near unity gain and
 * near the rail, and that the params and explicit-coefficient forms of process agree. The helpers
 * check a reset record, find the detector input for a wanted level, and build fast hard-knee
 * settings.
 */
#include "dsp/primitives/VcaCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using halvane::VcaCompressor;

namespace
{
    void expectResetRecord (const VcaCompressor::State<double>& r)
    {
        EXPECT_EQ (r.detector, 0.0);
        EXPECT_EQ (r.previousDetector, 0.0);
        EXPECT_EQ (r.gain, 1.0);
    }

    /** Detector input whose settled level is levelDb: the inverse of the soft-limited square law. */
    float inputForLevelDb (double levelDb)
    {
        const double s = VcaCompressor::kDetectorScale;
        // Inverts a settled level of 2s·tanh(x / 2s). The wanted linear level must stay below 2s,
        // or atanh returns a non-finite value.
        return static_cast<float> (2.0 * s * std::atanh (std::pow (10.0, levelDb / 20.0) / (2.0 * s)));
    }

    // Ratio 1 is the 50:1 end, the attack and release are short, the output is unity, and the
    // signal is fully wet.
    VcaCompressor::Params limiterLikeParams (float threshold)
    {
        VcaCompressor::Params p;
        p.threshold = threshold;
        p.ratio = 1.0f;
        p.attack = 0.02f;
        p.release = 0.05f;
        p.output = 0.5f;
        p.mix = 1.0f;
        p.hardKnee = true;
        return p;
    }
} // namespace

// Every instance gets the same tolerance gain, so two compressors built anywhere behave
// identically. The bits are compared exactly.
TEST (VcaCompressor, ToleranceGainIsTheFirstSeed500Draw)
{
    EXPECT_EQ (VcaCompressor::drawToleranceGain(), 1.0002228212993245);
    VcaCompressor a, b;
    EXPECT_EQ (a.getToleranceGain(), 1.0002228212993245);
    EXPECT_EQ (b.getToleranceGain(), a.getToleranceGain());
}

TEST (VcaCompressor, PrepareSizesAndResetsRecords)
{
    struct Case { int channels; double rate; int expectedRecords; double expectedRate; };
    const Case cases[] = {
        { 0, 48000.0, 1, 48000.0 },
        { 1, 44100.0, 1, 44100.0 },
        { 2, 96000.0, 2, 96000.0 },
        { 3, 192000.0, 3, 192000.0 },
        { 2, 0.0, 2, 1.0 },   // the rate has a floor of 1 Hz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels at " << c.rate);
        VcaCompressor comp;
        comp.prepare (48000.0, 2);
        // Input 3 against a 0 dB threshold pulls the gain well below 0.5, so the reset that
        // follows is observable.
        for (int n = 0; n < 500; ++n)                       // leave the records far from reset
            comp.process (n & 1, 3.0f, limiterLikeParams (0.0f));
        ASSERT_LT (comp.getState (0).gain, 0.5);

        comp.prepare (c.rate, c.channels);
        EXPECT_EQ (comp.getSampleRate(), c.expectedRate);
        ASSERT_EQ (comp.getNumChannels(), c.expectedRecords);
        for (int i = 0; i < c.expectedRecords; ++i)
            expectResetRecord (comp.getState (i));
    }
}

TEST (VcaCompressor, ResetKeepsCountAndRate)
{
    VcaCompressor comp;
    comp.prepare (96000.0, 2);
    for (int n = 0; n < 500; ++n)
        comp.process (n & 1, 3.0f, limiterLikeParams (0.0f));
    comp.reset();
    ASSERT_EQ (comp.getNumChannels(), 2);
    for (int i = 0; i < 2; ++i)
        expectResetRecord (comp.getState (i));
}

// The threshold fits -40 + 40·threshold dB, so 0.25 gives -30 dB, 0.5 gives -20 dB and 1 gives 0
// dB. The ratio maps to 1.5 + 48.5·ratio. The attack RC grows with attack squared, and a mix of
// 1.5 is clamped to 1.
TEST (VcaCompressor, CoefficientsFollowTheSettingLaws)
{
    VcaCompressor comp;
    comp.prepare (48000.0, 1);
    VcaCompressor::Params p;
    p.threshold = 0.25f;
    p.ratio = 0.5f;
    p.attack = 0.5f;
    p.release = 1.0f;
    p.output = 0.75f;
    p.mix = 1.5f;
    const auto c = comp.makeCoefficients (p);
    EXPECT_DOUBLE_EQ (c.thresholdDb, -30.0);
    EXPECT_DOUBLE_EQ (c.slope, 1.0 - 1.0 / (1.5 + 48.5 * 0.25));
    EXPECT_DOUBLE_EQ (c.attackAlpha, 1.0 - std::exp (-1.0 / (20075.0e-6 * 48000.0)));   // (100 + 79900 x 0.25) ohms x 1 uF
    EXPECT_DOUBLE_EQ (c.releaseAlpha, 1.0 - std::exp (-1.0 / (1.2 * 48000.0)));        // 1.2 Mohm x 1 uF
    EXPECT_DOUBLE_EQ (c.outputGain, 2.25);
    EXPECT_EQ (c.mix, 1.0);
    EXPECT_FALSE (c.hardKnee);
}

// The hard-knee cases give -slope·over, with slope 0.98 at 50:1 and 1/3 at 1.5:1. The soft-knee
// cases fit slope·over²/12 up to 6 dB over and slope·(over - 3) beyond. The two meet at 1 dB of
// reduction.
TEST (VcaCompressor, SettledGainFollowsTheGainLaw)
{
    // Constant input at a known level over the threshold: the smoothed gain settles at 10^(E/20).
    struct Case { float ratio; bool hard; double overDb; double expectedDb; };
    const Case cases[] = {
        { 1.0f, true, 10.0, -0.98 * 10.0 },               // 50:1 hard knee
        { 1.0f, true, 1.0, -0.98 },
        { 0.0f, true, 9.0, -3.0 },                        // 1.5:1 hard knee
        { 0.0f, false, 12.0, -3.0 },                      // 1.5:1 soft knee, straight part
        { 0.0f, false, 3.0, -(1.0 / 3.0) * 9.0 / 12.0 },  // inside the knee
        { 0.0f, false, -2.0, 0.0 },                       // below threshold
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << (c.hard ? " hard" : " soft") << " over " << c.overDb);
        VcaCompressor comp;
        comp.prepare (48000.0, 1);
        VcaCompressor::Params p;
        p.threshold = 0.5f;   // -20 dB
        p.ratio = c.ratio;
        p.hardKnee = c.hard;
        const float x = inputForLevelDb (-20.0 + c.overDb);
        // 20000 samples, about 0.42 s at 48 kHz, is long enough for the smoothed gain to settle
        // within 1e-5 dB.
        for (int n = 0; n < 20000; ++n)
            comp.process (0, x, p);
        EXPECT_NEAR (20.0 * std::log10 (comp.getState (0).gain), c.expectedDb, 1e-5);
        // A value compares unequal to itself only when it is NaN, so this checks that the gain
        // stays a number.
        EXPECT_EQ (comp.getState (0).gain, comp.getState (0).gain);
    }
}

TEST (VcaCompressor, UnityBelowThresholdLeavesOnlyTheToleranceColour)
{
    VcaCompressor comp;
    comp.prepare (48000.0, 1);
    const auto p = limiterLikeParams (1.0f);   // 0 dB threshold, unity output, fully wet
    for (int n = 0; n < 1000; ++n)
    {
        const float x = 0.5f * static_cast<float> (std::sin (0.05 * n));
        const float y = comp.process (0, x, p);
        // Lv = g_v x + (g_v - 1) 3e-4 (g_v x)|g_v x| with the gain at exactly 1.
        const double k = comp.getToleranceGain() * x;
        // The output holds only the tolerance gain and its even-order term, k + (t - 1)·3e-4·k|k|.
        EXPECT_EQ (y, static_cast<float> (k + (comp.getToleranceGain() - 1.0) * 3e-4 * k * std::abs (k)));
    }
    EXPECT_EQ (comp.getState (0).gain, 1.0);
}

TEST (VcaCompressor, ColourClipsNearTheRail)
{
    struct Case { double v; double gain; double expected; };
    // This is the tolerance gain checked in the first test, repeated here so the colour cases need
    // no instance.
    const double t = 1.0002228212993245;
    const double big = 9.0 + (t - 1.0) * 3e-4 * 81.0;   // 9 after the even-order term, above 8
    const Case cases[] = {
        { 9.0, 1.0, 10.0 * std::tanh (big / 10.0) },
        { -9.0, 1.0, -10.0 * std::tanh (big / 10.0) },
        { 1.0, 0.5, (1.0 + (t - 1.0) * 3e-4) + 8e-4 * 0.5 * std::pow (1.0 + (t - 1.0) * 3e-4, 3.0) },
        { 1.0, 2.0, 1.0 + (t - 1.0) * 3e-4 },   // no odd-order term above unity gain
    };
    for (const auto& c : cases)
        EXPECT_NEAR (VcaCompressor::colour (c.v, t, c.gain), c.expected, 1e-12) << c.v << " at gain " << c.gain;
}

TEST (VcaCompressor, CachedCoefficientsMatchFreshOnes)
{
    // process(params) must equal the form with coefficients made by the caller, also across
    // setting changes.
    VcaCompressor cached, fresh;
    cached.prepare (44100.0, 2);
    fresh.prepare (44100.0, 2);
    for (int n = 0; n < 4000; ++n)
    {
        // Changing the threshold at n = 2000 and toggling the knee every 350 samples makes the
        // params form pick up setting changes mid-run.
        auto p = limiterLikeParams (n < 2000 ? 0.3f : 0.6f);
        p.hardKnee = n % 700 < 350;
        // Loud and quiet stretches of 500 samples each exercise both the attack and the release.
        const float x = 1.5f * static_cast<float> (std::sin (0.01 * n)) * (n % 1000 < 500 ? 1.0f : 0.05f);
        ASSERT_EQ (cached.process (n & 1, x, p), fresh.process (n & 1, x, fresh.makeCoefficients (p))) << n;
    }
}
