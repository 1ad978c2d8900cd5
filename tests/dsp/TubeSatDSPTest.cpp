/*
 * Tests for TubeSatDSP, which wraps a TubePreamp, a tone lowpass, and drive and bias smoothers.
 * The helpers set targets before prepare, make a stereo test signal and run interleaved frames.
 * The checks cover bit-exact bypass, the exact wet/dry blend against a hand-built reference path,
 * and the 4 kHz tone corner. They also cover smoother settling measured against TubeInputDSP, and
 * an in-place rate switch that must reproduce a fresh prepare.
 */
#include "dsp/TubeInputDSP.h"
#include "dsp/TubeSatDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using halvane::TubeInputDSP;
using halvane::TubePreamp;
using halvane::TubeSatDSP;
using Params = TubeSatDSP::Params;

namespace
{
    constexpr double kFs = 48000.0;
    constexpr double kTwoPi = 6.283185307179586;

    // Bias, age and temperature are fixed, so only the enable switch and drive vary between tests.
    Params satParams (bool enabled, float drive)
    {
        Params p;
        p.tubeSatEnabled = enabled;
        p.tubeSatDrive = drive;
        p.tubeSatBias = 0.5f;
        p.tubeSatAge = 0.2f;
        p.temperature = 40.0f;
        return p;
    }

    /** Targets first, then prepare: the smoothers start at the targets. */
    void prepareAt (TubeSatDSP& stage, const Params& p, double fs = kFs)
    {
        stage.setTargets (p);
        stage.prepare (fs, 2);
    }

    /** A sine whose level swells from quiet to hot, left; the right channel is inverted and halved. */
    float signal (int channel, int n)
    {
        // The amplitude climbs from 0.05 to about 1.05 over 5000 samples, then drops back, so both
        // light and saturating levels are covered.
        const float x = static_cast<float> ((0.05 + 0.0002 * (n % 5000)) * std::sin (kTwoPi * 440.0 * n / kFs));
        return channel == 0 ? x : -0.5f * x;
    }

    // Output is interleaved, so frame n of channel j lands at index 2n + j.
    std::vector<float> run (TubeSatDSP& stage, const Params& p, int periods)
    {
        std::vector<float> out;
        for (int n = 0; n < periods; ++n)
            for (int j = 0; j < 2; ++j)
                out.push_back (stage.process (j, signal (j, n), p));
        return out;
    }
}

// Drive 0.001 counts as undriven, just like drive 0 or a disabled stage. Output must equal the
// input bit for bit.
TEST (TubeSatDSP, PassesUnchangedWhenOffOrUndriven)
{
    struct Case { bool enabled; float drive; };
    const Case cases[] = { { true, 0.0f }, { true, 0.001f }, { false, 1.0f } };
    for (const auto& c : cases)
    {
        TubeSatDSP stage;
        const auto p = satParams (c.enabled, c.drive);
        prepareAt (stage, p);
        // If the noise state is unchanged afterwards, no preamp call was made, because each call
        // draws noise.
        const auto noise = stage.getPreamp().getNoiseState();

        for (int n = 0; n < 4800; ++n)
            for (int j = 0; j < 2; ++j)
                ASSERT_EQ (stage.process (j, signal (j, n), p), signal (j, n)) << "drive " << c.drive;

        EXPECT_EQ (stage.getPreamp().getNoiseState(), noise);   // the preamp never ran
        EXPECT_EQ (stage.getToneState (0), 0.0f);
    }
}

TEST (TubeSatDSP, BlendsTheDarkenedWetSignalByTheDrive)
{
    for (float drive : { 1.0f, 0.5f })
    {
        TubeSatDSP stage;
        const auto p = satParams (true, drive);
        // Because the targets were set before prepare, the smoothed drive is exactly the target
        // from the first sample on. Without that, the exact comparison below could not hold.
        prepareAt (stage, p);

        // The wet path on its own: a preamp of its own (same seed), 1.5x input, a quarter of the drive,
        // grid current, no ripple; two-thirds of it, darkened by the 4 kHz lowpass in a share of 0.3 x drive.
        TubePreamp preamp;
        preamp.prepare (kFs, 2);
        TubePreamp::Params pp;
        pp.drive = 0.25f * drive;
        pp.bias = 0.5f;
        pp.level = 0.85f;
        pp.gridCurrent = true;
        pp.age = p.tubeSatAge;
        pp.ripple = 0.0f;
        pp.temperature = p.temperature;
        const float a = stage.getToneCoeff();
        float memory[2] = { 0.0f, 0.0f };

        for (int n = 0; n < 4800; ++n)
        {
            for (int j = 0; j < 2; ++j)
            {
                const float x = signal (j, n);
                const float wet = preamp.process (j, 1.5f * x, pp) * 0.6666667f;
                memory[j] = memory[j] + a * (wet - memory[j]);
                const float darkened = wet + 0.3f * drive * (memory[j] - wet);
                const float out = stage.process (j, x, p);
                // Exact float equality requires the reference to use the same operations in the
                // same order as the stage. For example, at drive 0.5 the output is x + 0.5
                // (darkened - x).
                ASSERT_EQ (out, x + drive * (darkened - x)) << "sample " << n << ", drive " << drive;
                if (drive == 1.0f)   // fully wet: no dry component left
                {
                    // x + (darkened - x) can round differently from darkened, so this check needs
                    // a small tolerance scaled with the input.
                    ASSERT_NEAR (out, darkened, 1e-6f * (1.0f + std::abs (x))) << "sample " << n;
                }
            }
        }
    }
}

TEST (TubeSatDSP, ToneLowpassCornerIsFourKilohertz)
{
    for (double fs : { 44100.0, 96000.0, 192000.0 })
    {
        const double c = static_cast<double> (TubeSatDSP::toneCoefficient (fs));
        // Inverts c = dt / (dt + RC): RC = (1 - c) / (c fs).
        const double rc = (1.0 - c) / (c * fs);
        EXPECT_NEAR (1.0 / (kTwoPi * rc), 4000.0, 0.01) << fs;
    }
}

// The drive smoother's coefficient is checked below as 1/(0.02·fs). That reaches 63 % after about
// 0.02·fs steps. Reaching it in about 0.01·fs frames here fits one step per process call, with two
// calls per frame.
TEST (TubeSatDSP, StereoDriveStepSettlesTwiceAsFastAsTheMonoRateSmoothers)
{
    auto periodsTo63Percent = [] (auto&& advance, auto&& value) {
        int periods = 0;
        // The cap ends the loop if a smoother never reaches 63 %, so the test fails instead of
        // hanging.
        while (value() < 0.632f && periods < 100000)
        {
            advance();
            ++periods;
        }
        return periods;
    };

    for (bool enabled : { true, false })   // the smoothers move whether or not the stage acts
    {
        TubeSatDSP sat;
        prepareAt (sat, satParams (enabled, 0.0f));
        const auto stepped = satParams (enabled, 1.0f);
        sat.setTargets (stepped);
        const int satPeriods = periodsTo63Percent (
            [&] { sat.process (0, 0.1f, stepped); sat.process (1, 0.1f, stepped); },
            [&] { return sat.getDriveSmoother().current; });

        TubeInputDSP input;
        TubeInputDSP::Params ip;
        input.setTargets (ip);
        input.prepare (kFs, 2);
        ip.tubeDrive = 1.0f;
        input.setTargets (ip);
        const int inputPeriods = periodsTo63Percent ([&] { input.advanceSamplePeriod(); },
                                                     [&] { return input.getSmoothedDrive(); });

        // At 48 kHz, 480 ± 9.6 frames for the stage and 960 ± 19.2 periods for TubeInputDSP.
        EXPECT_NEAR (satPeriods, 0.010 * kFs, 0.02 * 0.010 * kFs);     // about 10 ms
        EXPECT_NEAR (inputPeriods, 0.020 * kFs, 0.02 * 0.020 * kFs);   // about 20 ms
    }
}

// Both instances run the same 2400 frames first, so their preamps have drawn identical noise.
// prepare never reseeds, which is what lets the later outputs match bit for bit.
TEST (TubeSatDSP, RateSwitchInPlaceKeepsToneMemoryAndMatchesAFreshPreparation)
{
    const auto p = satParams (true, 0.7f);
    TubeSatDSP prepared, switched;
    prepareAt (prepared, p);
    prepareAt (switched, p);
    run (prepared, p, 2400);
    run (switched, p, 2400);

    const float memory[] = { switched.getToneState (0), switched.getToneState (1) };
    ASSERT_NE (memory[0], 0.0f);
    const auto stepped = satParams (true, 0.4f);   // a new target: both start from it without a ramp
    prepared.setTargets (stepped);
    switched.setTargets (stepped);
    prepared.prepare (96000.0, 2);
    switched.updateSampleRateInPlace (96000.0);

    EXPECT_EQ (switched.getToneState (0), memory[0]);
    EXPECT_EQ (switched.getToneState (1), memory[1]);
    EXPECT_EQ (switched.getToneCoeff(), TubeSatDSP::toneCoefficient (96000.0));
    // 1920 = 0.02 × 96000.
    EXPECT_EQ (switched.getDriveSmoother().coeff, 1.0 / 1920.0);
    EXPECT_EQ (switched.getDriveSmoother().current, 0.4f);
    EXPECT_EQ (switched.getBiasSmoother().current, 0.5f);
    EXPECT_EQ (switched.getPreamp().getSampleRate(), 96000.0);

    // reset clears the kept tone memory, bringing the switched instance to the state that prepare
    // left the other one in.
    switched.reset();
    EXPECT_EQ (switched.getToneState (0), 0.0f);
    EXPECT_EQ (switched.getToneState (1), 0.0f);

    const auto a = run (prepared, stepped, 9600);
    const auto b = run (switched, stepped, 9600);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "sample " << i;
}
