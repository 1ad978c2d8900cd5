// The audio thread never allocates or locks: every processBlock call below runs under an allocation
// and mutex counter, with steady audio, every parameter automated across its range every block,
// the oversampling choice switched inside the block path (which changes the latency), host bypass
// switched on and off, the loudness match on and off, in mono and in stereo, with a listener attached as a plug-in wrapper has one,
// and with an editor open whose timer ticks and paints on the message thread meanwhile.

#include "AllocationCounter.h"
#include "EditorTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
void fillSignal (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const double t = (blockIndex * buffer.getNumSamples() + n) / 48000.0;
            buffer.setSample (c, n, static_cast<float> (0.9 * std::sin (2.0 * 3.14159265 * (110.0 + 40.0 * c) * t)
                                                         + 0.05 * std::sin (2.0 * 3.14159265 * 7000.0 * t)));
        }
}

/** Moves every parameter to a new point of its range (normalised sweep, different per parameter). */
void automateAll (HalvaneProcessor& processor, int step)
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const float phase = static_cast<float> ((step * 7 + i * 13) % 29) / 28.0f;
        parameters[i]->setValueNotifyingHost (phase);
    }
}

/** Stands in for a plug-in wrapper: hosts hear of latency changes through such a listener. */
struct WrapperListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        latencyChanges += details.latencyChanged ? 1 : 0;
    }
    int latencyChanges = 0;
};

struct Counts
{
    std::size_t allocations = 0, locks = 0;
};

Counts runBlocks (int channels, bool automate, bool matchLoudness)
{
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 256, channels);
    processor.setLoudnessMatch (matchLoudness);
    WrapperListener listener;
    processor.addListener (&listener);

    juce::AudioBuffer<float> buffer (channels, 256);
    juce::MidiBuffer midi;
    Counts total;

    for (int block = 0; block < 120; ++block)
    {
        fillSignal (buffer, block);
        if (automate)
            automateAll (processor, block);   // host thread work: outside the counted region
        // The oversampling choice cycles through OFF, x2 and x4 in the block path.
        if (block % 10 == 0)
            setPlain (processor, params::oversample, static_cast<float> ((block / 10) % 3));

        const int length = (block % 3 == 0) ? 256 : 100 + block;   // varied host block sizes
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, std::min (length, 256));

        AllocationGuard guard;
        if ((block / 7) % 2 == 1)
            processor.processBlockBypassed (view, midi);
        else
            processor.processBlock (view, midi);
        total.allocations += guard.count();
        total.locks += guard.locks();
    }

    // The latency changes are announced on the message thread.
    processor.announceLatency();
    EXPECT_GT (listener.latencyChanges, 0);
    processor.removeListener (&listener);
    return total;
}
} // namespace

// Escapes through a volatile pointer so the compiler cannot elide the allocations.
void* volatile escaped = nullptr;

TEST (RealtimeSafety, CounterSeesAllocationsAndLocks)
{
    AllocationGuard guard;
    {
        std::mutex mutex;
        const std::lock_guard<std::mutex> lock (mutex);
        juce::CriticalSection section;
        const juce::ScopedLock scoped (section);
    }
    EXPECT_EQ (guard.locks(), 2u);

    auto* p = new int[16];
    escaped = p;
    delete[] static_cast<int*> (escaped);
    escaped = std::malloc (32);
    std::free (escaped);
    std::vector<float> grown;
    grown.resize (100);
    escaped = grown.data();
    EXPECT_EQ (guard.count(), 3u);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesOrLocks)
{
    struct Case { int channels; bool automate, matchLoudness; };
    for (const auto& c : { Case { 2, false, false }, Case { 2, true, false }, Case { 1, false, false },
                           Case { 1, true, false }, Case { 2, true, true }, Case { 1, false, true } })
    {
        const auto counts = runBlocks (c.channels, c.automate, c.matchLoudness);
        EXPECT_EQ (counts.allocations, 0u) << c.channels << " channel(s), automation " << c.automate << ", match " << c.matchLoudness;
        EXPECT_EQ (counts.locks, 0u) << c.channels << " channel(s), automation " << c.automate << ", match " << c.matchLoudness;
    }
}

TEST (RealtimeSafety, LongBlocksAndBypassNeverAllocate)
{
    HalvaneProcessor processor;
    prepare (processor, 44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 1000);
    fillSignal (buffer, 0);
    juce::MidiBuffer midi;

    AllocationGuard guard;
    processor.processBlock (buffer, midi);          // longer than prepared: runs in pieces
    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (guard.count(), 0u);
}

TEST (RealtimeSafety, AudioThreadNeverAllocatesWhileAnEditorTicksAndPaints)
{
    TempFolder temp;
    ASSERT_TRUE (temp.isValid());
    const ScopedDebugLogFile redirect (temp / "vu_log.txt");

    HalvaneProcessor processor;
    prepare (processor, 48000.0, 256);
    auto editor = openEditor (processor);
    auto* timer = editor.get();
    ASSERT_NE (timer, nullptr);
    ASSERT_TRUE (timer->isTimerRunning());

    // One paint first, so that the loop below is not spent loading fonts.
    [[maybe_unused]] const auto firstPaint = editor->createComponentSnapshot (editor->getLocalBounds());

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<std::size_t> allocations { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; ! stop || block < 100; ++block)
        {
            fillSignal (buffer, block);
            AllocationGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.count();
            blocks = block + 1;
        }
    });

    // The message thread meanwhile: the editor's ticks, whole paints and host automation.
    for (int tick = 0; tick < 60; ++tick)
    {
        timer->timerCallback();
        if (tick % 4 == 0)
        {
            [[maybe_unused]] const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        }
        if (tick % 8 == 0)
            automateAll (processor, tick);
    }
    stop = true;
    audio.join();

    EXPECT_GE (blocks.load(), 100);
    EXPECT_EQ (allocations.load(), 0u);
    editor.reset();
}
