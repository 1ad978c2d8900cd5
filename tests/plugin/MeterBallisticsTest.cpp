// The published meters and indicators against the time constants they are built from, in mono and
// stereo, with their stage acting and at rest. A programme plays, then stops (or the stage is
// switched off); from then on each value moves by a slope computed here from the design:
//
//   RMS level (a 300 ms one-pole on the square):       10 log10(e) / 0.3 s      = 14.48 dB/s down
//   peak level (400 ms release):                       20 log10(e) / 0.4 s      = 21.71 dB/s down
//   VCA or limiter gain reduction (mean-square detector releasing with time constant tr, gain law
//   -(1 - 1/ratio) dB per dB over the threshold):      (1 - 1/ratio) 10 log10(e) / tr  up
//   Vari-Mu gain reduction (peak envelope releasing with tr, 6 dB knee, exp(-3 k / 20)):
//                                                      (3 / ln 10) 20 log10(e) / tr    up
//   tube compression at rest (x 0.995 per channel and processing sample):
//                                                      channels x factor x fs x 20 log10(0.995)
//
// and a stage switched off holds its meter where it was. Onsets: the input peak rises as
// 1 - e^(-t / 1 ms) and the input RMS as 1 - e^(-t / 0.3 s) of a constant input. The level meters
// run at the host rate whatever the oversampling; the input meters read the input after the trim.
// In mono the gain-reduction meters' right values are never written and the level meters' right
// values mirror the left; in stereo each channel has its own.

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 48;              // 1 ms: the values are read after every block
constexpr double kProgrammeSeconds = 0.5;
constexpr double kLog10e = 0.4342944819032518;

struct Setting
{
    params::Index index;
    float value;
};

enum class Reading { inputRms, inputPeak, outputRms, outputPeak, compressor, limiter, tubeCompression };

struct Case
{
    const char* name;
    std::vector<Setting> settings;
    bool constantInput;                  // 0.5 (left) and 0.25 (right); otherwise a 1 kHz sine of those peaks
    std::vector<Setting> atStop;         // applied when the programme stops (it stops unless a stage is switched off)
    bool prepareAtStop;                  // the host prepares again a block later (the tube's drive snaps to 0)
    Reading reading;
    std::function<double (int channels)> dbPerSecond;   // after the stop
    double fromSeconds, toSeconds;                        // after the stop
    double linearBelowDb;                // the gain law is linear while the reduction stays below this
    std::function<double (double seconds)> onsetDb;       // while the programme plays (empty: not checked)
};

float read (const HalvaneProcessor& p, Reading reading, int channel)
{
    switch (reading)
    {
        case Reading::inputRms: return p.inputRmsDb.get (channel);
        case Reading::inputPeak: return p.inputPeakDb.get (channel);
        case Reading::outputRms: return p.outputRmsDb.get (channel);
        case Reading::outputPeak: return p.outputPeakDb.get (channel);
        case Reading::compressor: return p.compGainReductionDb.get (channel);
        case Reading::limiter: return p.limiterGainReductionDb.get (channel);
        case Reading::tubeCompression: return 20.0f * std::log10 (p.getTubeCompression());
    }
    return 0.0f;
}

/** The VCA detector's release time constant for a release setting: 50 ms + 1150 ms x setting^2. */
double vcaReleaseSeconds (double setting) { return 0.05 + 1.15 * setting * setting; }

std::vector<Case> cases()
{
    using P = params::Index;
    const auto constant = [] (double dbPerSecond) { return [dbPerSecond] (int) { return dbPerSecond; }; };
    const double rmsFall = -10.0 * kLog10e / 0.3, peakFall = -20.0 * kLog10e / 0.4;
    const double trim = std::pow (10.0, 6.0 / 20.0);   // the input meters read the input times the trim
    return {
        { "input RMS", { { P::inputTrim, 6.0f } }, true, {}, false, Reading::inputRms, constant (rmsFall), 0.1, 0.5, 0.0,
          [trim] (double t) { return 10.0 * std::log10 (0.25 * trim * trim * (1.0 - std::exp (-t / 0.3))); } },
        { "input peak", { { P::inputTrim, 6.0f } }, true, {}, false, Reading::inputPeak, constant (peakFall), 0.1, 0.5, 0.0,
          [trim] (double t) { return t > 0.01 ? 20.0 * std::log10 (0.5 * trim) : 20.0 * std::log10 (0.5 * trim * (1.0 - std::exp (-t / 0.001))); } },
        { "output RMS at x4", { { P::oversample, 2.0f } }, false, {}, false, Reading::outputRms, constant (rmsFall), 0.1, 0.5, 0.0, {} },
        { "output peak at x4", { { P::oversample, 2.0f } }, false, {}, false, Reading::outputPeak, constant (peakFall), 0.1, 0.5, 0.0, {} },
        { "limiter releasing", { { P::limiterCeiling, 0.2f }, { P::limiterRelease, 0.5f }, { P::inputTrim, 12.0f } }, false, {}, false,
          Reading::limiter, constant ((1.0 - 1.0 / 50.0) * 10.0 * kLog10e / vcaReleaseSeconds (0.5)), 0.05, 0.3, 0.0, {} },
        { "limiter switched off", { { P::limiterCeiling, 0.2f }, { P::inputTrim, 12.0f } }, false, { { P::limiterEnabled, 0.0f } }, false,
          Reading::limiter, constant (0.0), 0.05, 0.3, 0.0, {} },
        { "VCA releasing", { { P::compType, 1.0f }, { P::compThreshold, 0.0f }, { P::compRatio, 1.0f }, { P::compRelease, 0.5f }, { P::inputTrim, 12.0f } },
          false, {}, false, Reading::compressor, constant ((1.0 - 1.0 / 50.0) * 10.0 * kLog10e / vcaReleaseSeconds (0.5)), 0.05, 0.3,
          -3.0 * (1.0 - 1.0 / 50.0), {} },
        { "Vari-Mu releasing (Fast)", { { P::compInput, 0.3f }, { P::compThreshold, 0.2f }, { P::compTimeConst, 0.0f } }, false, {}, false,
          Reading::compressor, constant (3.0 / std::log (10.0) * 20.0 * kLog10e / 0.3), 0.05, 0.3, -3.0 * 3.0 / std::log (10.0), {} },
        { "compressor switched off", { { P::compInput, 0.3f }, { P::compThreshold, 0.2f } }, false, { { P::compEnabled, 0.0f } }, false,
          Reading::compressor, constant (0.0), 0.05, 0.3, 0.0, {} },
        { "tube at rest", { { P::tubeDrive, 1.0f }, { P::inputTrim, 0.0f } }, false, { { P::tubeDrive, 0.0f } }, true, Reading::tubeCompression,
          [] (int channels) { return channels * 2 * kRate * 20.0 * std::log10 (0.995); }, 0.001, 0.003, 0.0, {} },
    };
}
} // namespace

TEST (MeterBallistics, PublishedValuesFollowTheirTimeConstants)
{
    for (const auto& c : cases())
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (std::string (c.name) + (channels == 1 ? ", mono" : ", stereo"));
            HalvaneProcessor processor;
            for (const auto& s : c.settings)
                setPlain (processor, s.index, s.value);
            prepare (processor, kRate, kBlock, channels);

            // The programme, with the onset checked where the law is exact.
            const int programmeBlocks = static_cast<int> (kProgrammeSeconds * kRate) / kBlock;
            juce::AudioBuffer<float> buffer (channels, kBlock);
            const auto fill = [&] (int block, bool playing) {
                for (int ch = 0; ch < channels; ++ch)
                    for (int n = 0; n < kBlock; ++n)
                    {
                        const float peak = ! playing ? 0.0f : ch == 0 ? 0.5f : 0.25f;
                        const double t = (block * kBlock + n) / kRate;
                        buffer.setSample (ch, n, c.constantInput ? peak : peak * static_cast<float> (std::sin (6.283185307179586 * 1000.0 * t)));
                    }
            };
            for (int block = 0; block < programmeBlocks; ++block)
            {
                fill (block, true);
                process (processor, buffer);
                const double t = (block + 1) * kBlock / kRate;
                if (c.onsetDb && (block == 0 || block == 2 || block == 299))
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const double right = channels == 2 && ch == 1 ? 20.0 * std::log10 (0.5) : 0.0;   // a quarter of 0.5 against 0.5: -6.02 dB
                        EXPECT_NEAR (read (processor, c.reading, ch), c.onsetDb (t) + right, 0.01) << "channel " << ch << " at " << t << " s";
                    }
            }

            // The stop: silence, or the stage switched off while the programme goes on.
            for (const auto& s : c.atStop)
                setPlain (processor, s.index, s.value);
            if (c.prepareAtStop)
            {
                // A block takes the new setting in as the glides' targets, the preparation snaps to them.
                fill (programmeBlocks, true);
                process (processor, buffer);
                processor.prepareToPlay (kRate, kBlock);
            }

            std::vector<std::vector<float>> values (2);
            const int stopBlocks = static_cast<int> (std::lround (c.toSeconds * kRate / kBlock));
            const int fromBlock = static_cast<int> (std::lround (c.fromSeconds * kRate / kBlock));
            for (int block = 1; block <= stopBlocks; ++block)
            {
                fill (programmeBlocks + block, ! c.atStop.empty());
                process (processor, buffer);
                for (int ch = 0; ch < 2; ++ch)
                    values[static_cast<size_t> (ch)].push_back (read (processor, c.reading, ch));
                if (c.reading == Reading::limiter && block >= fromBlock)
                {
                    const float reduction = processor.limiterGainReductionDb.get (0);
                    if (! c.atStop.empty())
                    {
                        EXPECT_FALSE (processor.isLimiterActive()) << "lamp of a limiter switched off";
                    }
                    else if (std::abs (reduction + 0.1f) > 0.01f)
                    {
                        EXPECT_EQ (processor.isLimiterActive(), reduction < -0.1f) << "lamp at " << reduction << " dB";
                    }
                }
            }

            const double expected = c.dbPerSecond (channels);
            const bool gainReduction = c.reading == Reading::compressor || c.reading == Reading::limiter;
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto& v = values[static_cast<size_t> (ch)];
                const double from = v[static_cast<size_t> (fromBlock - 1)], to = v.back();
                const double slope = (to - from) / (c.toSeconds - c.fromSeconds);
                if (expected == 0.0)
                {
                    EXPECT_EQ (to, from) << "channel " << ch << ": held";
                    EXPECT_LT (to, -1.0) << "channel " << ch << ": a reduction to hold";
                    continue;
                }
                EXPECT_NEAR (slope, expected, 0.005 * std::abs (expected)) << "channel " << ch << " from " << from << " to " << to << " dB";
                if (gainReduction)
                {
                    EXPECT_LT (to, c.linearBelowDb - 0.5) << "channel " << ch << ": still on the straight part of the gain law";
                }
            }

            if (channels == 1)
            {
                // Mono: the gain-reduction meters' right values are never written; the level meters mirror the left.
                if (gainReduction)
                {
                    EXPECT_EQ (values[1].back(), 0.0f);
                }
                else
                {
                    EXPECT_EQ (values[1].back(), values[0].back());
                }
            }
        }
}
