/*
 * Tests the oversampler through one driver, roundTrip, which copies host-rate blocks into a
 * scratch buffer and calls processUp. A hook may then write into the top-rate buffer, after which
 * processDown runs and the result is copied out. Each instance must be prepared before use;
 * prepared() wraps that call, and an unprepared instance is tested to pass audio through
 * untouched. kFactors pairs each factor with the latency the impulse test expects. The other tests
 * reuse those latencies to skip the filters' start-up before they measure DC, a sine's level,
 * stopband attenuation or block-size invariance.
 */
#include "tavrin/MultistageOversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>

using Buffer = tavrin::compat::AudioBuffer<float>;
using Oversampler = tavrin::MultistageOversampler<float>;
using Signal = std::vector<float>;

namespace
{
    constexpr double kPi = 3.14159265358979323846;

    /** Called between the up and down passes with the top-rate buffer and its sample count. */
    using HighRateHook = std::function<void (Buffer&, int)>;

    /** Sends every channel of `input` up and down in consecutive blocks whose sizes cycle through
        blockSizes; returns the host-rate output per channel. */
    std::vector<Signal> roundTrip (Oversampler& os, const std::vector<Signal>& input,
                                   const std::vector<int>& blockSizes, const HighRateHook& hook = {})
    {
        // Every channel of input must have the length of the first, and output takes that length
        // for all channels.
        const int numChannels = static_cast<int> (input.size());
        const int length = static_cast<int> (input.front().size());
        std::vector<Signal> output (input.size(), Signal (input.front().size()));
        // One scratch buffer sized to the oversampler's maximum block is reused for every block,
        // so no entry in blockSizes may exceed getMaxBlockSize(); samples past n left from a
        // longer earlier block stay in it but are not processed.
        Buffer io (numChannels, os.getMaxBlockSize());

        size_t block = 0;
        // The increment reads blockSizes at the current index before advancing it, so each step
        // advances by the size the body just used: sizes {1, 7} give starts 0, 1, 8, 9, 16.
        for (int start = 0; start < length; start += blockSizes[block++ % blockSizes.size()])
        {
            // The last block is cut to what remains: 3000 samples in blocks of 64 end with a block
            // of 3000 - 46 * 64 = 56.
            const int n = std::min (blockSizes[block % blockSizes.size()], length - start);
            for (int c = 0; c < numChannels; ++c)
                std::copy_n (input[static_cast<size_t> (c)].begin() + start, n, io.getWritePointer (c));
            os.processUp (io, n);
            // The hook sees the top-rate buffer between the two passes, with n times the factor
            // valid samples, e.g. 256 for a 64-sample block at 4x.
            if (hook)
                hook (os.getOversampledBuffer(), n * os.getFactor());
            // processDown writes n host-rate samples back into io, over the input copied in above.
            os.processDown (io, n);
            for (int c = 0; c < numChannels; ++c)
                std::copy_n (io.getReadPointer (c), n, output[static_cast<size_t> (c)].begin() + start);
        }
        return output;
    }

    Signal roundTripMono (Oversampler& os, const Signal& input, int blockSize)
    {
        return roundTrip (os, { input }, { blockSize }).front();
    }

    // Arguments follow prepare's order of block size, channels, factor; the caller gets its own
    // prepared instance by value.
    Oversampler prepared (int factor, int maxBlockSize = 64, int numChannels = 1)
    {
        Oversampler os;
        os.prepare (maxBlockSize, numChannels, factor);
        return os;
    }

    /** Deterministic broadband test signal in [-1, 1). */
    Signal noise (int length, unsigned seed)
    {
        Signal s (static_cast<size_t> (length));
        for (auto& x : s)
        {
            // Each sample advances the seed by one linear congruential step; unsigned wrap-around
            // is defined, so equal seeds always give equal signals.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of the seed, divided by 2^23, lie in [0, 2), and subtracting 1 gives
            // [-1, 1).
            x = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
        }
        return s;
    }

    /** Amplitude of the component at `cycles` cycles per sample over a window of whole periods. */
    double amplitudeAt (const Signal& s, size_t start, size_t length, double cycles)
    {
        // Correlates the window with a cosine and a sine at the given frequency, so the phase of
        // the component does not matter.
        double re = 0.0, im = 0.0;
        for (size_t n = 0; n < length; ++n)
        {
            re += s[start + n] * std::cos (2.0 * kPi * cycles * static_cast<double> (n));
            im += s[start + n] * std::sin (2.0 * kPi * cycles * static_cast<double> (n));
        }
        // Scaling the magnitude by 2 / length gives the sine's peak amplitude when the window
        // holds whole periods: a sine of amplitude 0.5 measures 0.5.
        return 2.0 * std::hypot (re, im) / static_cast<double> (length);
    }

    struct FactorCase { int factor; int latency; };
    // Expected latency in host-rate samples for each factor, where the impulse test finds the
    // response's peak.
    constexpr FactorCase kFactors[] = { { 2, 123 }, { 4, 184 } };
}

TEST (MultistageOversampler, PrepareBuildsOneStagePerOctave)
{
    struct Case { int factor; int stages; };
    for (const Case c : { Case { 2, 1 }, Case { 4, 2 } })
    {
        const auto os = prepared (c.factor, 100, 2);
        ASSERT_EQ (os.getNumStages(), c.stages) << "factor " << c.factor;
        EXPECT_EQ (os.getFactor(), c.factor);
        EXPECT_EQ (os.getMaxBlockSize(), 100);
        for (int i = 0; i < c.stages; ++i)
        {
            EXPECT_EQ (os.getIntermediateBuffer (i).getNumChannels(), 2);
            // Stage i's buffer holds a block at 2^(i+1) times the host rate: with 100 samples, 200
            // for stage 0 and 400 for stage 1.
            EXPECT_EQ (os.getIntermediateBuffer (i).getNumSamples(), 100 << (i + 1)) << "stage " << i;
        }
    }
}

TEST (MultistageOversampler, UnpreparedInstanceHasNoStagesAndLeavesBuffersAlone)
{
    Oversampler os;
    EXPECT_EQ (os.getNumStages(), 0);
    EXPECT_EQ (os.getLatency(), 0);
    // With no stages the factor reads 1 and the top-rate buffer is empty.
    EXPECT_EQ (os.getFactor(), 1);
    EXPECT_EQ (os.getOversampledBuffer().getNumChannels(), 0);
    EXPECT_EQ (os.getOversampledBuffer().getNumSamples(), 0);

    Buffer io (1, 8);
    std::fill_n (io.getWritePointer (0), 8, 0.5f);
    // Unprepared processing leaves the samples as they were, so the last one still reads 0.5.
    os.processUp (io, 8);
    os.processDown (io, 8);
    EXPECT_EQ (io.getReadPointer (0)[7], 0.5f);
}

TEST (MultistageOversampler, ImpulseReturnsAtTheReportedLatencyWithUnitGain)
{
    for (const auto& c : kFactors)
    {
        auto os = prepared (c.factor, 64, 2);
        EXPECT_EQ (os.getLatency(), c.latency) << "factor " << c.factor;

        Signal impulse (512, 0.0f);
        impulse[0] = 1.0f;
        // Channel 1 is all zeros, so any leak of the impulse into it shows in the check at the
        // end.
        const auto out = roundTrip (os, { impulse, Signal (512, 0.0f) }, { 64 });
        const Signal& y = out[0];

        // The index of the largest output sample is the measured latency, and the sum of all 512
        // samples is the DC gain, which must be 1.
        const auto peak = std::max_element (y.begin(), y.end()) - y.begin();
        EXPECT_EQ (peak, c.latency) << "factor " << c.factor;
        EXPECT_NEAR (std::accumulate (y.begin(), y.end(), 0.0), 1.0, 1e-5);

        // Linear phase around a whole sample: the response mirrors around the peak.
        const auto at = [&] (int n) { return y[static_cast<size_t> (n)]; };
        // Offsets run up to the latency, so the comparison covers samples 0 to 2 * latency, e.g. 0
        // to 246 at 2x.
        for (int k = 1; k <= c.latency; ++k)
            EXPECT_NEAR (at (c.latency - k), at (c.latency + k), 1e-6f) << "factor " << c.factor << ", offset " << k;

        EXPECT_TRUE (std::all_of (out[1].begin(), out[1].end(), [] (float x) { return x == 0.0f; }))
            << "channels stay separate";
    }
}

TEST (MultistageOversampler, DcPassesAtUnityGain)
{
    for (const auto& c : kFactors)
    {
        auto os = prepared (c.factor);
        const auto out = roundTripMono (os, Signal (1024, 1.0f), 64);
        // The response spans 2 * latency + 1 samples around its peak, so from this index on each
        // output sample sees only the constant input and must equal 1.
        for (size_t n = 2 * static_cast<size_t> (c.latency) + 1; n < out.size(); ++n)
            ASSERT_NEAR (out[n], 1.0f, 2e-6f) << "factor " << c.factor << ", sample " << n;
    }
}

TEST (MultistageOversampler, EighteenKilohertzAtFortyFourOneKeepsItsLevel)
{
    // One second of 18 kHz at 44.1 kHz is a whole number of periods; measured after the filters fill.
    const double cycles = 18000.0 / 44100.0;
    // The 1024 extra samples let the filters settle before the 44100-sample window starting at
    // index 1024; 18000 / 44100 cycles per sample over 44100 samples is exactly 18000 periods.
    Signal sine (44100 + 1024);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = static_cast<float> (0.5 * std::sin (2.0 * kPi * cycles * static_cast<double> (n)));

    for (const auto& c : kFactors)
    {
        auto os = prepared (c.factor, 512);
        const auto out = roundTripMono (os, sine, 512);
        // Level change in dB of the measured amplitude against the input's 0.5.
        const double gainDb = 20.0 * std::log10 (amplitudeAt (out, 1024, 44100, cycles) / 0.5);
        EXPECT_NEAR (gainDb, 0.0, 0.05) << "factor " << c.factor;   // measured -0.0001 dB
    }
}

TEST (MultistageOversampler, ContentAboveTheHostBandIsRemovedBeforeDecimation)
{
    // A full-scale sine written into the top-rate buffer, where the chain's distortion would appear.
    // Frequencies as fractions of the bottom stage's high rate (twice the host rate). The filter's
    // one sidelobe just above 0.26 peaks at 0.2605, 99.9 dB down (99.8 dB at 4x, where the top
    // stage's rounding adds to it); everything else from 0.26 up measures more than 100 dB.
    struct Case { double fraction; double minAttenuationDb; };
    const Case cases[] = { { 0.26, 100.0 }, { 0.2605, 99.7 }, { 0.262, 100.0 }, { 0.3, 100.0 },
                           { 0.4, 100.0 }, { 0.49, 100.0 } };

    for (const auto& f : kFactors)
    {
        for (const auto& c : cases)
        {
            auto os = prepared (f.factor);
            // The bottom stage's high rate is twice the host rate and the top rate is factor times
            // it, so a fraction of the former is fraction * 2 / factor cycles per top-rate sample:
            // 0.3 at 4x gives 0.15.
            const double cycles = c.fraction * 2.0 / f.factor;   // per top-rate sample
            // t runs on across blocks, so the written sine stays continuous at block edges.
            long long t = 0;
            const auto sine = [&] (Buffer& high, int n)
            {
                for (int i = 0; i < n; ++i, ++t)
                    high.getWritePointer (0)[i] = static_cast<float> (std::sin (2.0 * kPi * cycles * static_cast<double> (t)));
            };
            // The host-rate input is silent, so all output comes from what the hook writes into
            // channel 0 after processUp.
            const auto out = roundTrip (os, { Signal (2048, 0.0f) }, { 64 }, sine);

            float peak = 0.0f;
            for (size_t n = 2 * static_cast<size_t> (f.latency); n < out[0].size(); ++n)
                peak = std::max (peak, std::abs (out[0][n]));
            // A peak under minus the required dB relative to the full-scale sine means at least
            // that much attenuation; a peak of exactly 0 gives minus infinity and passes.
            EXPECT_LT (20.0 * std::log10 (peak), -c.minAttenuationDb) << "factor " << f.factor << ", at " << c.fraction;
        }
    }
}

TEST (MultistageOversampler, BlockSizesDoNotChangeTheOutput)
{
    const std::vector<Signal> input { noise (3000, 1u), noise (3000, 2u) };
    for (const auto& c : kFactors)
    {
        auto whole = prepared (c.factor, 64, 2);
        auto split = prepared (c.factor, 64, 2);
        const auto reference = roundTrip (whole, input, { 64 });
        // The irregular sizes include 1 and 63; exact equality with 64-sample blocks shows the
        // filters carry their state across block edges wherever those fall.
        const auto result = roundTrip (split, input, { 1, 7, 64, 3, 50, 2, 63, 64, 13 });
        EXPECT_EQ (result, reference) << "factor " << c.factor;
    }
}

TEST (MultistageOversampler, ResetBehavesLikeAFreshInstance)
{
    // The state to clear includes a non-finite sample, the case reset() exists for.
    Signal history = noise (700, 3u);
    // A NaN that survived reset would make the outputs compare unequal, since NaN never equals
    // itself.
    history[690] = std::numeric_limits<float>::quiet_NaN();
    const Signal probe = noise (700, 4u);
    for (const auto& c : kFactors)
    {
        auto used = prepared (c.factor);
        roundTripMono (used, history, 64);
        // Taken before reset to show that reset clears the state in place rather than
        // reallocating.
        const float* const storage = used.getOversampledBuffer().getReadPointer (0);
        used.reset();
        EXPECT_EQ (used.getOversampledBuffer().getReadPointer (0), storage) << "reset keeps the storage";

        auto fresh = prepared (c.factor);
        // Both instances see the same probe, so from the same state their outputs must match bit
        // for bit.
        EXPECT_EQ (roundTripMono (used, probe, 64), roundTripMono (fresh, probe, 64)) << "factor " << c.factor;
    }
}

TEST (MultistageOversampler, ChannelsMissingOnEitherSideAreSkipped)
{
    auto os = prepared (2, 16, 2);
    Buffer monoIn (1, 16);
    monoIn.getWritePointer (0)[0] = 1.0f;
    // Only channel 0 is fed; the oversampler's channel 1 keeps its zero state.
    os.processUp (monoIn, 16);

    Buffer wideOut (3, 16);
    std::fill_n (wideOut.getWritePointer (2), 16, 7.0f);
    // wideOut has one channel more than were prepared: channel 1 comes from the oversampler's
    // silent second channel, and channel 2 must be left at 7.
    os.processDown (wideOut, 16);

    EXPECT_TRUE (std::all_of (wideOut.getReadPointer (1), wideOut.getReadPointer (1) + 16, [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (std::all_of (wideOut.getReadPointer (2), wideOut.getReadPointer (2) + 16, [] (float x) { return x == 7.0f; }));
}
