// The order switch: with eqCompOrder on the chain computes compressor(equaliser(x)), off it computes
// equaliser(compressor(x)), per channel and sample. Checked bit for bit against the same stages
// composed by hand in each order.

#include "dsp/ChannelStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace halvane;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kSamples = 2048;

using Records = ChainSettings;

Records activeEqAndCompressor()
{
    Records r;
    r.optLeveler.optLevelerEnabled = false;
    r.eq.eqLowGain = 9.0f;
    r.eq.eqHmGain = -6.0f;
    r.compressor.compType = 1;
    r.compressor.compThreshold = 0.45f;
    r.compressor.compRatio = 0.8f;
    r.compressor.compAttack = 0.05f;
    r.tubeSat.tubeSatEnabled = false;
    r.msMatrix.msEnabled = false;
    r.limiter.limiterEnabled = false;
    return r;
}

float input (int channel, int n)
{
    return static_cast<float> (0.6 * std::sin (0.02 * n + channel) + 0.3 * std::sin (0.0031 * n));
}

/** The chain's per-sample path and output stage, composed by hand with an explicit order. */
std::vector<float> byHand (const Records& r, bool compressorAfterEq)
{
    auto s = std::make_unique<ChannelStrip>();   // a strip used only as a bag of fresh stages
    s->prepare (kRate, 2, r.limiter.outTransformer);
    s->tubeInput.setTargets (r.tubeInput);
    s->tubeSat.setTargets (r.tubeSat);
    s->limiter.setOutputTargets (r.limiter);
    s->eq.updateBands (r.eq);

    std::vector<float> left (kSamples), right (kSamples);
    for (int n = 0; n < kSamples; ++n)
    {
        s->tubeInput.advanceSamplePeriod();
        for (int j = 0; j < 2; ++j)
        {
            float x = s->tubeInput.processChannel (j, input (j, n), r.tubeInput);
            if (compressorAfterEq)
            {
                x = s->eq.process (j, x, r.eq);
                x = s->compressor.process (j, x, r.compressor);
            }
            else
            {
                x = s->compressor.process (j, x, r.compressor);
                x = s->eq.process (j, x, r.eq);
            }
            x = s->tubeSat.process (j, x, r.tubeSat);
            (j == 0 ? left : right)[static_cast<size_t> (n)] = s->dcBlocker.process (j, x);
        }
    }
    float* channels[] = { left.data(), right.data() };
    s->limiter.processOutput (channels, 2, kSamples, r.limiter);

    left.insert (left.end(), right.begin(), right.end());
    return left;
}

std::vector<float> throughStrip (const Records& r, bool eqBeforeComp)
{
    auto s = std::make_unique<ChannelStrip>();
    s->prepare (kRate, 2, r.limiter.outTransformer);
    std::vector<float> left (kSamples), right (kSamples);
    for (int n = 0; n < kSamples; ++n)
    {
        left[static_cast<size_t> (n)] = input (0, n);
        right[static_cast<size_t> (n)] = input (1, n);
    }
    float* channels[] = { left.data(), right.data() };
    ChainSettings settings = r;
    settings.eqBeforeComp = eqBeforeComp;
    s->runDSP (channels, 2, kSamples, settings);
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST (ChannelStripOrder, FlagChoosesWhichOfEqualiserAndCompressorComesFirst)
{
    const auto records = activeEqAndCompressor();
    const auto eqFirst = throughStrip (records, true);
    const auto compFirst = throughStrip (records, false);

    EXPECT_EQ (eqFirst, byHand (records, true));
    EXPECT_EQ (compFirst, byHand (records, false));
    EXPECT_NE (eqFirst, compFirst);   // with both stages acting, the order is audible
}

TEST (ChannelStripOrder, OrderIsIrrelevantWhenEitherStageIsOff)
{
    auto records = activeEqAndCompressor();
    records.compressor.compEnabled = false;
    EXPECT_EQ (throughStrip (records, true), throughStrip (records, false));

    records = activeEqAndCompressor();
    records.eq.eqEnabled = false;
    EXPECT_EQ (throughStrip (records, true), throughStrip (records, false));
}

// The order table that runDSP walks and the manual's picture shows: every stage exactly once in
// both orders, and the two orders differ only in where the equaliser and the compressor stand.
TEST (ChannelStripOrder, OrderTableHoldsEveryStageOnceAndSwapsOnlyEqualiserAndCompressor)
{
    const auto eqFirst = chain::stageOrder (true);
    const auto compFirst = chain::stageOrder (false);
    for (const auto& order : { eqFirst, compFirst })
        for (std::size_t s = 0; s < chain::kNumStages; ++s)
            EXPECT_EQ (std::count (order.begin(), order.end(), static_cast<chain::Stage> (s)), 1) << "stage " << s;

    const auto position = [] (const chain::StageOrder& order, chain::Stage stage)
    { return std::find (order.begin(), order.end(), stage) - order.begin(); };
    EXPECT_EQ (position (eqFirst, chain::Stage::equaliser) + 1, position (eqFirst, chain::Stage::compressor));
    EXPECT_EQ (position (compFirst, chain::Stage::compressor) + 1, position (compFirst, chain::Stage::equaliser));
    for (std::size_t i = 0; i < chain::kNumStages; ++i)
    {
        if (eqFirst[i] != chain::Stage::equaliser && eqFirst[i] != chain::Stage::compressor)
        {
            EXPECT_EQ (eqFirst[i], compFirst[i]) << "position " << i;
        }
    }
    EXPECT_EQ (eqFirst, chain::kEqFirstOrder);
}
