// The dynamics stages inside the chain: the compressor's enable switch, and the limiter and output
// stage as block passes after the per-sample loop.

#include "dsp/ChannelStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using halvane::ChannelStrip;
using halvane::CompressorDSP;
using halvane::LimiterDSP;
using halvane::TransformerPrimitive;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 480;

    using Settings = halvane::ChainSettings;

    Settings quietSettings()
    {
        Settings s;
        s.eqBeforeComp = false;
        s.compressor.compEnabled = false;
        s.limiter.limiterEnabled = false;
        s.limiter.outputTrim = 0.0f;
        s.limiter.outTransformer = 0;
        return s;
    }

    /** A strip prepared in stereo at 48 kHz; heap-held, it is large. */
    std::unique_ptr<ChannelStrip> preparedStrip (int outTransformer = 0)
    {
        auto strip = std::make_unique<ChannelStrip>();
        strip->prepare (kRate, 2, outTransformer);
        return strip;
    }

    float inputSample (int channel, int n)
    {
        return static_cast<float> ((channel == 0 ? 0.7 : 0.5) * std::sin (0.013 * n + channel)
                                   + 0.2 * std::sin (0.0021 * n));
    }

    /** Runs blocks of the test input through the strip and returns both output channels. */
    std::vector<float> run (ChannelStrip& strip, const Settings& s, int blocks, int offset = 0)
    {
        std::vector<float> out;
        std::vector<float> left (kBlock), right (kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                left[static_cast<size_t> (i)] = inputSample (0, (offset + b) * kBlock + i);
                right[static_cast<size_t> (i)] = inputSample (1, (offset + b) * kBlock + i);
            }
            float* channels[2] { left.data(), right.data() };
            strip.runDSP (channels, 2, kBlock, s);
            out.insert (out.end(), left.begin(), left.end());
            out.insert (out.end(), right.begin(), right.end());
        }
        return out;
    }
} // namespace

TEST (ChannelStripDynamics, CompressorHonoursItsEnableSwitch)
{
    // Switched off, the compressor's other settings make no difference and its state stays at rest.
    auto off = quietSettings();
    auto offOtherSettings = off;
    offOtherSettings.compressor.compType = 1;
    offOtherSettings.compressor.compThreshold = 0.0f;
    offOtherSettings.compressor.compScHpf = true;
    auto on = offOtherSettings;
    on.compressor.compEnabled = true;

    auto a = preparedStrip();
    auto b = preparedStrip();
    auto c = preparedStrip();
    const auto outA = run (*a, off, 50);
    EXPECT_EQ (outA, run (*b, offOtherSettings, 50));
    EXPECT_EQ (a->compressor.getVca().getState (0).gain, 1.0);
    EXPECT_EQ (a->compressor.getVariMu().getState (0).envelope, 0.0);

    EXPECT_NE (outA, run (*c, on, 50));
    EXPECT_EQ (c->compressor.getLastType(), 1);
    EXPECT_LT (c->compressor.getMeterGain (0), 0.9);
}

TEST (ChannelStripDynamics, OutputTrimIsTheLastOperation)
{
    // With the smoothers snapped, the strip's output at +6 dB is the 0 dB output times the trim
    // gain, sample for sample: nothing follows the trim.
    auto unity = quietSettings();
    unity.limiter.limiterEnabled = true;
    unity.limiter.limiterCeiling = 0.5f;
    auto louder = unity;
    louder.limiter.outputTrim = 6.0f;

    auto a = preparedStrip();
    auto b = preparedStrip();
    run (*a, unity, 1);    // stores the trim targets ...
    run (*b, louder, 1);
    a->prepare (kRate, 2, 0);   // ... which a full preparation snaps to
    b->prepare (kRate, 2, 0);

    const auto outA = run (*a, unity, 20, 1);
    const auto outB = run (*b, louder, 20, 1);
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    for (size_t i = 0; i < outA.size(); ++i)
        ASSERT_EQ (outB[i], outA[i] * gain) << i;
}

TEST (ChannelStripDynamics, LimiterActsOnTheOutputOfTheSampleLoop)
{
    // Whatever gain the per-sample stages add, the limiter clamps their output: the strip's output
    // stays at the ceiling times the trim, give or take the output transformer's response to the
    // clamped edges (low-frequency droop and ringing: up to about 36 % on a hard square wave).
    auto s = quietSettings();
    s.tubeInput.inputTrim = 12.0f;
    s.compressor.compEnabled = true;
    s.compressor.compOutput = 1.0f;   // +12 dB make-up
    s.limiter.limiterEnabled = true;
    s.limiter.limiterCeiling = 0.0f;  // clamp at 0.1
    s.limiter.outputTrim = -6.0f;

    auto strip = preparedStrip();
    run (*strip, s, 1);
    strip->prepare (kRate, 2, 0);
    const auto out = run (*strip, s, 50, 1);
    float peak = 0.0f;
    for (float y : out)
        peak = std::max (peak, std::abs (y));
    const float trim = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_LE (peak, 0.1f * trim * 1.5f);
    EXPECT_GT (peak, 0.1f * trim * 0.8f);
    EXPECT_LT (strip->limiter.getMeterGain (0), 0.5);

    strip->limiter.updateLimiterActive (s.limiter);
    EXPECT_TRUE (strip->limiter.isLimiterActive());
}

TEST (ChannelStripDynamics, OutputTransformerFollowsTheTypeGivenToTheFullPrepare)
{
    auto fat = quietSettings();
    fat.limiter.outTransformer = 1;
    const auto punchy = quietSettings();

    auto chosen = preparedStrip (0);
    auto kept = preparedStrip (0);
    EXPECT_EQ (run (*chosen, fat, 20), run (*kept, punchy, 20));   // chosen while running: not yet
    EXPECT_EQ (chosen->limiter.getTransformer (0).getConfig().primaryInductance,
               TransformerPrimitive::kPunchy.primaryInductance);

    chosen->prepare (kRate, 2, fat.limiter.outTransformer);
    kept->prepare (kRate, 2, punchy.limiter.outTransformer);
    EXPECT_EQ (chosen->limiter.getTransformer (0).getConfig().primaryInductance,
               TransformerPrimitive::kFat.primaryInductance);
    EXPECT_NE (run (*chosen, fat, 20, 20), run (*kept, punchy, 20, 20));
}
