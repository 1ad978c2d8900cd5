#include "dsp/CompressorDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using halvane::CompressorDSP;
using halvane::VariableMuCompressor;
using halvane::VcaCompressor;

namespace
{
    constexpr double kRate = 48000.0;

    CompressorDSP::Params plainParams (int type)
    {
        CompressorDSP::Params p;
        p.compType = type;
        p.compInput = 0.0f;         // Vari-Mu input gain 1
        p.compThreshold = 0.5f;     // -20 dB
        p.compOutput = 0.5f;        // unity
        p.compTimeConst = 0;
        p.compMix = 1.0f;
        p.compRatio = 0.0f;         // 1.5:1
        p.compAttack = 0.0f;
        p.compRelease = 0.0f;
        p.compScHpf = false;
        p.compStereoLink = false;
        return p;
    }

    CompressorDSP prepared (int channels)
    {
        CompressorDSP comp;
        comp.prepare (kRate, channels);
        return comp;
    }

    /** A test signal with level changes, so every detector moves in both directions. */
    float testSignal (int n)
    {
        const float env = (n / 3000) % 2 == 0 ? 0.9f : 0.02f;
        return env * static_cast<float> (std::sin (0.031 * n) + 0.3 * std::sin (0.0071 * n));
    }

    /** VCA detector input giving a settled RMS level of levelDb (inverse of the detector law). */
    float vcaInputForLevelDb (double levelDb)
    {
        const double s = VcaCompressor::kDetectorScale;
        return static_cast<float> (2.0 * s * std::atanh (std::pow (10.0, levelDb / 20.0) / (2.0 * s)));
    }

    void runConstant (CompressorDSP& comp, float x, const CompressorDSP::Params& p, int samples)
    {
        for (int n = 0; n < samples; ++n)
            comp.process (0, x, p);
    }

    double meterDb (const CompressorDSP& comp) { return 20.0 * std::log10 (comp.getMeterGain (0)); }
} // namespace

TEST (CompressorDSP, PrepareChannelsRateAndTolerance)
{
    struct Case { int channels; int expected; };
    for (const auto& c : { Case { 0, 1 }, Case { 1, 1 }, Case { 2, 2 }, Case { 6, 2 } })
    {
        CompressorDSP comp;
        comp.prepare (0.5, c.channels);
        EXPECT_EQ (comp.getNumChannels(), c.expected);
        EXPECT_EQ (comp.getSampleRate(), 1.0);
        EXPECT_EQ (comp.getVariMu().getNumChannels(), c.expected);
        EXPECT_EQ (comp.getVca().getNumChannels(), c.expected);
        EXPECT_EQ (comp.getSidechainFilter().getNumChannels(), c.expected);
        EXPECT_EQ (comp.getColourTolerance(), 1.0002228212993245);
    }
}

TEST (CompressorDSP, SidechainFilterIsAnEightyHertzHighPassWithinLimits)
{
    struct Case { double rate; double cutoff; };
    for (const auto& c : { Case { 48000.0, 80.0 }, Case { 100.0, 49.0 }, Case { 20.0, 20.0 } })
    {
        CompressorDSP comp;
        comp.prepare (c.rate, 2);
        EXPECT_DOUBLE_EQ (comp.getSidechainFilter().getCutoff(), c.cutoff) << c.rate;
        EXPECT_EQ (comp.getSidechainFilter().getDamping(), 2.0);   // resonance 0: Q 0.5
    }
}

TEST (CompressorDSP, DisabledIsBitExactAndMovesNoState)
{
    // Twin compressors share a history; one then sees a disabled stretch. Everything, the
    // sidechain filter included, must resume exactly as if that stretch never happened.
    for (int type : { 0, 1 })
    {
        SCOPED_TRACE (type);
        auto p = plainParams (type);
        p.compScHpf = true;
        p.compStereoLink = true;
        auto a = prepared (2);
        auto b = prepared (2);
        for (int n = 0; n < 2000; ++n)
            for (int ch = 0; ch < 2; ++ch)
            {
                a.process (ch, testSignal (n), p);
                b.process (ch, testSignal (n), p);
            }

        auto off = p;
        off.compEnabled = false;
        off.compType = 1 - type;   // not even the last type seen may change
        const auto noiseState = a.getSidechainFilter().getNoiseState();
        for (int n = 0; n < 3000; ++n)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = testSignal (n + 77);
                const float y = a.process (ch, x, off);
                ASSERT_EQ (std::memcmp (&x, &y, sizeof (float)), 0) << n;
            }
        EXPECT_EQ (a.getSidechainFilter().getNoiseState(), noiseState);
        EXPECT_EQ (a.getLastType(), type);

        for (int n = 0; n < 6000; ++n)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (a.process (ch, testSignal (n), p), b.process (ch, testSignal (n), p)) << n;
    }
}

TEST (CompressorDSP, VariMuSettlesAtTheKneeLawGain)
{
    // Constant detector input 10 dB over the threshold: k = 7, gain exp(-3 k / 20) = exp(-1.05).
    auto comp = prepared (1);
    const auto p = plainParams (0);
    runConstant (comp, static_cast<float> (std::pow (10.0, -10.0 / 20.0)), p, 5000);
    EXPECT_NEAR (comp.getMeterGain (0), std::exp (-1.05), 1e-6);
    EXPECT_NEAR (meterDb (comp), -9.12, 0.005);
}

TEST (CompressorDSP, VariMuWithoutReductionIsOutputGainTimesInputGain)
{
    // Threshold 0 dB and a signal below it: G = 1, so y = 4 out^2 m x for any mix while |m x| < 0.3.
    for (float mix : { 0.0f, 0.4f, 1.0f })
    {
        auto comp = prepared (1);
        auto p = plainParams (0);
        p.compThreshold = 1.0f;
        p.compInput = 0.3f;       // m = 2.35
        p.compOutput = 0.7f;      // N = 1.96
        p.compMix = mix;
        for (int n = 0; n < 2000; ++n)
        {
            const float x = 0.12f * static_cast<float> (std::sin (0.02 * n));
            EXPECT_NEAR (comp.process (0, x, p), 1.96 * 2.35 * x, 1e-6) << "mix " << mix << " n " << n;
        }
        EXPECT_EQ (comp.getMeterGain (0), 1.0);
    }
}

TEST (CompressorDSP, VariMuWetPathHasASoftCeiling)
{
    auto comp = prepared (1);
    auto p = plainParams (0);
    p.compThreshold = 1.0f;   // no reduction below 0 dB
    const float below = 0.29f, above = 0.5f;
    EXPECT_FLOAT_EQ (comp.process (0, below, p), below);
    EXPECT_FLOAT_EQ (comp.process (0, above, p), static_cast<float> (std::tanh (1.2 * 0.5) / 1.2));
}

TEST (CompressorDSP, VcaSoftKneeGainLaw)
{
    // 1.5:1 (slope 1/3) with the 6 dB soft knee, threshold -20 dB.
    struct Case { double overDb; double expectedDb; double tolerance; };
    const Case cases[] = {
        { 12.0, -3.0, 1e-5 },           // straight part: -(1/3)(12 - 3)
        { 6.0 - 1e-4, -1.0, 1e-4 },     // approaching the knee's end from below ...
        { 6.0 + 1e-4, -1.0, 1e-4 },     // ... and from above: continuous at -1 dB
        { 3.0, -0.25, 1e-5 },           // inside the knee: -(1/3) 9/12
        { -3.0, 0.0, 1e-12 },           // below the threshold
    };
    for (const auto& c : cases)
    {
        auto comp = prepared (1);
        runConstant (comp, vcaInputForLevelDb (-20.0 + c.overDb), plainParams (1), 20000);
        EXPECT_NEAR (meterDb (comp), c.expectedDb, c.tolerance) << "over " << c.overDb;
    }
}

TEST (CompressorDSP, VcaTinyInputsBypassOutputGainAndMix)
{
    auto p = plainParams (1);
    p.compThreshold = 1.0f;   // no reduction
    p.compOutput = 1.0f;      // N = 4
    p.compMix = 0.5f;
    const double t = 1.0002228212993245;
    // Above the bypass: M = (1 - mix) 4 + g_v 4 mix, then the colour stage's tolerance t.
    const double gain = (2.0 + 2.0 * t) * t;
    struct Case { float x; double expectedGain; float tolerance; };
    const Case cases[] = {
        { 1e-6f, 1.0, 0.0f },          // M = 1: only the colour stage's tolerance
        { -1e-6f, 1.0, 0.0f },
        { 0.0f, 1.0, 0.0f },
        { 2e-6f, gain, 1e-6f },
        { 0.25f, gain, 1e-6f },
    };
    for (const auto& c : cases)
    {
        auto comp = prepared (1);
        const float y = comp.process (0, c.x, p);
        const double b = c.expectedGain * c.x * t;
        if (c.tolerance == 0.0f)
            EXPECT_EQ (y, static_cast<float> (b + (t - 1.0) * 3e-4 * b * std::abs (b))) << c.x;
        else
            EXPECT_NEAR (y / c.x, c.expectedGain, 1e-5) << c.x;
    }
}

TEST (CompressorDSP, StereoLinkIgnoredInMono)
{
    for (int type : { 0, 1 })
    {
        auto linked = prepared (1);
        auto unlinked = prepared (1);
        auto p = plainParams (type);
        auto q = p;
        p.compStereoLink = true;
        for (int n = 0; n < 8000; ++n)
            ASSERT_EQ (linked.process (0, testSignal (n), p), unlinked.process (0, testSignal (n), q)) << n;
    }
}

TEST (CompressorDSP, StereoLinkDetectsOnTheLouderChannelOfThePreviousSample)
{
    for (int type : { 0, 1 })
    {
        SCOPED_TRACE (type);
        auto p = plainParams (type);
        p.compStereoLink = true;
        auto comp = prepared (2);

        // Left silent, right loud: the left channel is reduced as much as the right.
        for (int n = 0; n < 20000; ++n)
        {
            comp.process (0, 0.0f, p);
            comp.process (1, 0.8f, p);
        }
        EXPECT_LT (comp.getMeterGain (0), 0.7);
        EXPECT_NEAR (comp.getMeterGain (0), comp.getMeterGain (1), 1e-6);

        // The linked value is one sample late: the very first sample after preparation detects 0.
        auto fresh = prepared (2);
        fresh.process (0, 1.0f, p);
        EXPECT_EQ (fresh.getMeterGain (0), 1.0);
    }
}

TEST (CompressorDSP, TimeConstantChoicesSelectTablePositions)
{
    // Measured from the envelope: one step up from 0 gives the attack coefficient, one step
    // down to 0 gives the release coefficient.
    struct Case { int choice; double attackMs; double releaseMs; };
    const Case cases[] = {
        { 0, 0.2, 300.0 }, { 1, 0.4, 2000.0 }, { 2, 0.8, 2000.0 },
        { -1, 0.2, 300.0 }, { 7, 0.8, 2000.0 },   // out-of-range choices are clamped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        auto comp = prepared (1);
        auto p = plainParams (0);
        p.compTimeConst = c.choice;
        comp.process (0, 0.5f, p);
        const double e1 = comp.getVariMu().getState (0).envelope;
        comp.process (0, 0.0f, p);
        const double e2 = comp.getVariMu().getState (0).envelope;
        EXPECT_DOUBLE_EQ (e1 / 0.5, 1.0 - std::exp (-1.0 / (c.attackMs * kRate * 0.001)));
        const double releaseAlpha = 1.0 - std::exp (-1.0 / (c.releaseMs * kRate * 0.001));
        EXPECT_NEAR (1.0 - e2 / e1, releaseAlpha, releaseAlpha * 1e-9);
    }
    EXPECT_EQ (VariableMuCompressor::kTimeConstants[1].releaseMs, 800.0);
    EXPECT_EQ (VariableMuCompressor::kTimeConstants[3].releaseMs, 5000.0);
    EXPECT_EQ (VariableMuCompressor::kTimeConstants[5].attackMs, 0.8);
}

TEST (CompressorDSP, MeterGainReadsTheFloorAndUnity)
{
    // Only the Vari-Mu law reaches the floor: the VCA detector saturates at +2.3 dB, at most
    // 42 dB over the lowest threshold.
    auto comp = prepared (2);
    auto p = plainParams (0);
    p.compThreshold = 0.0f;   // -40 dB
    p.compInput = 1.0f;       // input gain 16
    runConstant (comp, 1.0f, p, 5000);
    EXPECT_NEAR (comp.getMeterGain (0), 0.001, 1e-12);   // -60 dB on the meter

    for (int type : { 0, 1 })
    {
        auto quiet = prepared (2);
        EXPECT_EQ (quiet.getNumMeterChannels(), 2);
        runConstant (quiet, 0.0f, plainParams (type), 100);
        EXPECT_EQ (quiet.getMeterGain (0), 1.0) << type;
        EXPECT_EQ (quiet.getMeterGain (1), 1.0) << type;
    }
}

TEST (CompressorDSP, SwitchingTypeKeepsEachModesState)
{
    auto comp = prepared (1);
    const auto variMu = plainParams (0);
    const auto vca = plainParams (1);

    runConstant (comp, 0.9f, variMu, 3000);
    const auto variMuState = comp.getVariMu().getState (0);
    const auto vcaRecord = comp.getVca().getState (0);
    EXPECT_EQ (vcaRecord.gain, 1.0);   // VCA untouched while Vari-Mu ran

    runConstant (comp, 0.9f, vca, 3000);
    EXPECT_EQ (comp.getLastType(), 1);
    EXPECT_EQ (comp.getMeterGain (0), comp.getVca().getState (0).gain);   // meters follow the type
    EXPECT_LT (comp.getMeterGain (0), 1.0);
    const auto vcaAfter = comp.getVca().getState (0);
    EXPECT_EQ (comp.getVariMu().getState (0).envelope, variMuState.envelope);
    EXPECT_EQ (comp.getVariMu().getState (0).gain, variMuState.gain);

    comp.process (0, 0.9f, variMu);
    EXPECT_EQ (comp.getLastType(), 0);
    EXPECT_EQ (comp.getMeterGain (0), comp.getVariMu().getState (0).gain);
    EXPECT_EQ (comp.getVca().getState (0).gain, vcaAfter.gain);
    EXPECT_EQ (comp.getVca().getState (0).detector, vcaAfter.detector);
}

TEST (CompressorDSP, SidechainHighPassIgnoresDc)
{
    for (int type : { 0, 1 })
    {
        SCOPED_TRACE (type);
        auto p = plainParams (type);
        auto filtered = p;
        filtered.compScHpf = true;
        auto plain = prepared (1);
        auto hpf = prepared (1);
        runConstant (plain, 0.5f, p, 5 * 48000);
        runConstant (hpf, 0.5f, filtered, 5 * 48000);
        EXPECT_LT (plain.getMeterGain (0), 0.75);
        EXPECT_GT (hpf.getMeterGain (0), 0.999);
    }
}

TEST (CompressorDSP, RateUpdateAndResetFollowTheirLists)
{
    auto comp = prepared (2);
    auto p = plainParams (1);
    p.compStereoLink = true;
    p.compScHpf = true;
    for (int n = 0; n < 4000; ++n)
        for (int ch = 0; ch < 2; ++ch)
        {
            comp.process (ch, testSignal (n), plainParams (0));
            comp.process (ch, testSignal (n), p);
        }
    const auto variMuState = comp.getVariMu().getState (1);
    ASSERT_LT (variMuState.gain, 1.0);

    // In place: Vari-Mu states and the last type stay, the VCA records restart at the new rate.
    comp.updateSampleRateInPlace (96000.0);
    EXPECT_EQ (comp.getSampleRate(), 96000.0);
    EXPECT_EQ (comp.getVariMu().getSampleRate(), 96000.0);
    EXPECT_EQ (comp.getVariMu().getState (1).gain, variMuState.gain);
    EXPECT_EQ (comp.getVariMu().getState (1).envelope, variMuState.envelope);
    EXPECT_EQ (comp.getLastType(), 1);
    EXPECT_EQ (comp.getVca().getSampleRate(), 96000.0);
    EXPECT_EQ (comp.getVca().getState (1).gain, 1.0);
    EXPECT_EQ (comp.getSidechainFilter().getSampleRate(), 96000.0);
    EXPECT_DOUBLE_EQ (comp.getSidechainFilter().getCutoff(), 80.0);
    EXPECT_DOUBLE_EQ (comp.getVariMu().getAttackCoefficient (0), 1.0 - std::exp (-1.0 / (0.2 * 96.0)));

    // Reset: every running state cleared at the present rate, so (with the sidechain filter's
    // noise out of play) the compressor then behaves exactly like one freshly prepared there.
    comp.reset();
    EXPECT_EQ (comp.getSampleRate(), 96000.0);
    EXPECT_EQ (comp.getLastType(), 0);
    EXPECT_EQ (comp.getVariMu().getState (1).gain, 1.0);
    EXPECT_EQ (comp.getVariMu().getState (1).envelope, 0.0);
    EXPECT_EQ (comp.getVca().getState (0).detector, 0.0);

    CompressorDSP fresh;
    fresh.prepare (96000.0, 2);
    auto unfiltered = p;
    unfiltered.compScHpf = false;
    for (int n = 0; n < 4000; ++n)
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (comp.process (ch, testSignal (n), plainParams (0)), fresh.process (ch, testSignal (n), plainParams (0))) << n;
            ASSERT_EQ (comp.process (ch, testSignal (n), unfiltered), fresh.process (ch, testSignal (n), unfiltered)) << n;
        }
}
