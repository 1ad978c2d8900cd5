// The forty factory presets: the table and loadFactoryPreset.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace
{

namespace params = halvane::params;

// Turns the string id into the processor's index type through params::indexOf, then reads that
// parameter's plain (unnormalised) value.
float plainValue (HalvaneProcessor& processor, const char* id)
{
    return processor.getPlainValue (static_cast<halvane::params::Index> (halvane::params::indexOf (id)));
}

// Takes a plain value, maps it into the parameter's 0..1 range, and sets it with notification, so
// the processor state sees the change.
void setPlain (HalvaneProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Half an interval: a stored float is the given value snapped to its interval. */
float tolerance (const params::ParameterInfo& info)
{
    // Choices and bools must match exactly. A float with an interval of 0.01 may land up to 0.005
    // from the value it was asked for.
    return info.kind == params::Kind::floating ? 0.5f * info.interval : 0.0f;
}

/** Moves every parameter away from its default (choices and bools to another index, floats to 3/4 of their range). */
void scramble (HalvaneProcessor& processor)
{
    for (const auto& info : params::kParameters)
    {
        // For example, a float ranging -24..24 goes to 12. A choice or bool whose default is 0
        // goes to 1, and one whose default is 1 or more goes to 0.
        const auto other = info.kind == params::Kind::floating
                               ? info.minimum + 0.75f * (info.maximum - info.minimum)
                               : (info.defaultValue >= 1.0f ? 0.0f : 1.0f);
        setPlain (processor, info.id, other);
    }
}

} // namespace

TEST (FactoryPresets, NamesAndCategoriesInProgramOrder)
{
    // Each preset's name and category index, in program order. Category 4 holds Init as well as
    // the mix and mastering presets.
    const struct { const char* name; int category; } expected[] = {
        { "Init / Flat", 4 }, { "Vocal Clean", 0 }, { "Vocal Presence", 0 }, { "Pop Vocal", 0 },
        { "Rock Vocal", 0 }, { "Vintage Mic", 0 }, { "Breathy & Airy", 0 }, { "Thick & Dense", 0 },
        { "Vocal Bus", 0 }, { "Acoustic Sparkle", 1 }, { "Acoustic Warm", 1 }, { "Electric Clean", 1 },
        { "Electric Crunch", 1 }, { "Lead Solo", 1 }, { "Rhythm Tight", 1 }, { "Fingerpicked", 1 },
        { "Slide Guitar", 1 }, { "Bass Tight", 2 }, { "Bass Warm", 2 }, { "DI Clean", 2 },
        { "Bass Punch", 2 }, { "Slap Bass", 2 }, { "Upright Bass", 2 }, { "Synth Bass", 2 },
        { "Bass Growl", 2 }, { "Drum Bus Glue", 3 }, { "Drum Punch", 3 }, { "Snare Snap", 3 },
        { "Kick Tight", 3 }, { "Overhead Bright", 3 }, { "Room Blend", 3 }, { "Vintage Kit", 3 },
        { "Parallel Crush", 3 }, { "Warm Mastering", 4 }, { "Loud & Punchy", 4 }, { "Broadcast Safe", 4 },
        { "Vintage Vibe", 4 }, { "Mix Bus Glue", 4 }, { "Transparent Loud", 4 }, { "Streaming Ready", 4 },
    };
    // Keeps this table and the preset count in step at compile time, so a preset added without a
    // row here fails to build.
    static_assert (std::size (expected) == halvane::kNumFactoryPresets);

    HalvaneProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), 40);

    for (int i = 0; i < halvane::kNumFactoryPresets; ++i)
    {
        const auto& preset = halvane::kFactoryPresets[static_cast<size_t> (i)];
        EXPECT_STREQ (preset.name, expected[i].name) << i;
        EXPECT_EQ (preset.category, expected[i].category) << i;
        EXPECT_EQ (processor.getProgramName (i), juce::String::fromUTF8 (expected[i].name)) << i;
        // Only Init has no value list. The Init test below shows that loading it still brings
        // every parameter to its default.
        EXPECT_EQ (preset.values == nullptr, i == 0) << i;
    }

    // Indices outside 0..39 give an empty name.
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getProgramName (40), "");
    EXPECT_STREQ (halvane::kPresetCategories[4], "MIX / MASTERING");
}

TEST (FactoryPresets, EveryValueNamesAParameterWithinItsRange)
{
    for (const auto& preset : halvane::kFactoryPresets)
    {
        for (int v = 0; v < preset.numValues; ++v)
        {
            const auto& pv = preset.values[v];
            const auto index = params::indexOf (pv.paramId);
            // An unknown id makes indexOf negative. The ASSERT ends the test before kParameters is
            // indexed with it.
            ASSERT_GE (index, 0) << preset.name << ": " << pv.paramId;
            const auto& info = params::kParameters[static_cast<size_t> (index)];
            EXPECT_GE (pv.value, info.minimum) << preset.name << ": " << pv.paramId;
            EXPECT_LE (pv.value, info.maximum) << preset.name << ": " << pv.paramId;
            // No preset may set oversample: the Electric Crunch test expects the user's
            // oversampling choice to survive a load.
            EXPECT_NE (index, params::oversample) << preset.name;
            if (info.kind != params::Kind::floating)
            {
                // Choice and bool values must be whole numbers, since they are stored as indices.
                EXPECT_EQ (pv.value, std::floor (pv.value)) << preset.name << ": " << pv.paramId;
            }
        }
    }
}

TEST (FactoryPresets, ElectricCrunchSetsItsValuesAndDefaultsForTheRest)
{
    // The twelve values the preset lists. Every other parameter is expected at its default after
    // the load.
    const struct { const char* id; float value; } named[] = {
        { "tubeDrive", 0.4f }, { "tubeType", 2.0f }, { "eqLmFreq", 800.0f }, { "eqLmGain", 2.0f },
        { "eqHmFreq", 3500.0f }, { "eqHmGain", -1.0f }, { "compType", 1.0f }, { "compRatio", 0.3f },
        { "compAttack", 0.08f }, { "compRelease", 0.3f }, { "compThreshold", 0.5f }, { "tubeSatDrive", 0.4f },
    };

    HalvaneProcessor processor;
    // Scrambling first makes any parameter the load leaves alone show up at 3/4 of its range or at
    // a flipped index.
    scramble (processor);
    // Set to 2 before the load and expected to still be 2 afterwards, because the preset does not
    // touch oversample.
    setPlain (processor, "oversample", 2.0f);
    // Index 12 is Electric Crunch in the table of the first test.
    processor.loadFactoryPreset (12);

    EXPECT_EQ (processor.getCurrentProgram(), 12);
    EXPECT_EQ (processor.getPresetName(), "Electric Crunch");

    for (const auto& info : params::kParameters)
    {
        float expected = info.defaultValue;
        for (const auto& n : named)
            if (juce::String (n.id) == info.id)
                expected = n.value;
        if (juce::String (info.id) == "oversample")
            expected = 2.0f;   // kept

        EXPECT_NEAR (plainValue (processor, info.id), expected, tolerance (info)) << info.id;
    }
}

// Vocal Clean is program 1.
TEST (FactoryPresets, VocalCleanUsesTheVcaAndTheTransparentTransformer)
{
    HalvaneProcessor processor;
    processor.loadFactoryPreset (1);
    EXPECT_EQ (plainValue (processor, "compType"), 1.0f);
    // Compared within 0.05 because the frequency is a float snapped to its interval.
    EXPECT_NEAR (plainValue (processor, "eqHighFreq"), 14000.0f, 0.05f);
    EXPECT_EQ (plainValue (processor, "outTransformer"), 2.0f);
}

TEST (FactoryPresets, InitResetsEveryParameterIncludingOversample)
{
    HalvaneProcessor processor;
    processor.loadFactoryPreset (7);
    // Scramble sends oversample to 0 only when its default is 1 or more. The ASSERT confirms this,
    // so a reset of oversample is observable.
    scramble (processor);
    ASSERT_EQ (plainValue (processor, "oversample"), 0.0f);

    // Unlike the other presets, Init also sets oversample back to its default.
    processor.loadFactoryPreset (0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getPresetName(), "Init / Flat");
    for (const auto& info : params::kParameters)
        EXPECT_NEAR (plainValue (processor, info.id), info.defaultValue, tolerance (info)) << info.id;
}

TEST (FactoryPresets, OutOfRangeIndicesChangeNothing)
{
    HalvaneProcessor processor;
    // Preset 21 plus a moved inputTrim gives a state that differs from the defaults, so any change
    // would show.
    processor.loadFactoryPreset (21);
    setPlain (processor, "inputTrim", 4.0f);
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    // INT_MIN is an index whose negation overflows int.
    for (const int index : { -1, 40, 1000, std::numeric_limits<int>::min() })
    {
        processor.loadFactoryPreset (index);
        processor.setCurrentProgram (index);
        juce::MemoryBlock after;
        processor.getStateInformation (after);
        // The whole serialised state is compared byte for byte, so a change to any parameter or to
        // the program shows up.
        EXPECT_EQ (after, before) << index;
        EXPECT_EQ (processor.getCurrentProgram(), 21) << index;
    }
}

TEST (FactoryPresets, SamePresetSameParametersWhateverCameBefore)
{
    HalvaneProcessor reference;
    HalvaneProcessor other;

    // Starts at 1 because Init also resets oversample, which would break the expectation below.
    for (int p = 1; p < halvane::kNumFactoryPresets; ++p)
    {
        // Loading Init first gives the reference a default baseline, so its values depend on
        // preset p alone.
        reference.loadFactoryPreset (0);
        reference.loadFactoryPreset (p);

        // The other processor starts from another preset, for example p = 1 gives 17 and p = 3
        // gives 11.
        other.loadFactoryPreset ((p * 17) % halvane::kNumFactoryPresets);
        scramble (other);
        // Presets keep oversample, so it stays at this 0. The expected value for oversample below
        // is 0 to match.
        setPlain (other, "oversample", 0.0f);
        other.setCurrentProgram (p);   // the host's way in

        EXPECT_EQ (other.getCurrentProgram(), p);
        EXPECT_EQ (other.getPresetName(), reference.getPresetName());
        for (const auto& info : params::kParameters)
        {
            const auto expected = juce::String (info.id) == "oversample" ? 0.0f : plainValue (reference, info.id);
            // Exact equality rather than a tolerance: the same preset must give bit-identical
            // values whatever came before.
            EXPECT_EQ (plainValue (other, info.id), expected)
                << halvane::kFactoryPresets[static_cast<size_t> (p)].name << ": " << info.id;
        }
    }
}
