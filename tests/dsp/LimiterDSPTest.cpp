/*
 * Tests for the limiter and output stage. The limiter stage runs the compressor as a 50:1
 * hard-knee limiter whose threshold and output clamp come from the ceiling, with an active flag
 * that changes only when it is asked to update. The output stage runs each channel through a
 * transformer and then a smoothed trim gain. The tests also pin down what prepare,
 * updateSampleRateInPlace and reset keep or rebuild, and that a new transformer type waits for a
 * full prepare. The helpers produce each sample from its absolute index, so a waveform carries on
 * unbroken from one block to the next.
 */
#include "dsp/LimiterDSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

using halvane::LimiterDSP;
using halvane::ParamSmoother;
using halvane::TransformerPrimitive;
using halvane::VcaCompressor;

namespace
{
    // Every test prepares at this rate, so the coefficients checked below come from it; for
    // example, the smoother coefficient 1/960 is a 20 ms time constant, 0.02 × 48000 samples.
    constexpr double kRate = 48000.0;
    constexpr double kPi = 3.14159265358979323846;

    /** A two-channel block with channel pointers, as the chain hands it over. */
    struct Block
    {
        explicit Block (int samples) : left (static_cast<size_t> (samples)), right (static_cast<size_t> (samples)) {}

        // Sample i of the block gets the function's value at offset + i, so calling this with
        // offset b × size() makes block b pick up exactly where block b - 1 stopped.
        void fill (const std::function<float (int)>& left0, const std::function<float (int)>& right0, int offset)
        {
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = left0 (offset + static_cast<int> (i));
                right[i] = right0 (offset + static_cast<int> (i));
            }
        }

        // The pointers are set again on every call because copying a Block (b = a, const auto
        // input = block) also copies the source's pointers; without this step the copy would hand
        // the processor the other block's buffers.
        float* const* channels() { pointers[0] = left.data(); pointers[1] = right.data(); return pointers; }
        int size() const { return static_cast<int> (left.size()); }

        std::vector<float> left, right;
        float* pointers[2] {};
    };

    // Fixes release, trim, transformer and drive so only the ceiling and the enable flag differ
    // between cases; a trim of 0 dB gives an output gain target of 1.
    LimiterDSP::Params limiterParams (float ceiling, bool enabled = true)
    {
        LimiterDSP::Params p;
        p.limiterEnabled = enabled;
        p.limiterCeiling = ceiling;
        p.limiterRelease = 0.05f;
        p.outputTrim = 0.0f;
        p.outTransformer = 0;
        p.tubeDrive = 0.0f;
        return p;
    }

    /** Detector input whose settled RMS level is levelDb (inverse of the VCA detector law). */
    float inputForLevelDb (double levelDb)
    {
        // Solves 10^(levelDb/20) = 2s·tanh(x/(2s)) for x, so a constant input x settles the
        // detector at levelDb.
        const double s = VcaCompressor::kDetectorScale;
        return static_cast<float> (2.0 * s * std::atanh (std::pow (10.0, levelDb / 20.0) / (2.0 * s)));
    }

    float sine (int n, double amplitude, double hz) { return static_cast<float> (amplitude * std::sin (2.0 * kPi * hz * n / kRate)); }

    float noise (int n)
    {
        // A fixed integer hash of n: the same n always gives the same value, and the two channels
        // stay repeatable across runs.
        auto x = static_cast<std::uint32_t> (n) * 2654435761u;
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        // The low 16 bits, 0…65535, become [0, 2) after division by 32768; shifting and scaling
        // then give [-4, 4), so a low word of 0 yields -4.
        return 4.0f * (static_cast<float> (x & 0xffffu) / 32768.0f - 1.0f);
    }

    // Sends the same signal to both channels; only the first numChannels pointers are processed.
    void runLimiter (LimiterDSP& limiter, Block& block, const LimiterDSP::Params& p, int numChannels,
                     const std::function<float (int)>& signal, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            block.fill (signal, signal, b * block.size());
            limiter.process (block.channels(), numChannels, block.size(), p);
        }
    }
} // namespace

//==============================================================================
TEST (LimiterDSP, CeilingSetsThresholdAndClampLevel)
{
    struct Case { float ceiling; double thresholdDb; double clamp; };
    // At these three points the threshold falls linearly from 0 dB to -40 dB as the ceiling goes
    // from 1 to 0, and the clamp in dB is half the threshold: -20 dB gives 10^(-10/20) ≈ 0.316.
    const Case cases[] = {
        { 1.0f, 0.0, 1.0 },
        { 0.5f, -20.0, 0.31622776601683794 },
        { 0.0f, -40.0, 0.1 },
    };
    LimiterDSP limiter;
    limiter.prepare (kRate, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ceiling);
        EXPECT_NEAR (LimiterDSP::ceilingGainFor (c.ceiling), c.clamp, 1e-15);
        const auto k = limiter.getCompressor().makeCoefficients (LimiterDSP::compressorParams (limiterParams (c.ceiling)));
        EXPECT_DOUBLE_EQ (k.thresholdDb, c.thresholdDb);
        // 0.98 is 1 - 1/50, the 50:1 ratio.
        EXPECT_DOUBLE_EQ (k.slope, 0.98);                          // 50:1
        EXPECT_TRUE (k.hardKnee);
        // 131.96 us (131.96 ohms into 1 uF) and 52.875 ms at release 0.05, up to the settings' float rounding.
        const double attack = 1.0 - std::exp (-1.0 / (131.96e-6 * kRate));
        const double release = 1.0 - std::exp (-1.0 / (52.875e-3 * kRate));
        // The tolerance is relative because the release and timing settings pass through float.
        EXPECT_NEAR (k.attackAlpha, attack, 1e-7 * attack);
        EXPECT_NEAR (k.releaseAlpha, release, 1e-7 * release);
        // The limiter applies no makeup gain and no dry blend.
        EXPECT_EQ (k.outputGain, 1.0);
        EXPECT_EQ (k.mix, 1.0);
    }
}

TEST (LimiterDSP, NoOutputSampleExceedsTheCeiling)
{
    // The bound is the ceiling as a float: the clamp is made in double and stored as float.
    struct Signal { const char* name; std::function<float (int)> f; };
    // Each signal is checked at every ceiling for 48 blocks of 512 samples, about 0.51 s, which
    // covers the onset, the steady state and each impulse.
    const Signal signals[] = {
        { "sine amplitude 2", [] (int n) { return sine (n, 2.0, 1000.0); } },
        { "sine amplitude 0.5", [] (int n) { return sine (n, 0.5, 440.0); } },
        { "square 1.5 at 100 Hz", [] (int n) { return (n / 240) % 2 == 0 ? 1.5f : -1.5f; } },
        { "impulses of 8", [] (int n) { return n % 1200 == 0 ? 8.0f : 0.0f; } },
        { "noise amplitude 4", [] (int n) { return noise (n); } },
        { "step to 10", [] (int n) { return n < 5000 ? 0.0f : 10.0f; } },
    };
    for (float ceiling : { 1.0f, 0.5f, 0.0f })
        for (const auto& s : signals)
        {
            SCOPED_TRACE (testing::Message() << s.name << " at ceiling " << ceiling);
            LimiterDSP limiter;
            limiter.prepare (kRate, 2);
            Block block (512);
            // The clamp is computed in double and stored as float, so the float-rounded value is
            // the exact bound.
            const float bound = static_cast<float> (LimiterDSP::ceilingGainFor (ceiling));
            float peak = 0.0f;
            for (int b = 0; b < 48; ++b)
            {
                // The right channel is the left one negated and moved 7 samples later, so the two
                // channels peak at different moments and with opposite sign.
                block.fill (s.f, [&] (int n) { return -s.f (n + 7); }, b * block.size());
                limiter.process (block.channels(), 2, block.size(), limiterParams (ceiling));
                for (int i = 0; i < block.size(); ++i)
                    peak = std::max ({ peak, std::abs (block.left[static_cast<size_t> (i)]), std::abs (block.right[static_cast<size_t> (i)]) });
            }
            EXPECT_LE (peak, bound);
        }
}

TEST (LimiterDSP, FullScaleSineAtZeroDbCeilingIsHeldAtOne)
{
    LimiterDSP limiter;
    limiter.prepare (kRate, 1);
    Block block (480);
    float peak = 0.0f;
    for (int b = 0; b < 100; ++b)
    {
        // The block carries two channels but only the left one is processed; the zero right
        // channel is never read.
        block.fill ([] (int n) { return sine (n, 2.0, 1000.0); }, [] (int) { return 0.0f; }, b * block.size());
        limiter.process (block.channels(), 1, block.size(), limiterParams (1.0f));
        for (float y : block.left)
            peak = std::max (peak, std::abs (y));
    }
    EXPECT_LE (peak, 1.0f);
    // This lower bound shows the clamp still lets audio through rather than silencing it.
    EXPECT_GT (peak, 0.5f);   // limited, not muted
    EXPECT_LT (limiter.getMeterGain (0), 1.0);
}

TEST (LimiterDSP, DisabledLeavesAudioAndStateAlone)
{
    LimiterDSP limiter;
    limiter.prepare (kRate, 2);
    Block block (512);
    // Ten blocks at ceiling 0.5 push the gain below 0.9 first, so a frozen state is told apart
    // from one that was reset.
    runLimiter (limiter, block, limiterParams (0.5f), 2, [] (int n) { return sine (n, 1.0, 300.0); }, 10);
    const auto frozen = limiter.getCompressor().getState (0);
    ASSERT_LT (frozen.gain, 0.9);

    block.fill ([] (int n) { return sine (n, 1.5, 300.0); }, [] (int n) { return noise (n); }, 0);
    const auto before = block.left;
    const auto beforeRight = block.right;
    // With the limiter disabled, both channels must stay bit-identical and the compressor's gain
    // and detector must keep their frozen values.
    limiter.process (block.channels(), 2, block.size(), limiterParams (0.5f, false));
    EXPECT_EQ (std::memcmp (before.data(), block.left.data(), before.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (beforeRight.data(), block.right.data(), beforeRight.size() * sizeof (float)), 0);
    EXPECT_EQ (limiter.getCompressor().getState (0).gain, frozen.gain);
    EXPECT_EQ (limiter.getCompressor().getState (0).detector, frozen.detector);
}

TEST (LimiterDSP, ActiveFlagLightsBelowMinusOneTenthDb)
{
    // Constant input settling the 50:1 hard-knee gain at a chosen reduction, threshold -20 dB.
    struct Case { double reductionDb; bool lit; };
    // The cases straddle the 0.1 dB threshold: 0.09 stays dark and 0.11 lights.
    const Case cases[] = { { 0.0, false }, { 0.05, false }, { 0.09, false }, { 0.11, true }, { 6.0, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reductionDb);
        LimiterDSP limiter;
        limiter.prepare (kRate, 2);
        Block block (480);
        // The level sits reductionDb/0.98 dB above the -20 dB threshold, so the 0.98 slope takes
        // off exactly reductionDb; for 6 dB the level is about -13.878 dB.
        const float x = inputForLevelDb (-20.0 + c.reductionDb / 0.98);
        const auto p = limiterParams (0.5f);
        // 200 blocks of 480 samples is two seconds, long enough for the gain to settle.
        runLimiter (limiter, block, p, 2, [x] (int) { return x; }, 200);
        // The flag is read only after this call, because processing alone does not refresh it.
        limiter.updateLimiterActive (p);
        EXPECT_EQ (limiter.isLimiterActive(), c.lit);
        EXPECT_NEAR (20.0 * std::log10 (limiter.getMeterGain (0)), -c.reductionDb, 1e-4);

        // Disabled parameters put the flag out even while the compressor still holds gain
        // reduction.
        limiter.updateLimiterActive (limiterParams (0.5f, false));
        EXPECT_FALSE (limiter.isLimiterActive());
    }
}

TEST (LimiterDSP, ActiveFlagGoesOutAfterRecoveryAndWithoutChannels)
{
    LimiterDSP limiter;
    limiter.updateLimiterActive (limiterParams (0.0f));   // never prepared: no channel state
    EXPECT_FALSE (limiter.isLimiterActive());

    limiter.prepare (kRate, 2);
    Block block (512);
    runLimiter (limiter, block, limiterParams (0.0f), 2, [] (int n) { return sine (n, 1.0, 200.0); }, 10);
    limiter.updateLimiterActive (limiterParams (0.0f));
    EXPECT_TRUE (limiter.isLimiterActive());

    // About two seconds of silence lets the gain recover above the 0.1 dB mark.
    runLimiter (limiter, block, limiterParams (0.0f), 2, [] (int) { return 0.0f; }, 200);
    limiter.updateLimiterActive (limiterParams (0.0f));
    EXPECT_FALSE (limiter.isLimiterActive());
}

TEST (LimiterDSP, OnlyTheChannelsOfTheBlockAndTheStageAreProcessed)
{
    // (prepared channels, block channels) -> channel 1 changed by the limiter / by the output stage
    struct Case { int prepared; int block; bool limiterTouchesRight; bool outputTouchesRight; };
    // Each case gives prepared channels, block channels, and whether channel 1 is changed by the
    // limiter and by the output stage.
    const Case cases[] = {
        { 2, 1, false, false },   // mono block
        { 1, 2, true, false },    // mono stage: the limiter's channel 1 shares record 0, no transformer 1
        { 2, 2, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.prepared << " prepared, " << c.block << " in the block");
        LimiterDSP limiter;
        limiter.prepare (kRate, c.prepared);
        const auto p = limiterParams (0.0f);
        limiter.setOutputTargets (p);
        Block block (256);
        block.fill ([] (int n) { return sine (n, 1.0, 500.0); }, [] (int n) { return sine (n, 0.9, 700.0); }, 0);
        const auto right = block.right;
        limiter.process (block.channels(), c.block, block.size(), p);
        // The expectation holds when "right channel unchanged" is the opposite of "limiter touches
        // right".
        EXPECT_NE (std::memcmp (right.data(), block.right.data(), right.size() * sizeof (float)) == 0, c.limiterTouchesRight);
        // Ceiling 0 clamps at 0.1, so the processed left channel cannot go past it.
        EXPECT_LE (std::abs (block.left[100]), 0.1f);

        const auto limitedRight = block.right;
        limiter.processOutput (block.channels(), c.block, block.size(), p);
        EXPECT_NE (std::memcmp (limitedRight.data(), block.right.data(), right.size() * sizeof (float)) == 0, c.outputTouchesRight);
    }
}

//==============================================================================
namespace
{
    /** Reference output stage for one channel: a transformer and the output gain smoother. */
    struct ReferenceOutput
    {
        // The target is set before prepare, in the same order the stage receives setOutputTargets
        // before prepare.
        ReferenceOutput (int type, double rate, float targetGain)
        {
            transformer.rebuild (TransformerPrimitive::configFor (type));
            transformer.prepare (rate);
            gain.target = targetGain;
            gain.prepare (rate);
        }

        TransformerPrimitive transformer;
        ParamSmoother gain;
    };
} // namespace

TEST (OutputStage, DefaultTrimSettlesAtTwoDecibels)
{
    // The 2 dB default trim means a gain of 10^(2/20) ≈ 1.2589254.
    const LimiterDSP::Params defaults;   // outputTrim 2 dB
    LimiterDSP stage;
    stage.prepare (kRate, 2);
    EXPECT_EQ (stage.getOutputGain().coeff, 1.0 / 960.0);
    stage.setOutputTargets (defaults);
    // With no channels and a null pointer, only the gain smoother moves, by 48000 steps.
    stage.processOutput (nullptr, 0, 48000, defaults);   // one second of glide
    // The single-precision step stops moving once (target - current)/960 is below half an ulp,
    // about 6e-5 short of the target: 1.2589 to four places.
    EXPECT_NEAR (stage.getOutputGain().current, 1.2589254f, 1e-4f);

    // The snap lands exactly on the stored target, which the glide never reaches.
    stage.prepare (kRate, 2);                            // a prepare snaps to the stored target
    EXPECT_FLOAT_EQ (stage.getOutputGain().current, 1.2589254f);
}

TEST (OutputStage, IsTheTransformerThenTheSmoothedTrim)
{
    // Bit-exact against a transformer driven with 0.08 tubeDrive at offset 10 and the smoother;
    // includes a trim jump, which must arrive as a glide, and an in-place rate change that keeps
    // the transformer's state.
    LimiterDSP stage;
    auto p = limiterParams (1.0f);
    p.outTransformer = 2;
    p.tubeDrive = 0.6f;
    // The type is set before prepare so the first prepare builds transformer 2 for both channels.
    stage.setTransformerType (2);
    stage.setOutputTargets (p);
    stage.prepare (kRate, 2);
    ReferenceOutput ref[2] { { 2, kRate, 1.0f }, { 2, kRate, 1.0f } };
    // The reference drive is 0.08 × 0.6 ≈ 0.048, computed from the float 0.6 the parameters hold
    // so the results match bit for bit.
    const double drive = 0.08 * static_cast<double> (0.6f);

    Block block (512);
    double rate = kRate;
    float previousGain = 1.0f;
    for (int b = 0; b < 40; ++b)
    {
        // At block 10 the trim jumps 0 → 12 dB, a target of 10^(12/20) ≈ 3.9810717, which the
        // stage has to glide to.
        if (b == 10)
            p.outputTrim = 12.0f;
        if (b == 25)
        {
            rate = 96000.0;
            // The reference transformers and smoothers are prepared again at the new rate; with
            // the stage they keep their running state.
            stage.updateSampleRateInPlace (rate);
            for (auto& r : ref)
            {
                r.transformer.prepare (rate);
                r.gain.prepare (rate);
            }
        }
        stage.setOutputTargets (p);
        for (auto& r : ref)
            r.gain.target = std::pow (10.0f, p.outputTrim / 20.0f);

        block.fill ([] (int n) { return sine (n, 0.8, 150.0); }, [] (int n) { return sine (n, 0.3, 3000.0); }, b * block.size());
        // The input is copied before processing because processOutput overwrites the block in
        // place.
        const auto input = block;
        stage.processOutput (block.channels(), 2, block.size(), p);
        for (int i = 0; i < block.size(); ++i)
        {
            const auto k = static_cast<size_t> (i);
            const float t0 = static_cast<float> (ref[0].transformer.process (input.left[k], drive, 10.0));
            const float t1 = static_cast<float> (ref[1].transformer.process (input.right[k], drive, 10.0));
            // Both reference smoothers see the same targets and steps, so one gain serves both
            // channels; ref[1] is stepped only to keep it in lockstep.
            const float g = ref[0].gain.step();
            ref[1].gain.step();
            ASSERT_EQ (block.left[k], t0 * g) << "block " << b << " sample " << i;
            ASSERT_EQ (block.right[k], t1 * g) << "block " << b << " sample " << i;
            // A glide: no gain step larger than the smoother's first step of the 0 -> 12 dB jump.
            ASSERT_LE (std::abs (g - previousGain), (3.9810717f - 1.0f) / 960.0f * 1.0001f);
            previousGain = g;
        }
    }
    // After the jump at block 10 the glide has settled within 1e-5 of 3.9810717 by block 40.
    EXPECT_NEAR (previousGain, 3.9810717f, 1e-5f);
    EXPECT_EQ (stage.getTransformer (0).getSampleRate(), 96000.0);
}

TEST (OutputStage, TransformerChoiceWaitsForTheNextFullPrepare)
{
    // Both stages start as Punchy; only chosen is later given the Fat parameters.
    LimiterDSP chosen, kept;
    for (auto* s : { &chosen, &kept })
    {
        s->setTransformerType (0);
        s->prepare (kRate, 2);
    }
    auto punchy = limiterParams (1.0f);
    auto fat = punchy;
    fat.outTransformer = 1;

    Block a (512), b (512);
    // Feeds identical input through the full chain of each stage and returns true only if every
    // block comes out identical for both stages.
    auto run = [&] (int blocks, int offset)
    {
        bool identical = true;
        for (int k = 0; k < blocks; ++k)
        {
            a.fill ([] (int n) { return sine (n, 0.9, 60.0); }, [] (int n) { return sine (n, 0.5, 90.0); }, (offset + k) * 512);
            b = a;
            for (auto [stage, p, block] : { std::tuple { &chosen, &fat, &a }, std::tuple { &kept, &punchy, &b } })
            {
                stage->setOutputTargets (*p);
                stage->process (block->channels(), 2, 512, *p);
                stage->processOutput (block->channels(), 2, 512, *p);
            }
            identical = identical && a.left == b.left && a.right == b.right;
        }
        return identical;
    };

    EXPECT_TRUE (run (20, 0));   // Fat chosen mid-stream: nothing changes yet
    // The stored type changes at once, yet the built transformer keeps Punchy's configuration.
    EXPECT_EQ (chosen.getTransformerType(), 1);
    EXPECT_EQ (chosen.getTransformer (0).getConfig().primaryInductance, TransformerPrimitive::kPunchy.primaryInductance);

    chosen.updateSampleRateInPlace (96000.0);   // an in-place rate change does not apply it either
    kept.updateSampleRateInPlace (96000.0);
    EXPECT_TRUE (run (20, 20));

    chosen.prepare (96000.0, 2);
    kept.prepare (96000.0, 2);
    EXPECT_EQ (chosen.getTransformer (0).getConfig().primaryInductance, TransformerPrimitive::kFat.primaryInductance);
    EXPECT_EQ (chosen.getTransformer (1).getConfig().primaryInductance, TransformerPrimitive::kFat.primaryInductance);
    // Once a full prepare rebuilds the transformers, the two outputs differ.
    EXPECT_FALSE (run (20, 40));
}

TEST (OutputStage, TypeIndexSelectsTheRow)
{
    struct Case { int type; double primaryInductance; };
    // Indices 3 and -1 fall back to the Punchy configuration.
    const Case cases[] = {
        { 0, TransformerPrimitive::kPunchy.primaryInductance },
        { 1, TransformerPrimitive::kFat.primaryInductance },
        { 2, TransformerPrimitive::kTransparent.primaryInductance },
        { 3, TransformerPrimitive::kPunchy.primaryInductance },
        { -1, TransformerPrimitive::kPunchy.primaryInductance },
    };
    for (const auto& c : cases)
    {
        LimiterDSP stage;
        stage.setTransformerType (c.type);
        stage.prepare (kRate, 2);
        EXPECT_EQ (stage.getTransformer (0).getConfig().primaryInductance, c.primaryInductance) << c.type;
        EXPECT_EQ (stage.getTransformer (1).getConfig().primaryInductance, c.primaryInductance) << c.type;
    }
    EXPECT_EQ (LimiterDSP().getTransformerType(), 0);   // Punchy until told otherwise
}

TEST (OutputStage, FirstBlockAfterConstructionFadesIn)
{
    LimiterDSP stage;
    // No target has been set yet, so it is 0 and prepare snaps the gain to 0.
    stage.prepare (kRate, 2);                 // the target is still 0: the smoother snaps to 0
    EXPECT_EQ (stage.getOutputGain().current, 0.0f);

    const auto p = limiterParams (1.0f);       // 0 dB trim
    stage.setOutputTargets (p);
    Block block (960);                         // 20 ms
    block.fill ([] (int) { return 0.5f; }, [] (int) { return 0.5f; }, 0);
    stage.processOutput (block.channels(), 2, block.size(), p);
    // The first sample's gain is at most about one step, 1/960, so its output stays under 0.5/900.
    EXPECT_LT (std::abs (block.left[0]), 0.5f / 900.0f);        // starts from silence
    // 960 samples is one 20 ms time constant: 1 - (1 - 1/960)^960 ≈ 1 - e^-1 ≈ 0.632.
    EXPECT_NEAR (stage.getOutputGain().current, 1.0f - std::exp (-1.0f), 2e-3f);   // one time constant

    stage.prepare (kRate, 2);                 // later prepares snap to the stored target: no fade
    EXPECT_EQ (stage.getOutputGain().current, 1.0f);
}

TEST (OutputStage, ZeroChannelsStillAdvanceTheSmoother)
{
    LimiterDSP stage;
    stage.prepare (kRate, 2);
    const auto p = limiterParams (1.0f);
    stage.setOutputTargets (p);
    // The stage's gain starts at 0 here; the reference is a bare smoother given the same target
    // and coefficient and stepped 100 times, so their current values must match exactly.
    stage.processOutput (nullptr, 0, 100, p);
    ParamSmoother ref;
    ref.target = 1.0f;
    ref.setCoefficient (1.0 / 960.0);
    for (int i = 0; i < 100; ++i)
        ref.step();
    EXPECT_EQ (stage.getOutputGain().current, ref.current);
}

TEST (LimiterDSP, RateUpdateAndResetFollowTheirLists)
{
    LimiterDSP limiter;
    auto p = limiterParams (0.0f);
    p.outTransformer = 1;
    limiter.setTransformerType (1);
    limiter.setOutputTargets (p);
    limiter.prepare (kRate, 2);
    Block block (512);
    for (int b = 0; b < 10; ++b)
    {
        block.fill ([] (int n) { return sine (n, 1.0, 80.0); }, [] (int n) { return sine (n, 1.0, 90.0); }, b * 512);
        limiter.process (block.channels(), 2, 512, p);
        limiter.processOutput (block.channels(), 2, 512, p);
    }
    // The gain must sit clearly below 1 so the reset to 1 by the rate update can be seen.
    ASSERT_LT (limiter.getCompressor().getState (0).gain, 0.5);

    // This call keeps the channel count and the built transformer type, resets the compressor gain
    // to 1, and sets the smoother coefficient to 1/(0.02 × 88200) = 1/1764.
    limiter.updateSampleRateInPlace (88200.0);
    EXPECT_EQ (limiter.getSampleRate(), 88200.0);
    EXPECT_EQ (limiter.getCompressor().getSampleRate(), 88200.0);
    EXPECT_EQ (limiter.getCompressor().getNumChannels(), 2);
    EXPECT_EQ (limiter.getCompressor().getState (0).gain, 1.0);
    EXPECT_EQ (limiter.getTransformer (1).getSampleRate(), 88200.0);
    EXPECT_EQ (limiter.getTransformer (1).getConfig().primaryInductance, TransformerPrimitive::kFat.primaryInductance);
    EXPECT_EQ (limiter.getOutputGain().coeff, 1.0 / (0.02 * 88200.0));

    // Reset clears the transformer states: the stage then matches a freshly built transformer.
    limiter.reset();
    // Reset keeps the rate that was set in place.
    EXPECT_EQ (limiter.getSampleRate(), 88200.0);
    EXPECT_EQ (limiter.getCompressor().getState (1).gain, 1.0);
    // Trim 0 dB with a gain snapped to 1 at prepare means the stage's output is the transformer's
    // alone; tubeDrive 0 makes the reference drive 0.
    ReferenceOutput ref (1, 88200.0, 1.0f);
    block.fill ([] (int n) { return sine (n, 0.4, 50.0); }, [] (int n) { return sine (n, 0.4, 50.0); }, 0);
    const auto input = block.left;
    limiter.processOutput (block.channels(), 2, 512, p);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (block.left[i], static_cast<float> (ref.transformer.process (input[i], 0.0, 10.0))) << i;
}
