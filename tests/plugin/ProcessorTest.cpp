// The processor shell and block processing as a host drives them: bus layouts, host queries,
// oversampling switches on both paths, latency, host bypass alignment, long blocks, metering and
// deletion from a host's own thread.

#include "TestHelpers.h"

#include "plugin/MeterMath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
constexpr double kPi = 3.141592653589793;

juce::AudioBuffer<float> sineBlock (int channels, int samples, double frequency, double rate, float amplitude, int offset = 0)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            buffer.setSample (c, n, amplitude * static_cast<float> (std::sin (2.0 * kPi * frequency * (n + offset) / rate)));
    return buffer;
}
} // namespace

TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    HalvaneProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorShell, MonoPreparationPreparesOneChannel)
{
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 256, 1);
    EXPECT_EQ (processor.getPreparedChannels(), 1);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);
}

TEST (ProcessorShell, HostQueriesAndProgramBounds)
{
    HalvaneProcessor processor;
    EXPECT_EQ (processor.getName(), "Halvane");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 40);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Init / Flat");
    EXPECT_EQ (processor.getProgramName (39), "Streaming Ready");
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getProgramName (40), "");
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    setPlain (processor, params::inputTrim, 3.0f);
    processor.setCurrentProgram (40);
    processor.setCurrentProgram (-1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getPresetName(), "");
    EXPECT_FLOAT_EQ (getPlain (processor, params::inputTrim), 3.0f);

    processor.changeProgramName (3, "Renamed");
    EXPECT_NE (processor.getProgramName (3), "Renamed");
}

TEST (ProcessorShell, TwoInstancesProcessIdentically)
{
    HalvaneProcessor a, b;
    prepare (a, 44100.0, 128);
    prepare (b, 44100.0, 128);
    for (int block = 0; block < 8; ++block)
    {
        auto x = sineBlock (2, 128, 997.0, 44100.0, 0.5f, block * 128);
        auto y = x;
        process (a, x);
        process (b, y);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 128; ++n)
                ASSERT_EQ (x.getSample (c, n), y.getSample (c, n));
    }
}

TEST (Oversampling, LatencyFollowsTheChoice)
{
    HalvaneProcessor processor;
    for (int index : { 0, 1, 2 })
    {
        setPlain (processor, params::oversample, static_cast<float> (index));
        prepare (processor, 48000.0, 512);
        EXPECT_EQ (processor.getCurrentOversampleIndex(), index);
        EXPECT_EQ (processor.getLatencySamples(), processor.latencyForIndex (index));
        EXPECT_DOUBLE_EQ (processor.getProcessingRate(), 48000.0 * (1 << index));
    }
    EXPECT_EQ (processor.latencyForIndex (0), 0);
}

TEST (Oversampling, AsyncUpdateReprepares)
{
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 256);
    const int before = processor.getModulePreparationCount();

    // Changed from the editor while no audio runs: the message thread re-prepares.
    setPlain (processor, params::oversample, 2.0f);
    processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor.getModulePreparationCount(), before + 1);
    EXPECT_EQ (processor.getCurrentOversampleIndex(), 2);
    EXPECT_DOUBLE_EQ (processor.getProcessingRate(), 192000.0);
    EXPECT_EQ (processor.getLatencySamples(), processor.latencyForIndex (2));
    EXPECT_FALSE (processor.isSuspended());

    // Changed twice before the message thread runs: one re-preparation, for the final value.
    setPlain (processor, params::oversample, 1.0f);
    setPlain (processor, params::oversample, 0.0f);
    processor.handleUpdateNowIfNeeded();
    processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor.getModulePreparationCount(), before + 2);
    EXPECT_EQ (processor.getCurrentOversampleIndex(), 0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (Oversampling, AutomationSwitchesInTheSameBlock)
{
    HalvaneProcessor processor;
    prepare (processor, 44100.0, 64);
    auto buffer = sineBlock (2, 64, 440.0, 44100.0, 0.25f);
    process (processor, buffer);
    EXPECT_EQ (processor.getLastChainSamples(), 128);

    const int preparations = processor.getModulePreparationCount();
    setPlain (processor, params::oversample, 2.0f);
    process (processor, buffer);
    EXPECT_EQ (processor.getCurrentOversampleIndex(), 2);
    EXPECT_EQ (processor.getLastChainSamples(), 256);
    EXPECT_DOUBLE_EQ (processor.getProcessingRate(), 176400.0);

    // The host hears of the new latency from the message thread, never from the audio thread: the
    // block wakes the announcer, which posts the announcement for the message thread (no polling).
    EXPECT_EQ (processor.getLatencySamples(), processor.latencyForIndex (1));
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (! processor.isLatencyAnnouncementPosted() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    ASSERT_TRUE (processor.isLatencyAnnouncementPosted());
    processor.deliverLatencyAnnouncement();
    EXPECT_EQ (processor.getLatencySamples(), processor.latencyForIndex (2));

    // The message thread then finds nothing to do.
    processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor.getModulePreparationCount(), preparations);
}

TEST (BlockProcessing, ChainRunsOncePerBlockAtTheProcessingRate)
{
    for (int index : { 0, 1, 2 })
    {
        HalvaneProcessor processor;
        setPlain (processor, params::oversample, static_cast<float> (index));
        prepare (processor, 48000.0, 100);
        auto buffer = sineBlock (2, 100, 440.0, 48000.0, 0.25f);
        process (processor, buffer);
        EXPECT_EQ (processor.getLastChainSamples(), 100 << index) << "index " << index;
    }
}

TEST (BlockProcessing, BlocksLongerThanPreparedRunInPieces)
{
    HalvaneProcessor whole, pieces;
    prepare (whole, 48000.0, 256);
    prepare (pieces, 48000.0, 256);

    auto big = sineBlock (2, 1000, 220.0, 48000.0, 0.8f);
    auto reference = big;
    process (whole, big);   // longer than prepared: processed in pieces of at most 256

    juce::MidiBuffer midi;
    for (int start = 0; start < 1000; start += 256)
    {
        const int n = std::min (256, 1000 - start);
        juce::AudioBuffer<float> view (reference.getArrayOfWritePointers(), 2, start, n);
        pieces.processBlock (view, midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 1000; ++n)
            ASSERT_EQ (big.getSample (c, n), reference.getSample (c, n)) << "sample " << n;
}

TEST (BlockProcessing, ChannelsBeyondTwoAndEmptyBlocksAreUntouched)
{
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 128);

    auto buffer = sineBlock (3, 128, 440.0, 48000.0, 0.5f);
    const auto original = buffer;
    process (processor, buffer);
    for (int n = 0; n < 128; ++n)
        ASSERT_EQ (buffer.getSample (2, n), original.getSample (2, n));

}

TEST (BlockProcessing, AnEmptyBlockLeavesEveryIndicatorWhereItWas)
{
    // A host may call with no samples (a transport edge, a zero-length region): no time passes, so
    // no meter, gain reduction, lamp or loudness gain moves, at any oversampling, bypassed or not.
    for (int oversample = 0; oversample < 3; ++oversample)
        for (const bool bypassed : { false, true })
        {
            SCOPED_TRACE ("oversample " + std::to_string (oversample) + (bypassed ? ", bypassed" : ""));
            HalvaneProcessor processor;
            prepare (processor, 48000.0, 256);
            setPlain (processor, params::oversample, static_cast<float> (oversample));
            setPlain (processor, params::inputTrim, 12.0f);          // a hot input: every indicator moves
            setPlain (processor, params::tubeDrive, 1.0f);
            setPlain (processor, params::compType, 1.0f);
            setPlain (processor, params::compThreshold, 0.2f);
            setPlain (processor, params::limiterCeiling, 0.5f);
            processor.setLoudnessMatch (true);
            juce::MidiBuffer midi;
            for (int block = 0; block < 40; ++block)
            {
                auto loud = sineBlock (2, 256, 220.0, 48000.0, 0.7f, block * 256);
                for (int n = 0; n < 256; ++n)
                    loud.setSample (1, n, 0.5f * loud.getSample (1, n));   // the channels differ
                bypassed ? processor.processBlockBypassed (loud, midi) : processor.processBlock (loud, midi);
            }

            const auto indicators = [&]
            {
                std::vector<float> values;
                for (const auto* meter : { &processor.inputRmsDb, &processor.outputRmsDb, &processor.inputPeakDb,
                                           &processor.outputPeakDb, &processor.compGainReductionDb, &processor.limiterGainReductionDb })
                    for (int c = 0; c < 2; ++c)
                        values.push_back (meter->get (c));
                values.push_back (processor.getTubeCompression());
                values.push_back (processor.isLimiterActive() ? 1.0f : 0.0f);
                values.push_back (processor.getLoudnessMatchGainDb());
                return values;
            };
            const auto before = indicators();
            ASSERT_LT (before[10], 0.0f) << "the limiter reduces (the fixture drives every indicator)";
            ASSERT_GT (before[12], 0.0f) << "the tube compresses";

            juce::AudioBuffer<float> empty (2, 0);
            for (int i = 0; i < 3; ++i)
                bypassed ? processor.processBlockBypassed (empty, midi) : processor.processBlock (empty, midi);
            EXPECT_EQ (indicators(), before);
        }
}

TEST (Meters, MonoInputMetersMirrorChannelZeroAfterTrim)
{
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 480, 1);
    setPlain (processor, params::inputTrim, 12.0f);

    // A full-scale sine with +12 dB trim: the input peak approaches +12 dBFS on both meters.
    for (int block = 0; block < 100; ++block)
    {
        auto buffer = sineBlock (1, 480, 1000.0, 48000.0, 1.0f, block * 480);
        process (processor, buffer);
    }
    EXPECT_NEAR (processor.inputPeakDb.get (0), 12.0f, 0.2f);
    EXPECT_EQ (processor.inputPeakDb.get (0), processor.inputPeakDb.get (1));
    EXPECT_EQ (processor.inputRmsDb.get (0), processor.inputRmsDb.get (1));
    // RMS of a sine is 3 dB below its peak.
    EXPECT_NEAR (processor.inputRmsDb.get (0), 12.0f - 3.01f, 0.3f);
}

TEST (Meters, RmsFollowsTheThreeHundredMillisecondOnePole)
{
    // A 0.5 step into the input meter from silence: a one-pole on the square with a 300 ms time
    // constant holds 0.25 (1 - e^(-t / 0.3 s)) after t, read as 10 log10 of that in dBFS.
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 480);
    const auto expectedDb = [] (double seconds) { return 10.0 * std::log10 (0.25 * (1.0 - std::exp (-seconds / 0.3))); };

    for (int block = 1; block <= 60; ++block)
    {
        juce::AudioBuffer<float> step (2, 480);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (step.getWritePointer (c), 0.5f, 480);
        process (processor, step);
        if (block == 10 || block == 30 || block == 60)   // 0.1 s, 0.3 s (-8.01 dB), 0.6 s
        {
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR (processor.inputRmsDb.get (c), expectedDb (block * 0.01), 0.02) << block * 10 << " ms";
        }
    }
}

TEST (Meters, SilenceSettlesAtTheFloor)
{
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 480);
    for (int block = 0; block < 10; ++block)
    {
        auto loud = sineBlock (2, 480, 1000.0, 48000.0, 0.9f, block * 480);
        process (processor, loud);
    }
    EXPECT_GT (processor.outputPeakDb.get (0), -20.0f);

    // Twenty seconds of silence: every follower falls below 1e-7.
    for (int block = 0; block < 2000; ++block)
    {
        juce::AudioBuffer<float> silence (2, 480);
        silence.clear();
        process (processor, silence);
    }
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (processor.inputRmsDb.get (c), -100.0f);
        EXPECT_EQ (processor.inputPeakDb.get (c), -100.0f);
        EXPECT_EQ (processor.outputRmsDb.get (c), -100.0f);
        EXPECT_EQ (processor.outputPeakDb.get (c), -100.0f);
        EXPECT_EQ (processor.compGainReductionDb.get (c), 0.0f);
        EXPECT_EQ (processor.limiterGainReductionDb.get (c), 0.0f);
    }
}

TEST (Meters, DbConversions)
{
    using namespace halvane::meters;
    EXPECT_EQ (gainReductionDb (0.001), -60.0f);
    EXPECT_EQ (gainReductionDb (0.0), -60.0f);
    EXPECT_NEAR (gainReductionDb (0.0010001), -59.99913f, 1e-4f);
    EXPECT_EQ (gainReductionDb (1.0), 0.0f);
    EXPECT_EQ (levelDb (1e-7f), -100.0f);
    EXPECT_NEAR (levelDb (1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (levelDb (0.5f), -6.0206f, 1e-3f);
}

TEST (Bypass, KeepsAnImpulseWhereProcessingPutsIt)
{
    for (int index : { 0, 1, 2 })
    {
        SCOPED_TRACE (index);
        HalvaneProcessor processor;
        setPlain (processor, params::oversample, static_cast<float> (index));
        prepare (processor, 48000.0, 512);
        const int latency = processor.getLatencySamples();

        auto makeImpulse = [] {
            juce::AudioBuffer<float> b (2, 512);
            b.clear();
            b.setSample (0, 10, 0.5f);
            b.setSample (1, 10, 0.5f);
            return b;
        };

        // Normal processing: the impulse's main lobe comes out `latency` samples late.
        HalvaneProcessor reference;
        setPlain (reference, params::oversample, static_cast<float> (index));
        prepare (reference, 48000.0, 512);
        auto processed = makeImpulse();
        process (reference, processed);
        // (the chain's own filters may smear it but never move its main lobe)
        EXPECT_NEAR (peakIndex (processed, 0), 10 + latency, 1);

        // Host bypass: the impulse comes out exactly `latency` samples late, unchanged.
        auto bypassed = makeImpulse();
        juce::MidiBuffer midi;
        processor.processBlockBypassed (bypassed, midi);
        EXPECT_EQ (peakIndex (bypassed, 0), 10 + latency);
        EXPECT_EQ (bypassed.getSample (1, 10 + latency), 0.5f);
        EXPECT_EQ (std::abs (bypassed.getMagnitude (0, 0, 512) - 0.5f), 0.0f);
    }
}

TEST (Bypass, SwitchingIsSeamlessBothWays)
{
    // A sine at x2 with host bypass switched on, off and on again, beside a second instance that
    // is never bypassed. Dry and processed signal stay on one timeline and each switch crossfades:
    // no output step exceeds the larger of the two signals' own steps there (plus 5 % for the
    // blend); fully bypassed the output is the input `latency` samples late, exactly; and once back
    // the output is exactly what the never-bypassed instance gives (no replay of old audio).
    const double rate = 48000.0;
    const int block = 256;
    HalvaneProcessor switched, reference;
    prepare (switched, rate, block);
    prepare (reference, rate, block);
    ASSERT_EQ (switched.getCurrentOversampleIndex(), 1);
    const int latency = switched.latencyForIndex (1);

    const float amplitude = 0.5f;
    auto dryAt = [&] (int n) { return n < latency ? 0.0f : amplitude * static_cast<float> (std::sin (2.0 * kPi * 1000.0 * (n - latency) / rate)); };
    auto largestStep = [] (const std::vector<float>& y, int from, int to)
    {
        float largest = 0.0f;
        for (int n = std::max (from, 1); n < to; ++n)
            largest = std::max (largest, std::abs (y[static_cast<size_t> (n)] - y[static_cast<size_t> (n) - 1]));
        return largest;
    };

    std::vector<float> out, processed, dry;
    juce::MidiBuffer midi;
    const bool bypassed[] = { false, false, false, false, false, false, false, false,
                              true, true, true, true, false, false, false, false, true, true, true, true };
    int offset = 0;
    for (const bool b : bypassed)
    {
        auto x = sineBlock (2, block, 1000.0, rate, amplitude, offset);
        auto y = x;
        if (b)
            switched.processBlockBypassed (x, midi);
        else
            process (switched, x);
        process (reference, y);
        for (int n = 0; n < block; ++n)
            dry.push_back (dryAt (offset + n));
        offset += block;
        out.insert (out.end(), x.getReadPointer (0), x.getReadPointer (0) + block);
        processed.insert (processed.end(), y.getReadPointer (0), y.getReadPointer (0) + block);
    }
    EXPECT_EQ (switched.getBypassAmount(), 1.0f);

    for (const int at : { 8, 12, 16 })   // the three switches
    {
        SCOPED_TRACE (at);
        const int from = (at - 1) * block, to = (at + 2) * block;
        const float bound = std::max (largestStep (processed, from, to), largestStep (dry, from, to)) * 1.05f;
        EXPECT_LE (largestStep (out, from, to), bound);
    }

    for (int n = 0; n < static_cast<int> (out.size()); ++n)
    {
        const int blockIndex = n / block;
        const bool fullyBypassed = (blockIndex >= 9 && blockIndex < 12) || blockIndex >= 17;
        const bool fullyProcessed = blockIndex < 8 || (blockIndex >= 13 && blockIndex < 16);
        if (fullyBypassed)
        {
            ASSERT_EQ (out[static_cast<size_t> (n)], dry[static_cast<size_t> (n)]) << n;
        }
        if (fullyProcessed)
        {
            ASSERT_EQ (out[static_cast<size_t> (n)], processed[static_cast<size_t> (n)]) << n;
        }
    }
}

TEST (Bypass, AnImpulseKeepsItsPositionAcrossSwitches)
{
    for (int index : { 0, 1, 2 })
    {
        SCOPED_TRACE (index);
        HalvaneProcessor processor;
        setPlain (processor, params::oversample, static_cast<float> (index));
        prepare (processor, 48000.0, 512);
        const int latency = processor.latencyForIndex (index);
        juce::MidiBuffer midi;

        // Processed, bypassed, processed again: each block's impulse comes out `latency` samples late.
        for (const bool bypassed : { false, true, true, false, false })
        {
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            buffer.setSample (0, 300, 0.5f);
            buffer.setSample (1, 300, 0.5f);
            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                process (processor, buffer);
            EXPECT_NEAR (peakIndex (buffer, 0), 300 + latency, 1) << "bypassed " << bypassed;
        }
    }
}

TEST (Bypass, FadeLastsTheStatedTime)
{
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 64);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 64);
    const int fadeSamples = static_cast<int> (std::lround (halvane::BypassCrossfade::kFadeSeconds * 48000.0));
    buffer.clear();
    process (processor, buffer);   // a processed start: switching to bypass then fades

    int blocks = 0;
    do
    {
        buffer.clear();
        processor.processBlockBypassed (buffer, midi);
        ++blocks;
    } while (processor.getBypassAmount() < 1.0f && blocks < 100);
    EXPECT_EQ (blocks, (fadeSamples + 63) / 64);
    EXPECT_GE (fadeSamples, 48);   // a few milliseconds, not a click
}

TEST (Oversampling, ChangeFromAnotherThreadIsLeftToTheBlockPath)
{
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 128);
    const int preparations = processor.getModulePreparationCount();

    // Host automation arrives on the audio thread: nothing is posted to the message thread there.
    std::thread automation ([&] { setPlain (processor, params::oversample, 2.0f); });
    automation.join();
    EXPECT_FALSE (processor.isUpdatePending());

    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    process (processor, buffer);
    EXPECT_EQ (processor.getCurrentOversampleIndex(), 2);
    processor.announceLatency();
    EXPECT_EQ (processor.getLatencySamples(), 184);
    EXPECT_EQ (processor.getModulePreparationCount(), preparations);
}

TEST (BlockSafety, ProcessingBeforePreparationPassesAudioThrough)
{
    for (int index : { 0, 1, 2 })
    {
        HalvaneProcessor processor;
        setPlain (processor, params::oversample, static_cast<float> (index));
        auto buffer = sineBlock (2, 700, 440.0, 44100.0, 0.3f);
        const auto input = buffer;
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        processor.processBlockBypassed (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 700; ++n)
                ASSERT_EQ (buffer.getSample (c, n), input.getSample (c, n));
    }
}

TEST (BlockSafety, MoreChannelsThanPreparedAreSilencedNotOverrun)
{
    // Prepared for mono, then handed stereo blocks (some longer than prepared): channel 0 is
    // processed as in mono, the extra channel is silenced, nothing reads past the working buffers.
    for (int index : { 0, 1, 2 })
    {
        SCOPED_TRACE (index);
        HalvaneProcessor mono, reference;
        setPlain (mono, params::oversample, static_cast<float> (index));
        setPlain (reference, params::oversample, static_cast<float> (index));
        prepare (mono, 48000.0, 128, 1);
        prepare (reference, 48000.0, 128, 1);

        juce::MidiBuffer midi;
        for (int length : { 128, 300, 64 })
        {
            auto stereo = sineBlock (2, length, 440.0, 48000.0, 0.4f);
            auto single = sineBlock (1, length, 440.0, 48000.0, 0.4f);
            mono.processBlock (stereo, midi);
            reference.processBlock (single, midi);
            for (int n = 0; n < length; ++n)
            {
                ASSERT_EQ (stereo.getSample (0, n), single.getSample (0, n));
                ASSERT_EQ (stereo.getSample (1, n), 0.0f);
            }
        }
    }
}

// Hosts may delete the processor on a thread of their own (the LV2 wrapper does) while the message
// thread is inside a timer callback: the value tree's parameter flush or the latency announcer.
// Stopping a timer does not wait for a callback already under way, so the deletion must. One test,
// because JUCE's dispatch loop runs only once per process.
TEST (Teardown, OffTheMessageThreadWaitsForTheMessageThread)
{
    auto first = std::make_unique<HalvaneProcessor>();
    std::atomic<bool> callbackStarted { false }, callbackFinished { false }, finishedFirst { false };
    std::atomic<int> deleted { 0 };
    constexpr int kCycles = 120;

    // Stands for a timer callback that is running when the host's thread starts the deletion.
    juce::MessageManager::callAsync ([&]
    {
        callbackStarted = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        callbackFinished = true;
    });

    std::thread host ([&]
    {
        while (! callbackStarted)
            std::this_thread::yield();
        first.reset();
        finishedFirst = callbackFinished.load();

        // The same race with the framework's own timers: instances made, automated and deleted here
        // while the message thread flushes their parameters (AddressSanitizer reports a use after
        // free when a flush runs into a deletion).
        juce::Random random (1234);
        for (int cycle = 0; cycle < kCycles; ++cycle)
        {
            auto processor = std::make_unique<HalvaneProcessor>();
            const auto& parameters = processor->getParameters();
            const auto until = juce::Time::getMillisecondCounterHiRes() + random.nextInt (25);
            do
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            while (juce::Time::getMillisecondCounterHiRes() < until);
            processor.reset();
            ++deleted;
        }
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    host.join();

    EXPECT_TRUE (finishedFirst);
    EXPECT_EQ (deleted.load(), kCycles);
}
