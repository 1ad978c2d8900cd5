/*
 * Checks the tube input and tube saturation stages through the whole channel strip. runStrip gives
 * a fresh strip the tube settings under test, with every other stage switched off. It feeds about
 * a second of a stereo 1 kHz sine, with the right channel inverted, and returns the output
 * interleaved. Tests compare two runs either by their largest sample difference or by the ratio of
 * their tail RMS. Each run builds and prepares its own strip with the same transformer type, so
 * two runs differ only in the tube settings.
 */
#include "dsp/ChannelStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using halvane::ChannelStrip;

namespace
{
    constexpr double kFs = 48000.0;
    constexpr int kBlock = 512;
    // 94 blocks of 512 samples give 48128 samples, just over one second at 48 kHz.
    constexpr int kBlocks = 94;   // about one second

    /** Settings of one run: the tube stages as given, every other stage off or neutral. */
    struct Settings
    {
        halvane::TubeInputDSP::Params tubeInput;
        halvane::TubeSatDSP::Params tubeSat;

        Settings()
        {
            // Every run keeps sag depth at zero; the tests vary only drive, trim and saturation on
            // top of this.
            tubeInput.sagDepth = 0.0f;
            tubeSat.tubeSatEnabled = false;
        }
    };

    /** Runs about a second of a stereo 1 kHz sine through a fresh strip; returns both channels interleaved. */
    std::vector<float> runStrip (const Settings& s, float amplitude = 0.05f)
    {
        ChannelStrip strip;
        // The output transformer type is fixed at 2 for every run, so it never differs between
        // compared outputs.
        strip.prepare (kFs, 2, 2);

        halvane::OptLevelerDSP::Params leveler;
        leveler.optLevelerEnabled = false;
        halvane::EqDSP::Params eq;
        eq.eqEnabled = false;
        halvane::CompressorDSP::Params comp;
        comp.compEnabled = false;
        halvane::MsMatrixDSP::Params ms;
        ms.msEnabled = false;
        halvane::LimiterDSP::Params limiter;
        limiter.limiterEnabled = false;
        limiter.outputTrim = 0.0f;
        limiter.tubeDrive = 0.0f;   // keeps the output transformer the same in every run

        std::vector<float> out;
        std::array<std::vector<float>, 2> buffer { std::vector<float> (kBlock), std::vector<float> (kBlock) };
        for (int b = 0; b < kBlocks; ++b)
        {
            for (int n = 0; n < kBlock; ++n)
            {
                // At 48 kHz a 1 kHz sine spans 48 samples per cycle. The phase comes from the
                // absolute sample index, so the wave runs on without a break across block edges.
                const auto x = static_cast<float> (amplitude * std::sin (6.283185307179586 * 1000.0 * (b * kBlock + n) / kFs));
                buffer[0][static_cast<size_t> (n)] = x;
                // The right channel is the exact negative of the left.
                buffer[1][static_cast<size_t> (n)] = -x;
            }
            float* channels[2] = { buffer[0].data(), buffer[1].data() };
            halvane::ChainSettings settings;
            settings.tubeInput = s.tubeInput;
            settings.optLeveler = leveler;
            settings.eq = eq;
            settings.compressor = comp;
            settings.tubeSat = s.tubeSat;
            settings.msMatrix = ms;
            settings.limiter = limiter;
            settings.eqBeforeComp = true;
            strip.runDSP (channels, 2, kBlock, settings);
            for (int n = 0; n < kBlock; ++n)
            {
                // The output is interleaved as left then right, so it holds 2 × 48128 values.
                out.push_back (buffer[0][static_cast<size_t> (n)]);
                out.push_back (buffer[1][static_cast<size_t> (n)]);
            }
        }
        return out;
    }

    double tailRms (const std::vector<float>& v)
    {
        // Only the last quarter is measured, after the stages have settled. For a full run that is
        // 24064 interleaved values, about a quarter second.
        const size_t tail = v.size() / 4;
        double sum = 0.0;
        for (size_t i = v.size() - tail; i < v.size(); ++i)
            sum += static_cast<double> (v[i]) * v[i];
        return std::sqrt (sum / static_cast<double> (tail));
    }

    double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        // Walks the length of a and reads b at the same index.
        double d = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            d = std::max (d, static_cast<double> (std::abs (a[i] - b[i])));
        return d;
    }
}

TEST (ChannelStripTube, TubeDriveShapesTheStrip)
{
    const Settings neutral;
    Settings driven;
    driven.tubeInput.tubeDrive = 0.6f;
    // The 0.5 amplitude gives the drive a level it can audibly shape; a change above 1e-3 counts
    // as acting.
    EXPECT_GT (largestDifference (runStrip (neutral, 0.5f), runStrip (driven, 0.5f)), 1e-3);
}

TEST (ChannelStripTube, InputTrimSetsTheLevelIntoTheRestOfTheStrip)
{
    const Settings unity;
    Settings boosted;
    boosted.tubeInput.inputTrim = 6.0f;
    const double ratio = tailRms (runStrip (boosted)) / tailRms (runStrip (unity));
    // A 6 dB trim should scale the settled level by 10^(6/20) ≈ 1.995, within an absolute 0.01.
    EXPECT_NEAR (ratio, std::pow (10.0, 6.0 / 20.0), 0.01);
}

TEST (ChannelStripTube, SaturationActsOnlyWhenEnabledAndDriven)
{
    // Settings{} leaves saturation disabled, so this is the untouched path.
    const auto reference = runStrip (Settings {}, 0.3f);

    struct Case { bool enabled; float drive; bool acts; };
    // A drive of 0.001 must count as no drive, and enabled with zero drive must match the
    // reference exactly.
    const Case cases[] = {
        { true, 0.0f, false },
        { true, 0.001f, false },
        { false, 0.8f, false },
        { true, 0.8f, true },
    };
    for (const auto& c : cases)
    {
        Settings s;
        s.tubeSat.tubeSatEnabled = c.enabled;
        s.tubeSat.tubeSatDrive = c.drive;
        const auto out = runStrip (s, 0.3f);
        if (c.acts)
        {
            EXPECT_GT (largestDifference (out, reference), 1e-3);
        }
        else
        {
            // An exact match is required, so an idle saturation stage must leave every sample bit
            // for bit as in the reference.
            EXPECT_EQ (out, reference) << "enabled " << c.enabled << ", drive " << c.drive;
        }
    }
}
