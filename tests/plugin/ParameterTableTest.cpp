// The fifty parameters as the host sees them: ids, host order, names, types, ranges, steps,
// skews, defaults and choices, checked against an independent copy of the published table.

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// One row of the independent table, in host order: row i is compared with parameter i, so
// reordering either the table or the processor's parameters fails the test.
struct Expected
{
    const char* id;
    const char* name;
    char type;   // 'f' float, 'c' choice, 'b' bool
    // The range ends and defaultValue are plain values. For a choice the default is an index
    // (tubeVoltage 1 is "200V"), and for a bool it is 0 or 1. Interval and skew are compared only
    // on 'f' rows.
    float minimum, maximum, interval, skew, defaultValue;
    const char* choices;   // comma-separated, choice parameters only
};

// Choice rows span 0 to the number of choices minus one: three choices give 0..2 and two give
// 0..1. Frequency rows carry a skew below 1, which spends more of the control on the low end.
const Expected kExpected[] = {
    { "inputTrim", "Input Trim", 'f', -12, 12, 0.01f, 1, 0, "" },
    { "tubeDrive", "Tube Drive", 'f', 0, 1, 0.001f, 1, 0, "" },
    { "tubeBias", "Tube Bias", 'f', 0, 1, 0.001f, 1, 0.5f, "" },
    { "tubeAge", "Tube Age", 'f', 0, 1, 0.001f, 1, 0, "" },
    { "tubeVoltage", "Tube Voltage", 'c', 0, 2, 1, 1, 1, "100V,200V,300V" },
    { "tubeType", "Tube Type", 'c', 0, 2, 1, 1, 0, "Clean,Warm,Aggressive" },
    { "sagDepth", "Sag Depth", 'f', 0, 1, 0.001f, 1, 0.3f, "" },
    { "supplyRipple", "Supply Ripple", 'f', 0, 1, 0.001f, 1, 0, "" },
    { "hpfEnabled", "HPF", 'b', 0, 1, 1, 1, 0, "" },
    { "optLevelerEnabled", "Opt Leveler", 'b', 0, 1, 1, 1, 1, "" },
    { "optLevelerAmount", "Opt Leveler Amount", 'f', 0, 1, 0.001f, 1, 0, "" },
    { "eqLowFreq", "Low Freq", 'f', 40, 500, 0.1f, 0.35f, 80, "" },
    { "eqLowGain", "Low Gain", 'f', -12, 12, 0.01f, 1, 0, "" },
    { "eqLmFreq", "Lo-Mid Freq", 'f', 200, 2000, 0.1f, 0.35f, 500, "" },
    { "eqLmGain", "Lo-Mid Gain", 'f', -12, 12, 0.01f, 1, 0, "" },
    { "eqLmQ", "Lo-Mid Q", 'f', 0.3f, 4, 0.01f, 0.5f, 1, "" },
    { "eqHmFreq", "Hi-Mid Freq", 'f', 800, 12000, 0.1f, 0.3f, 3000, "" },
    { "eqHmGain", "Hi-Mid Gain", 'f', -12, 12, 0.01f, 1, 0, "" },
    { "eqHmQ", "Hi-Mid Q", 'f', 0.3f, 4, 0.01f, 0.5f, 1, "" },
    { "eqHighFreq", "High Freq", 'f', 2000, 20000, 0.1f, 0.3f, 12000, "" },
    { "eqHighGain", "High Gain", 'f', -12, 12, 0.01f, 1, 0, "" },
    { "eqCompOrder", "EQ-Comp Order", 'b', 0, 1, 1, 1, 1, "" },
    { "compEnabled", "Comp", 'b', 0, 1, 1, 1, 1, "" },
    { "compType", "Comp Type", 'c', 0, 1, 1, 1, 0, "Vari-Mu,VCA" },
    { "compInput", "Comp Input", 'f', 0, 1, 0.001f, 1, 0, "" },
    { "compThreshold", "Comp Threshold", 'f', 0, 1, 0.001f, 1, 1, "" },
    { "compOutput", "Comp Output", 'f', 0, 1, 0.001f, 1, 0.5f, "" },
    { "compTimeConst", "Comp TC", 'c', 0, 2, 1, 1, 1, "Fast,Medium,Slow" },
    { "compMix", "Comp Mix", 'f', 0, 1, 0.001f, 1, 1, "" },
    { "compRatio", "Comp Ratio", 'f', 0, 1, 0.001f, 1, 0.3f, "" },
    { "compAttack", "Comp Attack", 'f', 0, 1, 0.001f, 1, 0.3f, "" },
    { "compRelease", "Comp Release", 'f', 0, 1, 0.001f, 1, 0.5f, "" },
    { "compScHpf", "Comp SC HPF", 'b', 0, 1, 1, 1, 0, "" },
    { "compStereoLink", "Comp Stereo Link", 'b', 0, 1, 1, 1, 1, "" },
    { "tubeSatEnabled", "Tube Sat", 'b', 0, 1, 1, 1, 1, "" },
    { "tubeSatDrive", "Tube Sat Drive", 'f', 0, 1, 0.001f, 1, 0, "" },
    { "tubeSatBias", "Tube Sat Bias", 'f', 0, 1, 0.001f, 1, 0.5f, "" },
    { "tubeSatAge", "Tube Sat Age", 'f', 0, 1, 0.001f, 1, 0, "" },
    { "limiterEnabled", "Limiter", 'b', 0, 1, 1, 1, 1, "" },
    { "limiterCeiling", "Ceiling", 'f', 0, 1, 0.001f, 1, 1, "" },
    { "limiterRelease", "Lim Release", 'f', 0, 1, 0.001f, 1, 0.05f, "" },
    { "outputTrim", "Output Trim", 'f', -12, 12, 0.01f, 1, 2, "" },
    { "outTransformer", "Output Transformer", 'c', 0, 2, 1, 1, 2, "Punchy,Fat,Transparent" },
    { "oversample", "Oversample", 'c', 0, 2, 1, 1, 1, "OFF,x2,x4" },
    { "msEnabled", "M/S", 'b', 0, 1, 1, 1, 1, "" },
    { "msMode", "M/S Mode", 'c', 0, 1, 1, 1, 0, "Iron,Precision" },
    { "msMidGain", "Mid Gain", 'f', -12, 12, 0.01f, 1, 0, "" },
    { "msSideGain", "Side Gain", 'f', -12, 12, 0.01f, 1, 0, "" },
    { "temperature", "Temperature", 'f', 0, 80, 0.1f, 1, 25, "" },
    { "eqEnabled", "EQ", 'b', 0, 1, 1, 1, 1, "" },
};
} // namespace

TEST (ParameterTable, HostSeesFiftyParametersInOrderWithTheirRangesAndDefaults)
{
    HalvaneProcessor processor;
    const auto& parameters = processor.getParameters();
    // Both sizes are asserted before the loop, so kExpected[i] can never index past the table.
    ASSERT_EQ (parameters.size(), 50);
    ASSERT_EQ (std::size (kExpected), 50u);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& e = kExpected[i];
        SCOPED_TRACE (e.id);
        // ASSERT rather than EXPECT, because every later line dereferences ranged; a non-ranged
        // parameter ends the test here.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), e.id);
        // The limit of 100 characters is far above the longest name (18 characters), so names come
        // back whole.
        EXPECT_EQ (ranged->getName (100), e.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.minimum);
        EXPECT_FLOAT_EQ (range.end, e.maximum);
        EXPECT_FALSE (range.symmetricSkew);

        // The concrete class must match the type letter. Only float rows compare interval and
        // skew, and choice rows compare the choice list joined with commas.
        switch (e.type)
        {
            case 'f':
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                EXPECT_FLOAT_EQ (range.interval, e.interval);
                EXPECT_FLOAT_EQ (range.skew, e.skew);
                break;
            case 'c':
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices.joinIntoString (","), e.choices);
                break;
            }
            case 'b':
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                break;
            default:
                // A row with an unknown type letter fails instead of silently skipping the type
                // check.
                FAIL();
        }

        // The default is checked twice: as declared (the normalised default mapped back to plain)
        // and as a fresh processor actually holds it.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue, 1e-6f);
        EXPECT_NEAR (halvane::test::getPlain (processor, e.id), e.defaultValue, 1e-6f);
    }
}

TEST (ParameterTable, SkewAndChoiceNormalisation)
{
    HalvaneProcessor processor;
    auto* lowFreq = processor.getValueTreeState().getParameter ("eqLowFreq");
    // This takes a normalised value, so 0.5 is the middle of the control, not 0.5 Hz.
    lowFreq->setValueNotifyingHost (0.5f);
    // 40 + 460 * 0.5^(1/0.35) = 103.485... Hz, snapped to the 0.1 Hz interval.
    EXPECT_NEAR (halvane::test::getPlain (processor, "eqLowFreq"), 103.5f, 1e-4f);

    auto* oversample = processor.getValueTreeState().getParameter ("oversample");
    // Three choices normalise index i to i / 2, so index 1 gives 0.5, and its text is the second
    // choice.
    EXPECT_FLOAT_EQ (oversample->convertTo0to1 (1.0f), 0.5f);
    EXPECT_EQ (oversample->getCurrentValueAsText(), "x2");
}

TEST (ParameterTable, LookupByIdFindsEveryParameterAndNothingElse)
{
    // The lookup table here is the processor's own, not kExpected. indexOf returns a single index,
    // so an id listed twice fails at one of its two positions.
    for (int i = 0; i < halvane::params::count; ++i)
        EXPECT_EQ (halvane::params::indexOf (halvane::params::kParameters[static_cast<size_t> (i)].id), i);
    EXPECT_EQ (halvane::params::indexOf ("bypass"), -1);
    // A null id gives -1 just like an unknown one, with no crash.
    EXPECT_EQ (halvane::params::indexOf (nullptr), -1);
}
