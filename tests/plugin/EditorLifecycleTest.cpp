// Opening and closing the editor while audio runs: the processor keeps processing, nothing
// crashes, and no memory is left behind by an editor that has closed.

#include "EditorTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

using halvane::test::ScopedDebugLogFile;
using halvane::test::TempFolder;

namespace
{
/** Runs blocks of a sine through the processor on its own thread until stopped. */
class AudioThread
{
public:
    explicit AudioThread (HalvaneProcessor& p) : processor (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    long blocks() const { return blockCount.load(); }
    bool allFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        long n = 0;
        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.5f * std::sin (0.05f * static_cast<float> (n * 256 + i)));
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        finite = false;
            ++n;
            blockCount = n;
        }
    }

    HalvaneProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<long> blockCount { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};

/** Opens an editor, runs a few ticks and paints it once, closes it. */
void openTickPaintClose (HalvaneProcessor& processor)
{
    auto editor = halvane::test::openEditor (processor);
    for (int tick = 0; tick < 3; ++tick)
        editor->timerCallback();
    [[maybe_unused]] const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
}

#if defined(__GLIBC__)
std::size_t heapInUse() { return mallinfo2().uordblks; }
#endif
} // namespace

TEST (EditorLifecycle, OpeningAndClosingWhileAudioRunsLeavesTheProcessorRunningAndNoMemoryBehind)
{
    TempFolder temp;
    ASSERT_TRUE (temp.isValid());
    const ScopedDebugLogFile redirect (temp / "vu_log.txt");

    HalvaneProcessor processor;
    halvane::test::prepare (processor, 48000.0, 256);
    AudioThread audio (processor);

    // The first openings fill JUCE's caches (typefaces, glyphs); after that an opening must give
    // back everything it takes. One leaked editor would keep its decoded pictures: megabytes.
    for (int i = 0; i < 3; ++i)
        openTickPaintClose (processor);
#if defined(__GLIBC__)
    const auto before = heapInUse();
#endif

    long lastBlocks = audio.blocks();
    for (int i = 0; i < 20; ++i)
    {
        openTickPaintClose (processor);
        // The processor keeps processing while editors come and go.
        for (int wait = 0; wait < 1000 && audio.blocks() == lastBlocks; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_GT (audio.blocks(), lastBlocks) << "opening " << i;
        lastBlocks = audio.blocks();
    }

#if defined(__GLIBC__)
    const auto after = heapInUse();
    EXPECT_LT (after, before + 1024 * 1024) << "heap grew from " << before << " to " << after << " bytes";
#endif
    audio.stop();
    EXPECT_TRUE (audio.allFinite());
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ ((temp / "vu_log.txt").loadFileAsString().length(), 23 * juce::String (halvane::debuglog::kEditorLine).length());
}
