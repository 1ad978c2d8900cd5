// A preset, user preset or saved state is applied as one change: while a second thread processes
// blocks as fast as it can, every block runs with all of the old settings or all of the new ones,
// never a mixture (for example the compressor type switched before its controls).

#include "TestHelpers.h"
#include "tests/support/ScopedTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace halvane::test;

namespace
{
using Values = std::array<float, halvane::params::count>;

Values currentValues (HalvaneProcessor& processor)
{
    Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = processor.getPlainValue (static_cast<halvane::params::Index> (i));
    return values;
}

juce::MemoryBlock stateOf (HalvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

TEST (PresetLoads, EveryBlockRunsWithOneWholePreset)
{
    // "Vocal Presence" (VCA compressor) and "Warm Mastering" (variable-mu) differ in many parameters.
    constexpr int vocal = 2, mastering = 33;
    HalvaneProcessor processor;
    prepare (processor, 48000.0, 32);

    processor.loadFactoryPreset (vocal);
    const auto vocalValues = currentValues (processor);
    const auto vocalState = stateOf (processor);
    processor.loadFactoryPreset (mastering);
    const auto masteringValues = currentValues (processor);
    const auto masteringState = stateOf (processor);
    ASSERT_NE (vocalValues, masteringValues);

    halvane::test::ScopedTempFolder folder ("halvane-preset-loads");
    ASSERT_TRUE (folder.isValid());
    processor.setUserPresetsDir (folder.get());
    processor.loadFactoryPreset (vocal);
    processor.saveUserPreset ("Vocal");
    processor.loadFactoryPreset (mastering);
    processor.saveUserPreset ("Mastering");
    const auto vocalFile = folder.get().getChildFile ("Vocal.xml");
    const auto masteringFile = folder.get().getChildFile ("Mastering.xml");

    // One block first, so the audio thread's previous snapshot is the preset now loaded.
    juce::AudioBuffer<float> first (2, 32);
    process (processor, first);

    std::atomic<bool> stop { false };
    std::atomic<int> wholeVocal { 0 }, wholeMastering { 0 }, mixed { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            const auto& snapshot = processor.getParameterSnapshot();
            if (snapshot == vocalValues)
                ++wholeVocal;
            else if (snapshot == masteringValues)
                ++wholeMastering;
            else
                ++mixed;
        }
    });

    // Factory presets, saved states and user preset files, loaded over and over.
    for (int round = 0; round < 1000; ++round)
    {
        const bool toVocal = round % 2 == 0;
        switch ((round / 2) % 3)
        {
            case 0: processor.loadFactoryPreset (toVocal ? vocal : mastering); break;
            case 1:
            {
                const auto& state = toVocal ? vocalState : masteringState;
                processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                break;
            }
            default: processor.loadPresetFile (toVocal ? vocalFile : masteringFile); break;
        }
        std::this_thread::yield();
    }

    stop = true;
    audio.join();
    EXPECT_EQ (mixed.load(), 0);
    EXPECT_GT (wholeVocal.load(), 0);
    EXPECT_GT (wholeMastering.load(), 0);
}
