// Loudness over time, against ITU-R BS.1770's definitions rather than the code's own sums: the
// momentary (400 ms) and short-term (3 s) windows of 100 ms blocks as tone bursts and level steps
// pass through them, the matched-loudness compare's target block by block (its window, its
// averaging, its -70 LUFS gate) at 44.1, 48 and 96 kHz, and the compare inside the processor
// measuring at the host's rate whatever the oversampling.
//
// A stereo 997 Hz tone of amplitude A (the same on both channels) reads 20 log10 (A) LUFS: -3.01
// LUFS for a full-scale tone in one channel (the recommendation's calibration), +3.01 dB for two.
// A window holds the mean power of its whole blocks, the loudness of that mean.

#include "TestHelpers.h"

#include "dsp/primitives/Loudness.h"
#include "plugin/LoudnessMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kToneHz = 997.0;
const double kRates[] = { 44100.0, 48000.0, 96000.0 };

/** Loudness of a stereo tone of this amplitude (both channels). */
double toneLufs (double amplitude) { return 20.0 * std::log10 (amplitude); }

/** The power a 100 ms block of that tone adds to a window (the inverse of the loudness formula). */
double tonePower (double amplitude) { return amplitude > 0.0 ? std::pow (10.0, (toneLufs (amplitude) + 0.691) / 10.0) : 0.0; }

/** What a window of `windowBlocks` blocks reads after the given per-block amplitudes, by the
    definition: the loudness of the mean power of the whole blocks in it (fewer at first). */
double windowLufs (const std::vector<double>& blockAmplitudes, size_t windowBlocks)
{
    const auto count = std::min (windowBlocks, blockAmplitudes.size());
    double sum = 0.0;
    for (size_t k = blockAmplitudes.size() - count; k < blockAmplitudes.size(); ++k)
        sum += tonePower (blockAmplitudes[k]);
    return sum > 0.0 ? -0.691 + 10.0 * std::log10 (sum / static_cast<double> (count)) : halvane::ShortTermLoudness::kSilenceLufs;
}

/** One 100 ms block of the stereo tone at this amplitude, continuing its phase at sample n. */
void fillBlock (std::vector<float>& left, std::vector<float>& right, double amplitude, double rate, long n)
{
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = static_cast<float> (amplitude * std::sin (kTwoPi * kToneHz * static_cast<double> (n + static_cast<long> (i)) / rate));
}

/** Bursts and steps: a loud burst, a pause, a quieter stretch and a step back up (per block). */
std::vector<double> burstsAndSteps()
{
    std::vector<double> amplitudes;
    for (const auto& [amplitude, blocks] : { std::pair<double, int> { 0.5, 12 }, { 0.0, 8 }, { 0.05, 40 }, { 0.2, 25 }, { 0.0, 35 } })
        amplitudes.insert (amplitudes.end(), static_cast<size_t> (blocks), amplitude);
    return amplitudes;
}
} // namespace

TEST (LoudnessWindows, MomentaryAndShortTermFollowBurstsAndStepsAsTheRecommendationDefinesThem)
{
    const auto amplitudes = burstsAndSteps();
    for (const double rate : kRates)
        for (const auto& [seconds, blocks] : { std::pair<double, size_t> { 0.4, 4 }, { 3.0, 30 } })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, window " + std::to_string (seconds) + " s");
            halvane::ShortTermLoudness meter;
            meter.prepare (rate, seconds);

            // Fed in pieces that do not line up with the blocks.
            const auto blockLength = static_cast<size_t> (std::lround (rate / 10.0));
            std::vector<float> left (blockLength), right (blockLength);
            std::vector<double> fed;
            long n = 0;
            for (const double amplitude : amplitudes)
            {
                fillBlock (left, right, amplitude, rate, n);
                for (size_t start = 0; start < blockLength; start += 333)
                {
                    const auto length = static_cast<int> (std::min<size_t> (333, blockLength - start));
                    const float* channels[] = { left.data() + start, right.data() + start };
                    meter.process (channels, 2, length);
                }
                n += static_cast<long> (blockLength);
                fed.push_back (amplitude);

                EXPECT_EQ (meter.blocksMeasured(), static_cast<int> (std::min (blocks, fed.size())));
                const double expected = windowLufs (fed, blocks);
                if (expected <= halvane::ShortTermLoudness::kSilenceLufs)   // at most the filters' ringing after a burst
                    EXPECT_LT (meter.lufs(), -40.0) << "block " << fed.size();
                else   // the K-weighting's settling after each change stays far below a tenth of a dB
                    EXPECT_NEAR (meter.lufs(), expected, 0.1) << "block " << fed.size();
            }
        }
}

TEST (LoudnessMatchTimeline, TheTargetIsTheShortTermDifferenceBlockByBlockAndHoldsBelowTheGate)
{
    for (const double rate : kRates)
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz");
        const auto blockLength = static_cast<size_t> (std::lround (rate / 10.0));
        // The glide's step per block; its target can be read back from two successive gains.
        const double decay = std::exp (-static_cast<double> (blockLength) / (halvane::LoudnessMatch::kGlideSeconds * rate));

        struct Case
        {
            const char* what;
            std::vector<double> input, output;   // amplitude per block
        };
        std::vector<Case> cases;
        {
            // The processed side steps down by 10 dB and back while the input stays: the target
            // follows the output's window as blocks enter and leave it.
            Case step { "output steps", {}, {} };
            for (int k = 0; k < 80; ++k)
            {
                step.input.push_back (0.1);
                step.output.push_back (k < 20 ? 0.1 : k < 50 ? 0.0316 : 0.1);
            }
            cases.push_back (step);
            // Input bursts: loud, quieter; the output is the input 6 dB down.
            Case bursts { "input bursts", {}, {} };
            for (int k = 0; k < 70; ++k)
            {
                const double a = k < 15 ? 0.3 : k < 40 ? 0.03 : 0.3;
                bursts.input.push_back (a);
                bursts.output.push_back (a * 0.5);
            }
            cases.push_back (bursts);
            // Input just above and just below the gate: above, the target is the difference;
            // below, it holds (at 0 dB from the start).
            for (const double lufs : { -69.0, -71.0 })
            {
                Case gate { lufs > -70.0 ? "input at -69 LUFS" : "input at -71 LUFS", {}, {} };
                const double a = std::pow (10.0, lufs / 20.0);
                gate.input.assign (40, a);
                gate.output.assign (40, a * 0.5);
                cases.push_back (gate);
            }
        }

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            halvane::LoudnessMatch match;
            match.prepare (rate);
            std::vector<float> left (blockLength), right (blockLength);
            float* channels[] = { left.data(), right.data() };
            std::vector<double> inputSoFar, outputSoFar;
            double previousGain = 0.0, expectedTarget = 0.0;
            long n = 0;
            for (size_t k = 0; k < c.input.size(); ++k, n += static_cast<long> (blockLength))
            {
                fillBlock (left, right, c.input[k], rate, n);
                match.measureInput (channels, 2, static_cast<int> (blockLength), true);
                fillBlock (left, right, c.output[k], rate, n);
                match.apply (channels, 2, static_cast<int> (blockLength), true);

                inputSoFar.push_back (c.input[k]);
                outputSoFar.push_back (c.output[k]);
                const double inputLufs = windowLufs (inputSoFar, 30), outputLufs = windowLufs (outputSoFar, 30);
                if (inputLufs >= halvane::LoudnessMatch::kSilenceGateLufs)
                    expectedTarget = std::clamp (inputLufs - outputLufs, -halvane::LoudnessMatch::kRangeDb, halvane::LoudnessMatch::kRangeDb);

                const double gain = match.getGainDb();
                const double target = (gain - previousGain * decay) / (1.0 - decay);
                EXPECT_NEAR (target, expectedTarget, 0.12) << "block " << k;
                previousGain = gain;
            }
        }
    }
}

TEST (LoudnessMatchTimeline, TheProcessorMeasuresAtTheHostsRateAtEveryOversampling)
{
    // The compare's first 100 ms block is whole after exactly a tenth of a second of the host's
    // audio, whatever the strip runs at inside: one sample short of it the gain has not moved, at
    // it the gain starts towards the input's loudness (10 dB up: the output trim is at -10 dB).
    for (const double rate : kRates)
        for (int oversample = 0; oversample < 3; ++oversample)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, oversample " + std::to_string (oversample));
            const auto blockLength = static_cast<int> (std::lround (rate / 10.0));
            HalvaneProcessor processor;
            setPlain (processor, params::oversample, static_cast<float> (oversample));
            setPlain (processor, params::outputTrim, -10.0f);   // the processed side is quieter
            processor.setLoudnessMatch (true);
            processor.setPlayConfigDetails (2, 2, rate, blockLength);
            processor.prepareToPlay (rate, blockLength);

            juce::AudioBuffer<float> buffer (2, blockLength);
            juce::MidiBuffer midi;
            const auto feed = [&] (int samples, long start)
            {
                buffer.setSize (2, samples, false, false, true);
                for (int i = 0; i < samples; ++i)
                {
                    const auto x = static_cast<float> (0.1 * std::sin (kTwoPi * kToneHz * static_cast<double> (start + i) / rate));
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
                processor.processBlock (buffer, midi);
            };
            feed (blockLength - 1, 0);
            EXPECT_EQ (processor.getLoudnessMatchGainDb(), 0.0f) << "one sample short of a block";
            feed (1, blockLength - 1);
            EXPECT_GT (processor.getLoudnessMatchGainDb(), 0.0f) << "the block is whole";
        }
}
