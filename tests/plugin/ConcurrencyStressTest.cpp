// Concurrency stress: the processor used from two threads at once, as a host uses it, for a bounded
// time (HALVANE_STRESS_SECONDS, default 20).
//
// The audio thread does what a plug-in wrapper does every block: it delivers host automation of
// every parameter (a random subset of them, random values, the oversampling choice included, so the
// block path switches the rate in place), takes the processor's callback lock, skips the block while
// processing is suspended, and otherwise runs processBlock (now and then processBlockBypassed) on a
// block of random length and random material: music-like signal up to 0 dBFS, silence, values in
// the denormal range.
//
// Meanwhile the message thread runs its real dispatch loop, so that the editor's timer, the
// latency announcer, the parameter state's timer and the asynchronous oversampling switch run as
// they do in a host; a driver timer on it opens and closes the editor, paints it, saves and
// restores the state, loads factory programs, saves and loads user presets (in a folder of the
// test's own) and switches oversampling from the message thread.
//
// Asserts: no crash (and, in the sanitizer builds, no sanitizer report), every output sample
// finite, and, where the allocation counter is linked (Linux builds without sanitizers), no
// allocation and no lock inside processBlock.

#include "EditorTestSupport.h"
#include "TestHelpers.h"

#if HALVANE_COUNT_ALLOCATIONS
 #include "AllocationCounter.h"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

using namespace halvane::test;
namespace params = halvane::params;

namespace
{
constexpr int kMaxBlock = 512;
constexpr double kRate = 48000.0;

double stressSeconds()
{
    if (const char* text = std::getenv ("HALVANE_STRESS_SECONDS"))
        if (const double s = std::atof (text); s > 0.0)
            return s;
    return 20.0;
}

/** What the audio thread saw; written by the audio thread, read after it has been joined. */
struct AudioThreadReport
{
    long long blocks = 0, suspendedBlocks = 0, nonFiniteSamples = 0;
    std::size_t allocations = 0, locks = 0;
    float peak = 0.0f;
};

/** The host's audio thread: automation, then one block under the callback lock. */
class AudioThread
{
public:
    explicit AudioThread (HalvaneProcessor& p) : processor (p) {}

    void run (const std::atomic<bool>& stop)
    {
        juce::AudioBuffer<float> buffer (2, kMaxBlock);
        juce::MidiBuffer midi;
        const auto& parameters = processor.getParameters();

        while (! stop.load (std::memory_order_relaxed))
        {
            // Host automation, delivered as a wrapper delivers it: the value, then its listeners.
            for (auto* parameter : parameters)
                if (chance (0.3))
                {
                    const float value = uniform (random);
                    parameter->setValue (value);
                    parameter->sendValueChangedMessageToListeners (value);
                }

            const int length = chance (0.1) ? kMaxBlock : 1 + static_cast<int> (random() % kMaxBlock);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, length);
            fill (view);

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                if (processor.isSuspended())
                {
                    ++report.suspendedBlocks;
                    continue;
                }
                const bool bypassed = chance (0.05);
#if HALVANE_COUNT_ALLOCATIONS
                AllocationGuard guard;
#endif
                if (bypassed)
                    processor.processBlockBypassed (view, midi);
                else
                    processor.processBlock (view, midi);
#if HALVANE_COUNT_ALLOCATIONS
                report.allocations += guard.count();
                report.locks += guard.locks();
#endif
            }

            for (int c = 0; c < view.getNumChannels(); ++c)
                for (int n = 0; n < length; ++n)
                {
                    const float y = view.getSample (c, n);
                    if (! std::isfinite (y))
                        ++report.nonFiniteSamples;
                    else
                        report.peak = std::max (report.peak, std::abs (y));
                }
            ++report.blocks;
        }
    }

    AudioThreadReport report;

private:
    bool chance (double p) { return uniform (random) < p; }

    /** Material changes every few blocks: a chord with a kick-like thump up to 0 dBFS, silence, or
        a tone fading into the denormal range. */
    void fill (juce::AudioBuffer<float>& view)
    {
        if (--blocksLeft <= 0)
        {
            material = static_cast<int> (random() % 3);
            blocksLeft = 20 + static_cast<int> (random() % 200);
            level = std::pow (10.0f, -30.0f * uniform (random) / 20.0f);   // 0 .. -30 dBFS
        }
        for (int n = 0; n < view.getNumSamples(); ++n, ++sampleCount)
        {
            const double t = static_cast<double> (sampleCount) / kRate;
            float x = 0.0f;
            if (material == 0)
            {
                const double beat = std::fmod (t, 0.5);
                x = static_cast<float> (0.35 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                                        + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 277.2 * t)
                                        + 0.45 * std::exp (-beat * 30.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * beat));
            }
            else if (material == 2)
            {
                x = static_cast<float> (1.0e-36 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
            }
            view.setSample (0, n, level * x);
            view.setSample (1, n, level * x * 0.9f);
        }
    }

    HalvaneProcessor& processor;
    std::mt19937 random { 1234 };
    std::uniform_real_distribution<float> uniform { 0.0f, 1.0f };
    int material = 0, blocksLeft = 0;
    float level = 1.0f;
    long long sampleCount = 0;
};

/** The message thread's side: one host or user action per tick, in a fixed rotation (so that
    every kind happens however slowly a sanitizer build runs), until the time is up. The editor
    is opened in one round and closed in the next. */
class MessageThreadDriver : private juce::Timer
{
public:
    MessageThreadDriver (HalvaneProcessor& p, const juce::File& presetFolder, double seconds)
        : processor (p), deadline (juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds)
    {
        processor.setUserPresetsDir (presetFolder);
        startTimer (2);
    }

    ~MessageThreadDriver() override
    {
        stopTimer();
        closeEditor();
    }

    int actions = 0, editorOpenings = 0, paints = 0, stateRestores = 0,
        factoryLoads = 0, userPresetLoads = 0, oversampleSwitches = 0, slotSwitches = 0, historyMoves = 0;

private:
    void timerCallback() override
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
        {
            stopTimer();
            closeEditor();
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }

        switch (actions++ % 10)
        {
            case 0:
                if (editor == nullptr)
                {
                    editor = openEditor (processor);
                    ++editorOpenings;
                }
                else
                {
                    closeEditor();
                }
                break;

            case 1:
            case 7:
                // A host repainting the window, and a tick of the editor's timer out of turn.
                if (editor != nullptr)
                {
                    editor->timerCallback();
                    [[maybe_unused]] const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
                    ++paints;
                }
                break;

            case 2:
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                if (random() % 4 == 0 && state.getSize() > 8)
                    state.setSize (state.getSize() / 2);   // a truncated state: refused, nothing changes
                processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                ++stateRestores;
                break;
            }

            case 3:
                processor.setCurrentProgram (static_cast<int> (random() % 40));
                ++factoryLoads;
                break;

            case 4:
                processor.saveUserPreset ("Stress " + juce::String (static_cast<int> (random() % 4)));
                break;

            case 5:
            {
                const int count = processor.getUserPresetNames().size();
                if (count > 0 && processor.loadUserPreset (static_cast<int> (random() % static_cast<unsigned> (count))).isNotEmpty())
                    ++userPresetLoads;
                break;
            }

            case 6:
                // The user picks an oversampling choice: the switch is made by the processor's
                // asynchronous update on this thread, with processing suspended.
                setPlain (processor, params::oversample, static_cast<float> (random() % 3));
                ++oversampleSwitches;
                break;

            case 8:
            {
                // A/B as the editor does it: a switch or a copy, each one undo step.
                const HalvaneProcessor::EditStep step (processor);
                if (random() % 3 == 0)
                    processor.copyActiveSlotToOther();
                else
                    processor.selectSlot (1 - processor.getActiveSlot());
                ++slotSwitches;
                break;
            }

            case 9:
                random() % 2 == 0 ? processor.undo() : processor.redo();
                ++historyMoves;
                break;

            default:
                break;
        }
    }

    void closeEditor() { editor.reset(); }

    HalvaneProcessor& processor;
    const double deadline;
    std::mt19937 random { 99 };
    OpenEditor editor;
};
} // namespace

TEST (ConcurrencyStress, AudioAndMessageThreadsTogether)
{
    TempFolder temp;
    ASSERT_TRUE (temp.isValid());
    const ScopedDebugLogFile redirect (temp / "vu_log.txt");
    const auto presetFolder = temp / "User Presets";

    HalvaneProcessor processor;
    prepare (processor, kRate, kMaxBlock);

    std::atomic<bool> stop { false };
    AudioThread audio (processor);
    std::thread audioThread ([&] { audio.run (stop); });

    MessageThreadDriver driver (processor, presetFolder, stressSeconds());
    juce::MessageManager::getInstance()->runDispatchLoop();

    stop = true;
    audioThread.join();

    const auto& r = audio.report;
    std::cout << "stress: " << r.blocks << " blocks (" << r.suspendedBlocks << " skipped while suspended), "
              << driver.actions << " message-thread actions: " << driver.editorOpenings << " editor openings, "
              << driver.paints << " paints, " << driver.stateRestores << " state restores, "
              << driver.factoryLoads << " factory programs, " << driver.userPresetLoads << " user presets loaded, "
              << driver.oversampleSwitches << " oversampling choices, " << driver.slotSwitches << " A/B switches or copies, "
              << driver.historyMoves << " undos or redos; output peak " << r.peak << "\n";

    EXPECT_EQ (r.nonFiniteSamples, 0);
    EXPECT_GT (r.blocks, 100);
    EXPECT_GE (driver.editorOpenings, 2);
    EXPECT_GT (driver.paints, 0);
    EXPECT_GE (driver.stateRestores, 2);
    EXPECT_GE (driver.factoryLoads, 2);
    EXPECT_GT (driver.userPresetLoads, 0);
    EXPECT_GE (driver.oversampleSwitches, 2);
    EXPECT_GE (driver.slotSwitches, 2);
#if HALVANE_COUNT_ALLOCATIONS
    EXPECT_EQ (r.allocations, 0u);
    EXPECT_EQ (r.locks, 0u);
#endif
}
