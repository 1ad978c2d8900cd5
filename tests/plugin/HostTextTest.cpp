// What hosts show of the float parameters: the panel's texts with their units (VST3 and AU hosts ask
// the parameters for them), read back by the same parser as typed values; and the values hosts that
// show the number itself (LV2 control ports) see, in the panel's units.

#include "plugin/KnobLaws.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace params = halvane::params;
namespace knoblaw = halvane::knoblaw;

namespace
{
juce::RangedAudioParameter& parameterOf (HalvaneProcessor& processor, params::Index index)
{
    return *processor.getValueTreeState().getParameter (params::id (index));
}
} // namespace

TEST (HostTexts, FloatParametersShowThePanelsTextWithItsUnit)
{
    // Expected texts from the knobs' laws, worked by hand.
    const struct { params::Index parameter; float plain; const char* text; } cases[] = {
        { params::compThreshold, 0.5f, "-20.0 dB" },      // -40 + 40 v
        { params::compThreshold, 1.0f, "0.0 dB" },
        { params::compRatio, 0.227f, "4.0:1" },           // 1.5 + 48.5 v^2 = 3.999
        { params::compAttack, 0.3f, "7.3 ms" },           // 0.1 + 79.9 v^2 = 7.291
        { params::compRelease, 0.5f, "338 ms" },          // 50 + 1150 v^2 = 337.5
        { params::compRelease, 1.0f, "1.20 s" },
        { params::limiterRelease, 0.869f, "300 ms" },     // 10 * 50^v = 299.5
        { params::limiterRelease, 0.0f, "10 ms" },
        { params::limiterCeiling, 0.85f, "-3.0 dB" },     // -20 + 20 v
        { params::compInput, 1.0f, "+24.1 dB" },          // 1 + 15 v^2 = 16
        { params::compOutput, 0.0f, "off" },              // 4 v^2
        { params::compOutput, 0.5f, "0.0 dB" },
        { params::compOutput, 1.0f, "+12.0 dB" },
        { params::compMix, 0.7f, "70%" },
        { params::optLevelerAmount, 0.42f, "42%" },
        { params::tubeDrive, 0.48f, "4.8" },              // 0..10
        { params::outputTrim, 4.88f, "+4.88 dB" },
        { params::inputTrim, -3.5f, "-3.50 dB" },
        { params::inputTrim, 0.0f, "0.00 dB" },
        { params::eqLowGain, -12.0f, "-12.00 dB" },
        { params::eqHmFreq, 3000.0f, "3.00 kHz" },
        { params::eqLowFreq, 80.0f, "80.0 Hz" },
        { params::eqLmQ, 1.0f, "1.00" },
        { params::temperature, 25.0f, "25.0 \xc2\xb0" "C" },
        { params::tubeBias, 0.5f, "0.500" },
    };

    HalvaneProcessor processor;
    for (const auto& c : cases)
    {
        auto& p = parameterOf (processor, c.parameter);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), 1024), juce::String::fromUTF8 (c.text)) << params::id (c.parameter);
        EXPECT_EQ (p.getLabel(), juce::String()) << params::id (c.parameter) << ": the unit is in the text, not beside it";
    }
}

TEST (HostTexts, FloatParametersReadTheirTextsBack)
{
    HalvaneProcessor processor;

    // What a user types into a host's value field, read as the editor's typed values read it.
    const struct { params::Index parameter; const char* text; double plain; } cases[] = {
        { params::compThreshold, "-20.0 dB", 0.5 },
        { params::compRatio, "4.0:1", std::sqrt (2.5 / 48.5) },
        { params::compRelease, "300 ms", std::sqrt (250.0 / 1150.0) },
        { params::limiterRelease, "0.1 s", std::log (10.0) / std::log (50.0) },
        { params::eqHmFreq, "1.5k", 1500.0 },
        { params::compOutput, "off", 0.0 },
        { params::compThreshold, "not a number", 1.0 },   // not a value: the default
    };
    for (const auto& c : cases)
    {
        auto& p = parameterOf (processor, c.parameter);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.plain, 0.0006) << params::id (c.parameter) << " \"" << c.text << "\"";
    }

    // Every float parameter's own text reads back to where it was, within the text's rounding.
    for (int i = 0; i < params::count; ++i)
    {
        if (params::kParameters[static_cast<size_t> (i)].kind != params::Kind::floating)
            continue;
        auto& p = parameterOf (processor, static_cast<params::Index> (i));
        for (const float normalised : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f })
        {
            const auto text = p.getText (normalised, 1024);
            EXPECT_NEAR (p.getValueForText (text), normalised, 0.01) << p.getParameterID() << " \"" << text << "\"";
        }
    }
}

TEST (HostValues, KnobsWithALawAreSeenInThePanelsUnitAndComeBackOnTheirStep)
{
    // The make-up gain's "off" end is a floor hosts can show; below it is off too.
    EXPECT_EQ (knoblaw::hostValue (params::compOutput, 0.0f), knoblaw::kCompOutputOffDb);
    EXPECT_EQ (knoblaw::plainFromHostValue (params::compOutput, knoblaw::kCompOutputOffDb), 0.0f);
    EXPECT_EQ (knoblaw::plainFromHostValue (params::compOutput, -200.0), 0.0f);
    EXPECT_NEAR (knoblaw::hostValue (params::compThreshold, 0.25f), -30.0, 1e-6);
    EXPECT_EQ (knoblaw::hostValue (params::outputTrim, 4.88f), 4.88f);   // a unit of its own: as it is

    // Out of range and not-a-number values stay inside the parameter.
    EXPECT_EQ (knoblaw::plainFromHostValue (params::compAttack, 1.0e6), 1.0f);
    EXPECT_EQ (knoblaw::plainFromHostValue (params::compAttack, -5.0), 0.0f);
    EXPECT_EQ (knoblaw::plainFromHostValue (params::compRatio, std::nan ("")), params::info (params::compRatio).defaultValue);

    // Every float parameter, all along its grid: the value a host sees comes back to the same step
    // (compOutput below its floor aside, where every step is "off").
    for (int i = 0; i < params::count; ++i)
    {
        const auto index = static_cast<params::Index> (i);
        const auto& info = params::info (index);
        if (info.kind != params::Kind::floating)
            continue;
        const auto steps = static_cast<int> (std::round ((info.maximum - info.minimum) / info.interval));
        for (int k = 0; k <= steps; k += std::max (1, steps / 97))
        {
            const float plain = info.minimum + static_cast<float> (k) * info.interval;
            if (index == params::compOutput && knoblaw::hostValue (index, plain) <= knoblaw::kCompOutputOffDb)
                continue;
            EXPECT_NEAR (knoblaw::plainFromHostValue (index, knoblaw::hostValue (index, plain)), plain, info.interval * 0.01f)
                << info.id << " at " << plain;
        }
    }
}
