// Typed values: the parser as a table (every accepted form, the units of each kind of knob, junk,
// values beyond the range), and every knob's own readout read back to its value.

#include "plugin/KnobLaws.h"
#include "plugin/PanelMath.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ValueParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace params = halvane::params;

namespace
{
/** The plain value of a 0..1 knob whose law shows `shown`. */
double plainFor (params::Index parameter, double shown)
{
    // Dereferences the law without a check, so this may only be called for a knob that has one.
    // toPlain takes a number in the unit the knob shows back to the parameter's plain value.
    return halvane::knoblaw::lawFor (parameter)->toPlain (shown);
}

// One row of a parser table.
struct Case
{
    // The knob whose unit and range decide how the text is read.
    params::Index parameter;
    const char* text;
    std::optional<double> expected;   // nothing: the text is refused
};
} // namespace

// Rows whose expected value comes from plainFor depend on the knob's law, not a fixed number. The
// limiter release rows fit ln(t / 10 ms) / ln 50: 100 ms gives about 0.589, and 500 ms gives 1.
TEST (ValueParser, ReadsWhatAnEngineerTypesInTheKnobsUnit)
{
    const Case cases[] = {
        // Decibels: bare, with the unit, any case, spaces anywhere, a sign, a comma.
        { params::outputTrim, "-3", -3.0 },
        { params::outputTrim, "-3 dB", -3.0 },
        { params::outputTrim, "  -3DB ", -3.0 },
        { params::outputTrim, "+4.5 db", 4.5 },
        { params::outputTrim, "- 3 d B", -3.0 },
        { params::outputTrim, "1,5", 1.5 },
        { params::outputTrim, ".5", 0.5 },
        { params::eqLmGain, "-12", -12.0 },
        // Hertz: "k" and "kHz" multiply by a thousand.
        { params::eqHmFreq, "1.5k", 1500.0 },
        { params::eqHmFreq, "1500 Hz", 1500.0 },
        { params::eqHmFreq, "1.5 KHZ", 1500.0 },
        { params::eqHmFreq, "1500", 1500.0 },
        { params::eqLowFreq, "80hz", 80.0 },
        // Time: milliseconds or seconds, whatever the knob shows.
        { params::compRelease, "300 ms", plainFor (params::compRelease, 300.0) },
        { params::compRelease, "0.3 s", plainFor (params::compRelease, 300.0) },
        { params::compRelease, "1.2 s", 1.0 },
        { params::compAttack, "30ms", plainFor (params::compAttack, 30.0) },
        { params::compAttack, "0.1 ms", 0.0 },
        { params::limiterRelease, "100 ms", std::log (10.0) / std::log (50.0) },
        { params::limiterRelease, "0.5s", 1.0 },
        // Ratio, with or without ":1".
        { params::compRatio, "4:1", plainFor (params::compRatio, 4.0) },
        { params::compRatio, "4 : 1", plainFor (params::compRatio, 4.0) },
        { params::compRatio, "4", plainFor (params::compRatio, 4.0) },
        // Percent.
        { params::compMix, "50 %", 0.5 },
        { params::compMix, "50%", 0.5 },
        { params::compMix, "50", 0.5 },
        { params::optLevelerAmount, "25", 0.25 },
        // The compressor's and limiter's dB laws; the make-up gain's "off".
        { params::compThreshold, "-20 dB", 0.5 },
        { params::compInput, "+12", plainFor (params::compInput, 12.0) },
        { params::compOutput, "0 dB", 0.5 },
        { params::compOutput, "OFF", 0.0 },
        { params::limiterCeiling, "-0.5", 0.975 },
        // Bare scales and degrees.
        { params::tubeDrive, "5", 0.5 },
        { params::tubeSatAge, "2.5", 0.25 },
        { params::eqLmQ, "0.7", 0.7 },
        { params::temperature, "40", 40.0 },
        { params::temperature, "40 C", 40.0 },
        { params::temperature, "40\xc2\xb0" "C", 40.0 },
    };

    // ASSERT rather than EXPECT, so the dereference below never runs on a refused result.
    for (const auto& c : cases)
    {
        const auto value = halvane::parseTypedValue (c.parameter, c.text);
        ASSERT_TRUE (value.has_value()) << params::id (c.parameter) << " \"" << c.text << "\"";
        EXPECT_NEAR (*value, *c.expected, 1e-5) << params::id (c.parameter) << " \"" << c.text << "\"";
    }
}

// Out-of-range numbers are clamped, not refused. The output trim stays within -12..12 dB, and a
// 26-digit number still parses and ends at the top.
TEST (ValueParser, ClampsValuesBeyondTheRange)
{
    const Case cases[] = {
        { params::outputTrim, "20", 12.0 },
        { params::outputTrim, "-30 dB", -12.0 },
        { params::eqHmFreq, "50 Hz", 800.0 },
        { params::eqHmFreq, "100k", 12000.0 },
        { params::compAttack, "300 ms", 1.0 },
        { params::compRelease, "5 s", 1.0 },
        { params::compRelease, "1 ms", 0.0 },
        { params::compRatio, "1:1", 0.0 },
        { params::compRatio, "100:1", 1.0 },
        { params::compMix, "150 %", 1.0 },
        { params::compMix, "-10", 0.0 },
        { params::compInput, "-3", 0.0 },
        { params::compOutput, "+20", 1.0 },
        { params::compOutput, "-200", 0.0 },
        { params::compThreshold, "-60", 0.0 },
        { params::limiterRelease, "1 ms", 0.0 },
        { params::eqLmQ, "10", 4.0 },
        { params::temperature, "100", 80.0 },
        { params::tubeDrive, "11", 1.0 },
        { params::outputTrim, "99999999999999999999999999", 12.0 },
    };

    for (const auto& c : cases)
    {
        const auto value = halvane::parseTypedValue (c.parameter, c.text);
        ASSERT_TRUE (value.has_value()) << params::id (c.parameter) << " \"" << c.text << "\"";
        EXPECT_NEAR (*value, *c.expected, 1e-5) << params::id (c.parameter) << " \"" << c.text << "\"";
    }
}

// Signs may not repeat, the only separator is a single decimal point, and exponents, nan and inf
// are refused. "off" is a word only the make-up gain takes. A ratio must end in ":1".
TEST (ValueParser, RefusesTextThatIsNotAValueForTheKnob)
{
    const Case cases[] = {
        { params::outputTrim, "", std::nullopt },
        { params::outputTrim, "   ", std::nullopt },
        { params::outputTrim, "abc", std::nullopt },
        { params::outputTrim, "dB", std::nullopt },
        { params::outputTrim, "--3", std::nullopt },
        { params::outputTrim, "3..", std::nullopt },
        { params::outputTrim, "1.2.3", std::nullopt },
        { params::outputTrim, "1e3", std::nullopt },
        { params::outputTrim, "nan", std::nullopt },
        { params::outputTrim, "inf", std::nullopt },
        { params::outputTrim, "3 dB dB", std::nullopt },
        { params::outputTrim, "off", std::nullopt },
        // A unit that belongs to another kind of knob.
        { params::outputTrim, "300 ms", std::nullopt },
        { params::outputTrim, "1.5k", std::nullopt },
        { params::eqHmFreq, "3 dB", std::nullopt },
        { params::eqHmFreq, "1500 ms", std::nullopt },
        { params::compRelease, "300 Hz", std::nullopt },
        { params::compRatio, "4:2", std::nullopt },
        { params::compRatio, "4 dB", std::nullopt },
        { params::compMix, "50 dB", std::nullopt },
        { params::compThreshold, "50 %", std::nullopt },
        { params::tubeDrive, "5 dB", std::nullopt },
        { params::eqLmQ, "1k", std::nullopt },
        { params::temperature, "40 ms", std::nullopt },
    };

    // Streams the id and the text, so a row that was wrongly accepted can be found.
    for (const auto& c : cases)
        EXPECT_FALSE (halvane::parseTypedValue (c.parameter, c.text).has_value())
            << params::id (c.parameter) << " \"" << c.text << "\"";
}

// Five points across each knob's travel, including both ends.
TEST (ValueParser, EveryKnobsOwnReadoutReadsBackToItsValue)
{
    // What the knob shows is what its field opens with: Enter on it must change nothing.
    HalvaneProcessor processor;
    for (const auto parameter : { params::inputTrim, params::tubeDrive, params::tubeAge, params::optLevelerAmount,
                                  params::eqLowFreq, params::eqLowGain, params::eqLmFreq, params::eqLmGain, params::eqLmQ,
                                  params::eqHmFreq, params::eqHmGain, params::eqHmQ, params::eqHighFreq, params::eqHighGain,
                                  params::compInput, params::compThreshold, params::compOutput, params::compMix,
                                  params::compRatio, params::compAttack, params::compRelease, params::tubeSatDrive,
                                  params::tubeSatAge, params::limiterCeiling, params::limiterRelease, params::outputTrim,
                                  params::msMidGain, params::msSideGain, params::temperature })
    {
        auto* p = processor.getValueTreeState().getParameter (params::id (parameter));
        for (const float normalised : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f })
        {
            p->setValueNotifyingHost (normalised);
            // The parser gets exactly the text the knob displays.
            const auto shown = halvane::panel::knobReadout (p, {});
            const auto value = halvane::parseTypedValue (parameter, shown.toStdString());
            ASSERT_TRUE (value.has_value()) << params::id (parameter) << " \"" << shown << "\"";

            // Back where it was, within what the readout's rounding leaves.
            EXPECT_NEAR (p->convertTo0to1 (*value), normalised, 0.01) << params::id (parameter) << " \"" << shown << "\"";
        }
    }
}

// Each float gets one row saying the unit it is shown in. Each suffix row says which unit it
// belongs to and the factor that turns a number written with it into that unit.
TEST (ValueParser, EveryUnitOnEveryFloatEitherReadsInTheKnobsUnitOrIsRefused)
{
    // The unit each float is shown and typed in, by design, and every suffix the parser knows with
    // the factor it takes a number to that unit by. A suffix of the knob's own unit (or none) reads
    // the number in it; any other suffix is refused, whichever knob.
    enum Kind { decibel, hertz, milliseconds, ratio, percent, celsius, bare };
    const std::pair<params::Index, Kind> floats[] = {
        { params::inputTrim, decibel },      { params::tubeDrive, bare },         { params::tubeBias, bare },
        { params::tubeAge, bare },           { params::sagDepth, bare },          { params::supplyRipple, bare },
        { params::optLevelerAmount, percent }, { params::eqLowFreq, hertz },      { params::eqLowGain, decibel },
        { params::eqLmFreq, hertz },         { params::eqLmGain, decibel },       { params::eqLmQ, bare },
        { params::eqHmFreq, hertz },         { params::eqHmGain, decibel },       { params::eqHmQ, bare },
        { params::eqHighFreq, hertz },       { params::eqHighGain, decibel },     { params::compInput, decibel },
        { params::compThreshold, decibel },  { params::compOutput, decibel },     { params::compMix, percent },
        { params::compRatio, ratio },        { params::compAttack, milliseconds }, { params::compRelease, milliseconds },
        { params::tubeSatDrive, bare },      { params::tubeSatBias, bare },       { params::tubeSatAge, bare },
        { params::limiterCeiling, decibel }, { params::limiterRelease, milliseconds }, { params::outputTrim, decibel },
        { params::msMidGain, decibel },      { params::msSideGain, decibel },     { params::temperature, celsius },
    };
    const struct { const char* suffix; Kind kind; double factor; } suffixes[] = {
        { "dB", decibel, 1.0 }, { " db", decibel, 1.0 },
        { "Hz", hertz, 1.0 }, { "k", hertz, 1000.0 }, { " kHz", hertz, 1000.0 },
        { "ms", milliseconds, 1.0 }, { " s", milliseconds, 1000.0 }, { "sec", milliseconds, 1000.0 },
        { ":1", ratio, 1.0 }, { " %", percent, 1.0 },
        { " C", celsius, 1.0 }, { "\xc2\xb0" "C", celsius, 1.0 }, { "\xc2\xb0", celsius, 1.0 },
    };

    // Counted so that the end of the test can catch a float parameter missing from the table.
    int covered = 0;
    for (const auto& [parameter, kind] : floats)
    {
        const auto& info = params::info (parameter);
        const auto law = halvane::knoblaw::lawFor (parameter);
        // A value in the middle of the knob's travel, in the unit it is shown in.
        const double plainMiddle = 0.5 * (info.minimum + info.maximum);
        // Knobs with a law show a transformed value. The others show the plain value itself.
        const double shown = law.has_value() ? law->toShown (plainMiddle) : plainMiddle;
        // The expected value is compared with toPlain of the shown number, not with plainMiddle,
        // so a law's own round trip does not count against the parser.
        const double expected = law.has_value() ? law->toPlain (shown) : shown;
        ++covered;

        // std::to_string writes fixed notation with six decimals and no exponent, a form the
        // parser must accept since it refuses "1e3".
        const auto bare = halvane::parseTypedValue (parameter, std::to_string (shown));
        ASSERT_TRUE (bare.has_value()) << info.id;
        EXPECT_NEAR (*bare, expected, 1e-4) << info.id << " with no unit";

        for (const auto& s : suffixes)
        {
            // The number is divided by the suffix's factor. A knob showing 300 ms with " s"
            // becomes "0.300000 s" and must read back to 300 ms.
            const auto text = std::to_string (shown / s.factor) + s.suffix;
            const auto value = halvane::parseTypedValue (parameter, text);
            // Only a suffix of the knob's own kind reads. A bare knob has no matching suffix, so
            // every suffixed text is refused for it.
            if (s.kind == kind)
            {
                ASSERT_TRUE (value.has_value()) << info.id << " \"" << text << "\"";
                EXPECT_NEAR (*value, expected, 1e-4) << info.id << " \"" << text << "\"";
            }
            else
                EXPECT_FALSE (value.has_value()) << info.id << " \"" << text << "\"";
        }
    }

    // Every float of the table, no more and no less.
    int floatsInTable = 0;
    // Every floating parameter in the table is counted. The test fails if the list above misses
    // one or has one too many.
    for (const auto& info : params::kParameters)
        floatsInTable += info.kind == params::Kind::floating ? 1 : 0;
    EXPECT_EQ (covered, floatsInTable);
}
