// BS.1770 loudness: the K-weighting's coefficients against the recommendation's table, the
// calibration tone, the sliding window and silence.
#include "dsp/primitives/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using halvane::KWeighting;
using halvane::ShortTermLoudness;

TEST (Loudness, KWeightingAt48kHzHasTheRecommendationsCoefficients)
{
    // ITU-R BS.1770-4, tables 1 and 2.
    const auto shelf = KWeighting::shelfFor (48000.0);
    EXPECT_NEAR (shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR (shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR (shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR (shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR (shelf.a2, 0.73248077421585, 1e-9);

    const auto highPass = KWeighting::highPassFor (48000.0);
    EXPECT_EQ (highPass.b0, 1.0);
    EXPECT_EQ (highPass.b1, -2.0);
    EXPECT_EQ (highPass.b2, 1.0);
    EXPECT_NEAR (highPass.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR (highPass.a2, 0.99007225036621, 1e-9);
}

namespace
{
/** Runs numSeconds of a sine (amplitude, frequency) on the left channel of a stereo pair (the right
    silent, or the same when both), in 512-sample blocks. */
void feedSine (ShortTermLoudness& meter, double rate, double seconds, double amplitude, double frequency, bool both = false)
{
    std::vector<float> left (512), right (512);
    const auto total = static_cast<long> (seconds * rate);
    for (long done = 0; done < total; done += 512)
    {
        for (int n = 0; n < 512; ++n)
        {
            left[static_cast<size_t> (n)] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * frequency * static_cast<double> (done + n) / rate));
            right[static_cast<size_t> (n)] = both ? left[static_cast<size_t> (n)] : 0.0f;
        }
        const float* channels[] = { left.data(), right.data() };
        meter.process (channels, 2, static_cast<int> (std::min<long> (512, total - done)));
    }
}
} // namespace

TEST (Loudness, FullScaleKiloHertzToneInOneChannelReadsMinus3Point01AtEveryRate)
{
    // The recommendation's calibration: a 0 dBFS 1 kHz sine in one channel reads -3.01 LKFS.
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        ShortTermLoudness meter;
        meter.prepare (rate, 3.0);
        feedSine (meter, rate, 3.5, 1.0, 997.0);
        EXPECT_NEAR (meter.lufs(), -3.01, 0.03) << rate << " Hz";
        EXPECT_EQ (meter.blocksMeasured(), 30);
    }
}

TEST (Loudness, TheWindowForgetsWhatLeftItAndSilenceReadsBelowEveryGate)
{
    ShortTermLoudness meter;
    meter.prepare (48000.0, 3.0);
    EXPECT_EQ (meter.lufs(), ShortTermLoudness::kSilenceLufs);

    // Loud, then 20 dB quieter in both channels for a whole window: only the quieter part counts
    // (both channels: +3.01 dB over one).
    feedSine (meter, 48000.0, 3.0, 1.0, 997.0, true);
    feedSine (meter, 48000.0, 3.2, 0.1, 997.0, true);
    EXPECT_NEAR (meter.lufs(), -3.01 + 3.01 - 20.0, 0.05);

    feedSine (meter, 48000.0, 3.2, 0.0, 997.0, true);
    EXPECT_EQ (meter.lufs(), ShortTermLoudness::kSilenceLufs);

    meter.reset();
    EXPECT_EQ (meter.blocksMeasured(), 0);
    EXPECT_EQ (meter.lufs(), ShortTermLoudness::kSilenceLufs);
}
