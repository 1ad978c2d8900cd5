#include "dsp/TubeInputDSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using halvane::TubeInputDSP;
using Params = TubeInputDSP::Params;

namespace
{
    constexpr double kFs = 48000.0;
    constexpr double kTwoPi = 6.283185307179586;

    Params quietParams()
    {
        Params p;
        p.inputTrim = 0.0f;
        p.tubeDrive = 0.0f;
        p.tubeBias = 0.5f;
        p.sagDepth = 0.0f;
        p.supplyRipple = 0.0f;
        p.hpfEnabled = false;
        p.temperature = 25.0f;
        return p;
    }

    /** Targets first, then prepare: the smoothers start at the targets. */
    void prepareAt (TubeInputDSP& stage, const Params& p, double fs = kFs, int channels = 2)
    {
        stage.setTargets (p);
        stage.prepare (fs, channels);
    }

    float sine (double frequency, float amplitude, int n)
    {
        return amplitude * static_cast<float> (std::sin (kTwoPi * frequency * n / kFs));
    }

    float square (double frequency, float amplitude, int n)
    {
        return std::fmod (frequency * n / kFs, 1.0) < 0.5 ? amplitude : -amplitude;
    }

    /** Runs stereo sample periods (right = -0.5 left) and returns the left output. */
    template <typename Signal>
    std::vector<float> run (TubeInputDSP& stage, const Params& p, int periods, Signal signal)
    {
        std::vector<float> out;
        out.reserve (static_cast<size_t> (periods));
        for (int n = 0; n < periods; ++n)
        {
            stage.advanceSamplePeriod();
            const float x = signal (n);
            out.push_back (stage.processChannel (0, x, p));
            stage.processChannel (1, -0.5f * x, p);
        }
        return out;
    }

    double rmsOfTail (const std::vector<float>& v, size_t tail)
    {
        double sum = 0.0;
        for (size_t i = v.size() - tail; i < v.size(); ++i)
            sum += static_cast<double> (v[i]) * v[i];
        return std::sqrt (sum / static_cast<double> (tail));
    }

    auto kilohertz = [] (int n) { return sine (1000.0, 0.5f, n); };
}

TEST (TubeInputDSP, DriveZeroSkipsThePreampAndDrawsNoNoise)
{
    TubeInputDSP stage;
    Params p = quietParams();
    p.hpfEnabled = true;
    p.sagDepth = 1.0f;
    p.supplyRipple = 1.0f;
    prepareAt (stage, p);

    const auto noise = stage.getPreamp().getNoiseState();
    const auto out = run (stage, p, 4800, kilohertz);

    EXPECT_EQ (stage.getPreamp().getNoiseState(), noise);
    EXPECT_EQ (stage.getPreamp().getRipplePhase(), 0.0);
    EXPECT_EQ (stage.getPreamp().getChannelState (0).inputLowpass, 0.0);
    double largestChange = 0.0;   // the transformer, the sag and the high-pass still act
    for (int n = 0; n < 4800; ++n)
        largestChange = std::max (largestChange, static_cast<double> (std::abs (out[static_cast<size_t> (n)] - kilohertz (n))));
    EXPECT_GT (largestChange, 1e-3);
}

TEST (TubeInputDSP, IndicatorDecaysPerChannelAndSampleWhileThePreampRests)
{
    TubeInputDSP stage;
    Params hot = quietParams();
    hot.tubeDrive = 1.0f;
    prepareAt (stage, hot);
    run (stage, hot, 4800, [] (int n) { return sine (1000.0, 0.8f, n); });
    stage.publishIndicator();
    const float compressed = stage.getTubeCompression();
    ASSERT_GT (compressed, 0.05f);
    ASSERT_LE (compressed, 1.0f);

    Params rest = hot;
    rest.tubeDrive = 0.0f;
    stage.setTargets (rest);
    stage.updateSampleRateInPlace (kFs);   // snaps the drive to 0, keeps the indicator
    const auto noise = stage.getPreamp().getNoiseState();
    run (stage, rest, 100, kilohertz);
    stage.publishIndicator();

    float expected = compressed;
    for (int i = 0; i < 200; ++i)   // two channels per sample period
        expected *= 0.995f;
    EXPECT_EQ (stage.getTubeCompression(), expected);
    EXPECT_EQ (stage.getPreamp().getNoiseState(), noise);

    stage.clearIndicator();
    EXPECT_EQ (stage.getTubeCompression(), 0.0f);
}

TEST (TubeInputDSP, IndicatorRisesFastAndFallsSlowly)
{
    // While the preamp runs, the indicator moves 5 % of the way towards a higher target and 0.2 %
    // towards a lower one per channel and sample: from rest, n stereo periods of a steadily
    // compressing signal reach 1 - 0.95^(2n) of the way up, and a quiet passage after it takes
    // 1 - 0.998^(2n) of the way down (0.95^50 = 0.077, 0.998^50 = 0.905).
    auto p = quietParams();
    p.tubeDrive = 1.0f;
    p.tubeType = 2;
    TubeInputDSP stage;
    prepareAt (stage, p);
    auto indicatorAfter = [&] (int periods, float amplitude) {
        run (stage, p, periods, [&] (int n) { return square (50.0, amplitude, n); });
        stage.publishIndicator();
        return stage.getTubeCompression();
    };

    const float early = indicatorAfter (25, 1.5f);
    const float settled = indicatorAfter (4000, 1.5f);
    ASSERT_GT (settled, 0.05f);
    EXPECT_GT (early, 0.75f * settled);   // 1 - 0.95^50 = 0.92 of the way

    const float falling = indicatorAfter (25, 0.002f);
    EXPECT_GT (falling, 0.85f * settled);   // at most 1 - 0.998^50 = 0.095 of the way down
    EXPECT_LT (falling, settled);
}

TEST (TubeInputDSP, IndicatorThroughTheBlockPassMonoAndStereo)
{
    // The chain runs the stage's block pass. Its indicator must follow the per-sample law, which the
    // tests above hold to the design's numbers: compared after every block of varying length with
    // the per-sample path, in mono and stereo, while the preamp runs (loud and quiet signals) and
    // while it rests (drive snapped to 0 by a preparation, which keeps
    // the indicator). Resting, the indicator decays by 0.995 per channel and sample from where it
    // was: i0 x 0.995^(channels x samples).
    const int blockSizes[] = { 64, 7, 200, 1, 33 };
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (std::to_string (channels) + " channel(s)");
        Params p = quietParams();
        p.tubeDrive = 1.0f;
        p.tubeType = 2;
        TubeInputDSP blocks, samples;
        prepareAt (blocks, p, kFs, channels);
        prepareAt (samples, p, kFs, channels);

        int n = 0;
        const auto runBoth = [&] (int length, float amplitude) {
            std::vector<std::vector<float>> x (2, std::vector<float> (static_cast<size_t> (length)));
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < channels; ++c)
                    x[static_cast<size_t> (c)][static_cast<size_t> (i)] = square (50.0, c == 0 ? amplitude : -0.5f * amplitude, n + i);
            samples.setTargets (p);
            for (int i = 0; i < length; ++i)
            {
                samples.advanceSamplePeriod();
                for (int c = 0; c < channels; ++c)
                    samples.processChannel (c, x[static_cast<size_t> (c)][static_cast<size_t> (i)], p);
            }
            float* const pointers[] = { x[0].data(), x[1].data() };
            blocks.setTargets (p);
            blocks.processBlock (pointers, channels, length, p);
            n += length;
            blocks.publishIndicator();
            samples.publishIndicator();
            return blocks.getTubeCompression();
        };
        const auto phase = [&] (const char* name, int periods, float amplitude) {
            SCOPED_TRACE (name);
            for (int done = 0, b = 0; done < periods; ++b)
            {
                const int length = std::min (blockSizes[b % 5], periods - done);
                const float indicator = runBoth (length, amplitude);
                done += length;
                if (indicator != samples.getTubeCompression())
                {
                    ADD_FAILURE() << "block pass " << indicator << ", per sample " << samples.getTubeCompression() << " after " << done
                                  << " sample periods";
                    break;
                }
            }
            return blocks.getTubeCompression();
        };

        const float loud = phase ("active, loud", 4800, 1.5f);
        ASSERT_GT (loud, 0.05f);

        p.tubeDrive = 0.0f;   // resting: the drive snaps to 0 at the rate switch
        for (auto* stage : { &blocks, &samples })
        {
            stage->setTargets (p);
            stage->updateSampleRateInPlace (kFs);
        }
        for (const int periods : { 1, 50, 300 })
        {
            const float before = blocks.getTubeCompression();
            const float after = phase ("resting", periods, 0.8f);
            EXPECT_NEAR (after, before * std::pow (0.995, channels * periods), 1e-5 * before) << periods << " sample periods";
        }

        p.tubeDrive = 1.0f;
        phase ("active again, loud", 2400, 1.5f);
        phase ("active, quiet", 2400, 0.002f);
    }
}

TEST (TubeInputDSP, TrimActsAfterTheTubeAsAnExactGain)
{
    for (float drive : { 0.0f, 0.7f })
    {
        TubeInputDSP unity, boosted;
        Params p = quietParams();
        p.tubeDrive = drive;
        p.sagDepth = 0.5f;
        prepareAt (unity, p);
        Params q = p;
        q.inputTrim = 6.0f;
        prepareAt (boosted, q);

        const auto a = run (unity, p, 2400, kilohertz);
        const auto b = run (boosted, q, 2400, kilohertz);
        const float gain = std::pow (10.0f, 6.0f / 20.0f);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ (b[i], gain * a[i]) << "sample " << i << ", drive " << drive;   // the tube saw the same level
    }
}

TEST (TubeInputDSP, HighPassAtSixtyHertzWhenEnabled)
{
    struct Case { double frequency; double lowest, highest; };
    const Case cases[] = {
        { 20.0, 0.08, 0.12 },     // two poles at about 60.6 Hz, Q 0.5: -20 dB at 20 Hz
        { 1000.0, 0.99, 1.01 },
    };
    for (const auto& c : cases)
    {
        TubeInputDSP open, filtered;
        Params p = quietParams();
        prepareAt (open, p);
        Params h = p;
        h.hpfEnabled = true;
        prepareAt (filtered, h);
        auto signal = [&c] (int n) { return sine (c.frequency, 0.1f, n); };
        const double ratio = rmsOfTail (run (filtered, h, 48000, signal), 24000)
                           / rmsOfTail (run (open, p, 48000, signal), 24000);
        EXPECT_GT (ratio, c.lowest) << c.frequency << " Hz";
        EXPECT_LT (ratio, c.highest) << c.frequency << " Hz";
    }
}

TEST (TubeInputDSP, SupplyFactorFollowsSagDepth)
{
    struct Case { float depth; double sag; double expected; };
    const Case cases[] = {
        { 0.0f, 1.0, 1.0 }, { 0.0f, 0.5, 1.0 }, { 0.0f, 0.0, 1.0 },   // no depth: exactly 1
        { 1.0f, 0.99, 0.99 }, { 0.5f, 0.9, 0.95 },
        { 2.0f, 0.9, 0.9 },                                           // depth clamped to 1
        { -1.0f, 0.5, 1.0 },                                          // and to 0
        { 1.0f, -0.5, 0.0 },                                          // factor clamped to 0
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (TubeInputDSP::supplyFactor (c.depth, c.sag), c.expected) << c.depth << " " << c.sag;
    EXPECT_EQ (TubeInputDSP::supplyFactor (0.0f, 0.3), 1.0);
}

TEST (TubeInputDSP, FullLoadSagsTheSupplyByTheRectifierDrop)
{
    struct Case { float temperature; double resistance; };
    const Case cases[] = { { 25.0f, 25.0 }, { 80.0f, 27.75 }, { 0.0f, 23.75 } };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (TubeInputDSP::rectifierResistance (c.temperature), c.resistance, 1e-12);
        const double settled = 1.0 - c.resistance * 0.120 / 450.0;   // 120 mA from 450 V
        EXPECT_NEAR (TubeInputDSP::sagTarget (c.resistance, 1.0), settled, 1e-15);

        TubeInputDSP sagging, stiff;
        Params p = quietParams();
        p.temperature = c.temperature;
        p.sagDepth = 1.0f;
        prepareAt (sagging, p);
        Params q = p;
        q.sagDepth = 0.0f;
        prepareAt (stiff, q);

        auto loud = [] (int n) { return square (1000.0, 4.0f, n); };
        const auto a = run (sagging, p, 48000, loud);
        const auto b = run (stiff, q, 48000, loud);

        for (int j = 0; j < 2; ++j)
        {
            EXPECT_GE (sagging.getLoadEnvelope (j), 1.0);
            EXPECT_NEAR (sagging.getSagFactor (j), settled, 1e-9) << c.temperature << " C";
        }
        for (size_t i = a.size() - 100; i < a.size(); ++i)
        {
            if (std::abs (b[i]) > 0.1f)
            {
                EXPECT_NEAR (a[i] / b[i], settled, 1e-6);
            }
        }
    }

    // At rest the supply still draws 30 mA.
    EXPECT_NEAR (TubeInputDSP::sagTarget (25.0, 0.0), 1.0 - 25.0 * 0.030 / 450.0, 1e-15);
}

TEST (TubeInputDSP, SupplyRippleOnlyAboveThresholdAndWhileThePreampRuns)
{
    struct Case { float ripple; float drive; bool audible; };
    const Case cases[] = {
        { 0.0f, 0.5f, false },
        { 0.001f, 0.5f, false },
        { 0.5f, 0.0f, false },
        { 0.5f, 0.5f, true },
    };
    for (const auto& c : cases)
    {
        TubeInputDSP stage, reference;
        Params p = quietParams();
        p.tubeDrive = c.drive;
        p.supplyRipple = c.ripple;
        prepareAt (stage, p);
        Params q = p;
        q.supplyRipple = 0.0f;
        prepareAt (reference, q);

        run (stage, p, 1, kilohertz);
        // In stereo the one ripple phase moves twice per sample period.
        EXPECT_NEAR (stage.getPreamp().getRipplePhase(), c.audible ? 100.0 / kFs : 0.0, 1e-15);
        const auto a = run (stage, p, 960, kilohertz);
        run (reference, q, 1, kilohertz);
        const auto b = run (reference, q, 960, kilohertz);
        EXPECT_EQ (a != b, c.audible) << "ripple " << c.ripple << ", drive " << c.drive;
    }
}

TEST (TubeInputDSP, TubeTypeSetsGridBiasAndGridCurrent)
{
    struct Case { int type; double gridShift; bool gridCurrent; float driveScale; };
    const Case cases[] = {
        { 0, 0.0, false, 1.0f },     // "Clean"
        { 1, 0.04, true, 0.6f },     // "Warm"
        { 2, -0.04, true, 1.4f },    // "Aggressive"
        { 7, 0.0, false, 1.0f },     // out of range: "Clean"
    };
    for (const auto& c : cases)
    {
        TubeInputDSP stage;
        Params p = quietParams();
        p.tubeDrive = 0.5f;
        p.tubeBias = 0.6f;
        p.tubeType = c.type;
        prepareAt (stage, p);
        run (stage, p, 48000, [] (int) { return 0.0f; });

        // A silent input leaves only the bias on the grid: (0.6 - 0.5) x 1.6 plus the type's shift.
        const auto& s = stage.getPreamp().getChannelState (0);
        EXPECT_NEAR (s.inputLowpass, 0.16 + c.gridShift, 1e-6) << "type " << c.type;
        const double expectedCharge = c.gridCurrent ? s.inputLowpass : 0.0;   // the charge follows a positive grid
        EXPECT_NEAR (s.gridCharge, expectedCharge, 1e-6) << "type " << c.type;

        const auto settings = TubeInputDSP::preampParams (p, 0.1f, 0.6f);
        EXPECT_EQ (settings.gridCurrent, c.gridCurrent);
        EXPECT_FLOAT_EQ (settings.drive, 0.1f * 0.75f * c.driveScale);   // "200V"
        EXPECT_FLOAT_EQ (settings.level, 0.85f);
    }
}

TEST (TubeInputDSP, PreampSettingsFromVoltageAndBias)
{
    struct Case { int voltage; float voltageScale; };
    const Case cases[] = { { 0, 1.0f }, { 1, 0.75f }, { 2, 0.55f }, { 5, 0.55f }, { -1, 0.55f } };
    for (const auto& c : cases)
    {
        Params p = quietParams();
        p.tubeVoltage = c.voltage;
        EXPECT_FLOAT_EQ (TubeInputDSP::preampParams (p, 0.2f, 0.5f).drive, 0.2f * c.voltageScale) << c.voltage;
    }

    Params p = quietParams();
    p.tubeAge = 0.3f;
    p.supplyRipple = 0.2f;
    p.temperature = 60.0f;
    p.tubeType = 1;
    const auto warm = TubeInputDSP::preampParams (p, 0.2f, 0.99f);
    EXPECT_EQ (warm.bias, 1.0f);   // clamped after the offset
    EXPECT_EQ (warm.age, 0.3f);
    EXPECT_EQ (warm.ripple, 0.2f);
    EXPECT_EQ (warm.temperature, 60.0f);
    p.tubeType = 2;
    EXPECT_EQ (TubeInputDSP::preampParams (p, 0.2f, 0.01f).bias, 0.0f);
}

TEST (TubeInputDSP, MonoStageServesHigherChannelsFromItsOnlyChannel)
{
    TubeInputDSP mono, reference;
    Params p = quietParams();
    p.tubeDrive = 0.4f;
    prepareAt (mono, p, kFs, 1);
    prepareAt (reference, p, kFs, 1);
    for (int n = 0; n < 480; ++n)
    {
        mono.advanceSamplePeriod();
        reference.advanceSamplePeriod();
        ASSERT_EQ (mono.processChannel (n % 2, kilohertz (n), p), reference.processChannel (0, kilohertz (n), p));
    }
}

TEST (TubeInputDSP, RateSwitchInPlaceKeepsRunningState)
{
    TubeInputDSP stage;
    Params p = quietParams();
    p.tubeDrive = 0.6f;
    p.sagDepth = 1.0f;
    p.hpfEnabled = true;
    prepareAt (stage, p);
    run (stage, p, 4800, [] (int n) { return sine (200.0, 0.9f, n); });
    stage.publishIndicator();

    const double envelope[] = { stage.getLoadEnvelope (0), stage.getLoadEnvelope (1) };
    const double sag[] = { stage.getSagFactor (0), stage.getSagFactor (1) };
    const float indicator = stage.getTubeCompression();
    ASSERT_GT (envelope[0], 0.1);
    ASSERT_LT (sag[0], 1.0);

    stage.updateSampleRateInPlace (96000.0);
    for (int j = 0; j < 2; ++j)
    {
        EXPECT_EQ (stage.getLoadEnvelope (j), envelope[j]);
        EXPECT_EQ (stage.getSagFactor (j), sag[j]);
        EXPECT_EQ (stage.getInputTransformer (j).getSampleRate(), 96000.0);
    }
    stage.publishIndicator();
    EXPECT_EQ (stage.getTubeCompression(), indicator);
    EXPECT_EQ (stage.getPreamp().getSampleRate(), 96000.0);
    EXPECT_EQ (stage.getHighPass().getSampleRate(), 96000.0);
}

TEST (TubeInputDSP, RateSwitchInPlaceMatchesAFreshPreparation)
{
    // Both stages share one history (so their noise sources are at the same place); one is then
    // prepared at the new rate, the other switched in place and reset. From there on every
    // coefficient (rectifier, sag at a non-default temperature, transformer, preamp, high-pass,
    // smoothers) must agree to the bit.
    Params p = quietParams();
    p.tubeDrive = 0.8f;
    p.sagDepth = 1.0f;
    p.hpfEnabled = true;
    p.temperature = 55.0f;
    p.supplyRipple = 0.3f;
    p.tubeType = 1;
    auto signal = [] (int n) { return sine (300.0, 0.7f, n); };

    TubeInputDSP prepared, switched;
    prepareAt (prepared, p);
    prepareAt (switched, p);
    run (prepared, p, 2400, signal);
    run (switched, p, 2400, signal);

    p.inputTrim = -4.0f;   // a new target: both must start from it without a ramp
    prepared.setTargets (p);
    switched.setTargets (p);
    prepared.prepare (96000.0, 2);
    switched.updateSampleRateInPlace (96000.0);
    switched.reset();

    EXPECT_EQ (switched.getAttackCoeff(), prepared.getAttackCoeff());
    EXPECT_EQ (switched.getReleaseCoeff(), prepared.getReleaseCoeff());
    EXPECT_EQ (switched.getAttackCoeff(), 1.0 - std::exp (-1.0 / (0.002 * 96000.0)));
    EXPECT_EQ (switched.getTrimSmoother().coeff, 1.0 / 1920.0);
    EXPECT_EQ (switched.getTrimSmoother().current, switched.getTrimSmoother().target);
    EXPECT_EQ (switched.getHighPass().getCutoff(), 60.0);
    EXPECT_EQ (switched.getHighPass().getDamping(), 2.0);

    const auto a = run (prepared, p, 9600, signal);
    const auto b = run (switched, p, 9600, signal);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "sample " << i;

    // 50 uF behind the rectifier's resistance at 55 degrees, at the new rate.
    const double tau = TubeInputDSP::rectifierResistance (55.0f) * 50e-6;
    EXPECT_EQ (switched.getSagAlpha(), 1.0 - std::exp (-1.0 / (tau * 96000.0)));
}
