// Integrated loudness against the EBU's published test signals (EBU Tech 3341: a 1 kHz sine at a
// level in both channels reads that level in LUFS, and the gates leave only the loud part of a
// programme), mono, a programme shorter than one gating block, and silence.

#include "tools/IntegratedLoudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using halvane::tools::IntegratedLoudness;

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

/** Runs segments of a 1 kHz sine (level in dBFS peak, seconds; -inf for silence) through a meter
    in 4096-sample blocks. */
double measure (const std::vector<std::pair<double, double>>& segments, int channels)
{
    IntegratedLoudness meter;
    meter.prepare (kRate);
    std::vector<float> left, right;
    long position = 0;
    for (const auto& [levelDb, seconds] : segments)
        for (long n = 0; n < static_cast<long> (seconds * kRate); ++n, ++position)
        {
            const double amplitude = std::isfinite (levelDb) ? std::pow (10.0, levelDb / 20.0) : 0.0;
            const auto x = static_cast<float> (amplitude * std::sin (2.0 * kPi * 1000.0 * static_cast<double> (position) / kRate));
            left.push_back (x);
            right.push_back (x);
        }

    for (size_t start = 0; start < left.size(); start += 4096)
    {
        const float* pointers[] = { left.data() + start, right.data() + start };
        meter.process (pointers, channels, static_cast<int> (std::min<size_t> (4096, left.size() - start)));
    }
    return meter.lufs();
}
} // namespace

TEST (IntegratedLoudness, ReadsTheEbuTestSignals)
{
    const double silence = -INFINITY;
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> segments;
        int channels;
        double expected;
    };
    const Case cases[] = {
        // EBU Tech 3341 cases 1 and 2: a stereo sine at -23 and -33 dBFS.
        { "-23 dBFS stereo", { { -23.0, 20.0 } }, 2, -23.0 },
        { "-33 dBFS stereo", { { -33.0, 20.0 } }, 2, -33.0 },
        // Case 3: the relative gate drops the -36 dB parts.
        { "-36, -23, -36", { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, 2, -23.0 },
        // Case 4: the absolute gate drops the -72 dB parts, the relative one the -36 dB parts.
        { "-72, -36, -23, -36, -72", { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }, 2, -23.0 },
        // Silence around the programme is not counted either; the three blocks at each edge hold
        // 3/4, 1/2 and 1/4 of the tone and pass the gates: 100 blocks' power in 103 blocks.
        { "silence around", { { silence, 5.0 }, { -20.0, 10.0 }, { silence, 5.0 } }, 2, -20.0 + 10.0 * std::log10 (100.0 / 103.0) },
        // One channel carries half the power of two.
        { "mono", { { -20.0, 10.0 } }, 1, -20.0 - 10.0 * std::log10 (2.0) },
        // Shorter than one 400 ms gating block: measured over what there is.
        { "250 ms", { { -20.0, 0.25 } }, 2, -20.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (measure (c.segments, c.channels), c.expected, 0.1);   // EBU Tech 3341's tolerance
    }
}

TEST (IntegratedLoudness, SilenceAndNothingReadAsSilence)
{
    EXPECT_EQ (measure ({ { -INFINITY, 3.0 } }, 2), IntegratedLoudness::kSilenceLufs);
    EXPECT_EQ (measure ({}, 2), IntegratedLoudness::kSilenceLufs);
    // Below the absolute gate throughout.
    EXPECT_EQ (measure ({ { -80.0, 3.0 } }, 2), IntegratedLoudness::kSilenceLufs);
}
