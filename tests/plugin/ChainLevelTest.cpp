// Whole-chain properties seen through the processor: the output transformer a listener hears is
// the one the control shows, and the always-on parts of the strip colour even a fully switched-off
// strip.

#include "TestHelpers.h"

#include "dsp/primitives/TransformerPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
bool builtWith (const HalvaneProcessor& p, const halvane::TransformerPrimitive::Config& row)
{
    const auto& built = p.getStrip().limiter.getTransformer (0).getConfig();
    return built.primaryInductance == row.primaryInductance && built.windingResistance == row.windingResistance
           && built.saturationLevel == row.saturationLevel && built.resonanceQ == row.resonanceQ;
}
} // namespace

TEST (OutputTransformer, FullPreparationBuildsTheTypeTheControlShows)
{
    using T = halvane::TransformerPrimitive;

    // A fresh instance shows "Transparent" and runs it from its first preparation.
    HalvaneProcessor fresh;
    prepare (fresh, 48000.0, 256);
    EXPECT_TRUE (builtWith (fresh, T::kTransparent));

    // A restored or automated choice made before preparation is built by the preparation.
    HalvaneProcessor restored;
    setPlain (restored, params::outTransformer, 1.0f);
    prepare (restored, 48000.0, 256);
    EXPECT_TRUE (builtWith (restored, T::kFat));

    // Changed while audio runs: stored, heard only from the next full preparation.
    setPlain (restored, params::outTransformer, 0.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    process (restored, buffer);
    EXPECT_TRUE (builtWith (restored, T::kFat));
    setPlain (restored, params::oversample, 2.0f);   // the message thread re-prepares fully
    restored.handleUpdateNowIfNeeded();
    EXPECT_TRUE (builtWith (restored, T::kPunchy));
}

TEST (ChainLevel, EverythingSwitchedOffStillColoursTheSignal)
{
    HalvaneProcessor processor;
    for (auto index : { params::optLevelerEnabled, params::eqEnabled, params::compEnabled, params::tubeSatEnabled,
                        params::msEnabled, params::limiterEnabled })
        setPlain (processor, index, 0.0f);
    setPlain (processor, params::outputTrim, 0.0f);
    setPlain (processor, params::oversample, 0.0f);
    prepare (processor, 48000.0, 512);

    // Input and output transformers and the DC blocker always run: the output is close to the
    // input but not equal to it.
    double maxDifference = 0.0, maxLevel = 0.0;
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                buffer.setSample (c, n, 0.5f * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 1000.0 * (block * 512 + n) / 48000.0)));
        const auto input = buffer;
        process (processor, buffer);
        if (block < 10)
            continue;   // past the output fade-in
        for (int n = 0; n < 512; ++n)
        {
            maxDifference = std::max (maxDifference, static_cast<double> (std::abs (buffer.getSample (0, n) - input.getSample (0, n))));
            maxLevel = std::max (maxLevel, static_cast<double> (std::abs (buffer.getSample (0, n))));
        }
    }
    EXPECT_GT (maxDifference, 1e-4);
    EXPECT_NEAR (maxLevel, 0.5, 0.05);
}
