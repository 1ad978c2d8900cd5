// The numbers behind the painted panel: readouts, LED ladders, the equaliser curve, knob scales.
#include "plugin/PanelMath.h"
#include "plugin/PanelPainting.h"
#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using namespace halvane;
using panel::LedColour;

namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/** Settings with every band's frequency and Q moved to one end of its range and one gain for all. */
panel::EqCurveSettings bandsAtTheirLimits (bool top, double gainDb)
{
    const auto pick = [top] (params::Index index) {
        return static_cast<double> (top ? params::info (index).maximum : params::info (index).minimum);
    };

    panel::EqCurveSettings s;
    s.lowFreq = pick (params::eqLowFreq);
    s.lmFreq = pick (params::eqLmFreq);
    s.lmQ = pick (params::eqLmQ);
    s.hmFreq = pick (params::eqHmFreq);
    s.hmQ = pick (params::eqHmQ);
    s.highFreq = pick (params::eqHighFreq);
    s.lowGainDb = s.lmGainDb = s.hmGainDb = s.highGainDb = gainDb;
    return s;
}

/** Broad overlapping bands round 500 to 800 Hz, all at one gain: their shapes sum to about 2.6
    near 600 Hz. */
panel::EqCurveSettings overlappingBands (double gainDb)
{
    panel::EqCurveSettings s;
    s.lowFreq = 500.0;
    s.lmFreq = 500.0;
    s.lmQ = 0.3;
    s.hmFreq = 800.0;
    s.hmQ = 0.3;
    s.highFreq = 2000.0;
    s.lowGainDb = s.lmGainDb = s.hmGainDb = s.highGainDb = gainDb;
    return s;
}

} // namespace

//==============================================================================
// Readouts

TEST (PanelReadout, UnitKnobsReadByTheirLaws)
{
    const struct { params::Index id; float value; const char* text; } cases[] = {
        { params::compRelease, 0.95f, "1.09 s" },      // 50 + 1150 * 0.9025 = 1087.9 ms
        { params::compRelease, 0.5f, "338 ms" },       // 337.5 ms, to the nearest
        { params::compRelease, 0.0f, "50 ms" },
        { params::compRelease, 1.0f, "1.20 s" },
        { params::compRelease, 0.4f, "234 ms" },
        { params::compOutput, 0.0f, "off" },
        { params::compOutput, 0.015f, "off" },         // gain 0.0009, below 0.001
        { params::compOutput, 0.016f, "-59.8 dB" },    // gain 0.001024
        { params::compOutput, 0.25f, "-12.0 dB" },
        { params::compOutput, 0.5f, "0.0 dB" },        // no sign on nothing
        { params::compOutput, 1.0f, "+12.0 dB" },
        { params::compInput, 1.0f, "+24.1 dB" },       // 20 log10 16
        { params::compInput, 0.5f, "+13.5 dB" },       // 20 log10 4.75
        { params::compInput, 0.0f, "0.0 dB" },
        { params::limiterRelease, 0.0f, "10 ms" },
        { params::limiterRelease, 0.5f, "71 ms" },     // 10 sqrt 50 = 70.7
        { params::limiterRelease, 1.0f, "500 ms" },
        { params::compThreshold, 0.0f, "-40.0 dB" },
        { params::compThreshold, 0.5f, "-20.0 dB" },
        { params::compThreshold, 1.0f, "0.0 dB" },
        { params::compMix, 0.29f, "29%" },             // not 28 from binary rounding
        { params::compMix, 0.555f, "55%" },
        { params::compMix, 1.0f, "100%" },
        { params::compRatio, 0.0f, "1.5:1" },
        { params::compRatio, 0.3f, "5.9:1" },          // 1.5 + 48.5 * 0.09
        { params::compRatio, 1.0f, "50.0:1" },
        { params::compAttack, 0.0f, "0.1 ms" },
        { params::compAttack, 0.3f, "7.3 ms" },        // 0.1 + 79.9 * 0.09
        { params::compAttack, 1.0f, "80.0 ms" },
        { params::limiterCeiling, 0.0f, "-20.0 dB" },
        { params::limiterCeiling, 0.55f, "-9.0 dB" },
        { params::limiterCeiling, 1.0f, "0.0 dB" },
        { params::optLevelerAmount, 0.57f, "57%" },
        { params::optLevelerAmount, 1.0f, "100%" },
        { params::tubeDrive, 0.5f, "5.0" },
        { params::tubeAge, 0.123f, "1.2" },
        { params::tubeSatDrive, 0.0f, "0.0" },
        { params::tubeSatAge, 1.0f, "10.0" },
    };

    for (const auto& c : cases)
    {
        const auto text = panel::unitKnobReadout (c.id, c.value);
        ASSERT_TRUE (text.has_value()) << params::id (c.id);
        EXPECT_EQ (*text, c.text) << params::id (c.id) << " at " << c.value;
    }

    // Knobs with a unit of their own, and controls that are not knobs, have no law here.
    for (const auto id : { params::inputTrim, params::eqLowFreq, params::temperature, params::compType, params::tubeBias })
        EXPECT_FALSE (panel::unitKnobReadout (id, 0.5f).has_value()) << params::id (id);
}

TEST (PanelReadout, EveryKnobThroughItsParameter)
{
    HalvaneProcessor processor;
    const struct { params::Index id; float plain; const char* text; } cases[] = {
        { params::compRelease, 0.95f, "1.09 s" },
        { params::compOutput, 0.0f, "off" },
        { params::compInput, 1.0f, "+24.1 dB" },
        { params::limiterRelease, 0.0f, "10 ms" },
        { params::optLevelerAmount, 0.42f, "42%" },
        { params::temperature, 25.0f, "25.0 \xc2\xb0" "C" },
        { params::temperature, 80.0f, "80.0 \xc2\xb0" "C" },
        // Other ranges show their plain value with its unit and as many decimals as the step has.
        { params::inputTrim, -3.5f, "-3.50 dB" },
        { params::outputTrim, 2.0f, "+2.00 dB" },
        { params::eqLowFreq, 103.5f, "103.5 Hz" },
        { params::eqHighFreq, 12000.0f, "12.00 kHz" },
        { params::eqLmQ, 1.0f, "1.00" },
        { params::msSideGain, 12.0f, "+12.00 dB" },
    };

    for (const auto& c : cases)
    {
        test::setPlain (processor, c.id, c.plain);
        EXPECT_EQ (panel::knobReadout (processor.getValueTreeState().getParameter (params::id (c.id)), "unbound"), juce::String::fromUTF8 (c.text))
            << params::id (c.id);
    }

    EXPECT_EQ (panel::knobReadout (nullptr, "0.5"), "0.5");
}

TEST (PanelReadout, BoxSitsCentredAboveTheKnob)
{
    const juce::Rectangle<int> knob (51, 279, 64, 64);

    // Narrow texts get the 30 px minimum; the box is 14 wider than the text.
    EXPECT_EQ (panel::readoutBox (knob, 20.7f), juce::Rectangle<int> (61, 257, 44, 16));
    EXPECT_EQ (panel::readoutBox (knob, 55.9f), juce::Rectangle<int> (49, 257, 69, 16));
    EXPECT_EQ (panel::readoutBox ({ 813, 618, 34, 34 }, 41.0f), juce::Rectangle<int> (803, 596, 55, 16));
}

//==============================================================================
// LED ladders

TEST (PanelLeds, GainReductionLadderLightsOneSegmentPerOneAndAHalfDb)
{
    const struct { float db; int lit; } cases[] = {
        { 0.5f, 0 }, { 0.0f, 0 }, { -1.4f, 0 }, { -1.5f, 1 }, { -3.0f, 2 }, { -15.0f, 10 },
        { -29.9f, 19 }, { -30.0f, 20 }, { -60.0f, 20 }, { kNaN, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel::grLitCount (c.db), c.lit) << c.db;
}

TEST (PanelLeds, PeakLadderLightsOneSegmentPerThreeDb)
{
    const struct { float db; int lit; } cases[] = {
        { -100.0f, 0 }, { -60.0f, 0 }, { -57.0f, 1 }, { -30.0f, 10 }, { -3.0f, 19 }, { 0.0f, 20 }, { 6.0f, 20 }, { kNaN, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel::peakLitCount (c.db), c.lit) << c.db;
}

TEST (PanelLeds, LadderColours)
{
    // Full ladders: GR green to 11, yellow 12..15, the last four red; peak green to 14, yellow
    // 15..17, the top two red.
    for (int i = 0; i < panel::kLedSegments; ++i)
    {
        const auto gr = i >= 16 ? LedColour::red : i >= 12 ? LedColour::yellow : LedColour::green;
        const auto peak = i >= 18 ? LedColour::red : i >= 15 ? LedColour::yellow : LedColour::green;
        EXPECT_EQ (panel::grLedColour (i, panel::grLitCount (-30.0f)), gr) << i;
        EXPECT_EQ (panel::peakLedColour (i, panel::peakLitCount (0.0f)), peak) << i;
    }

    // -3 dB of gain reduction: two green segments, the rest unlit.
    const auto lit = panel::grLitCount (-3.0f);
    for (int i = 0; i < panel::kLedSegments; ++i)
        EXPECT_EQ (panel::grLedColour (i, lit), i < 2 ? LedColour::green : LedColour::off) << i;

    for (int i = 0; i < panel::kLedSegments; ++i)
        EXPECT_EQ (panel::peakLedColour (i, panel::peakLitCount (-60.0f)), LedColour::off) << i;
}

TEST (PanelLeds, SegmentsLieInsideTheAreasTheTimerRepaints)
{
    // The GR strip (446, 716, 262, 24) holds both ladders (10 x 6 segments at y 718 and 726, with
    // their glow); the peak columns (1077, 24, 102, 154) hold the four 14 x 5 ladders.
    const juce::Rectangle<float> grStrip (446, 716, 262, 24), peakColumns (1077, 24, 102, 154);

    for (int i = 0; i < panel::kLedSegments; ++i)
    {
        for (const auto y : { 718, 726 })
            EXPECT_TRUE (grStrip.contains (juce::Rectangle<float> (static_cast<float> (panel::grLedX (i)) - 1.0f,
                                                                   static_cast<float> (y) - 1.5f, 12.0f, 9.0f)))
                << i;

        for (const auto x : { 1097, 1115, 1143, 1161 })
            EXPECT_TRUE (peakColumns.contains (juce::Rectangle<float> (static_cast<float> (x) - 1.0f,
                                                                       static_cast<float> (panel::peakLedY (i)) - 1.0f,
                                                                       16.0f, 7.0f)))
                << i;
    }

    EXPECT_EQ (panel::grLedX (0), 472);
    EXPECT_EQ (panel::peakLedY (0), 153);     // the bottom segment
    EXPECT_EQ (panel::peakLedY (19), 39);     // the top one, at the trough's top
}

//==============================================================================
// Tube glow

TEST (PanelGlow, StepsAreIdleUpToAThousandthThenEvenTo256)
{
    const struct { float compression; int step; } cases[] = {
        { kNaN, 0 }, { -0.5f, 0 }, { 0.0f, 0 }, { 0.001f, 0 }, { 0.0011f, 1 }, { 0.5f, 128 },
        { 0.999f, 255 }, { 1.0f, 256 }, { 3.0f, 256 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel::tubeGlowStep (c.compression), c.step) << c.compression;
}

//==============================================================================
// Equaliser display

TEST (PanelEqCurve, AllGainsAtZeroDrawAFlatLineOnTheZeroDbLine)
{
    // Whatever the frequencies and Q values.
    const panel::EqCurveSettings settingsList[] = {
        {}, bandsAtTheirLimits (false, 0.0), bandsAtTheirLimits (true, 0.0), overlappingBands (0.0),
    };

    for (const auto& settings : settingsList)
    {
        const auto points = panel::eqCurvePoints (settings);
        EXPECT_FLOAT_EQ (points.front().x, 583.0f);
        EXPECT_FLOAT_EQ (points.back().x, 1359.0f);

        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ (points[i].y, panel::kEqZeroDbY) << i;
            if (i > 0)
            {
                EXPECT_GT (points[i].x, points[i - 1].x);
            }
        }
    }
}

TEST (PanelEqCurve, LegendsTouchNoGridLineNoCurveAndNoOtherLegend)
{
    // With the bands flat the curve's wide faint stroke covers 274.5 to 279.5. Each legend's
    // glyphs keep two pixels (one at half size) from every grid line, from that stroke and from
    // each other, and lie inside the display.
    const juce::Rectangle<float> flatCurve (583.0f, panel::kEqZeroDbY - 2.5f, 776.0f, 5.0f);
    const auto gap = [] (juce::Rectangle<float> a, juce::Rectangle<float> b) {
        const auto dx = std::max ({ 0.0f, b.getX() - a.getRight(), a.getX() - b.getRight() });
        const auto dy = std::max ({ 0.0f, b.getY() - a.getBottom(), a.getY() - b.getBottom() });
        return std::hypot (dx, dy);
    };

    std::vector<juce::Rectangle<float>> inks;
    for (const auto& legend : panel::eqDisplayTexts())
    {
        const auto ink = ui::inkBounds (ui::sansFont (legend.fontHeight), legend.text, legend.box.toFloat(), legend.justification);
        EXPECT_GT (ink.getWidth(), 2.0f) << legend.text;
        EXPECT_TRUE (panel::eqDisplayClip().toFloat().contains (ink)) << legend.text;
        for (const auto& line : panel::eqGridLines())
            EXPECT_GE (gap (ink, line.toFloat()), 2.0f) << legend.text << " and the line at " << line.toString();
        EXPECT_GE (gap (ink, flatCurve), 2.0f) << legend.text;
        for (const auto& other : inks)
            EXPECT_GE (gap (ink, other), 2.0f) << legend.text;
        inks.push_back (ink);
    }
}

TEST (PanelEqCurve, LowShelfBoostRisesAboveTheDisplayAndIsClipped)
{
    panel::EqCurveSettings settings;
    settings.lowGainDb = 12.0;

    const auto points = panel::eqCurvePoints (settings);
    const auto clip = panel::eqDisplayClip();

    // At 20 Hz, a quarter of the 80 Hz corner, the shelf gives almost its full 12 dB: the point lies
    // near 277 - 4.1625 * 12 = 227.05, above the display's top, so the clip draws it at y = 240.
    EXPECT_NEAR (points.front().y, 227.05f, 0.2f);
    EXPECT_EQ (clip, juce::Rectangle<int> (583, 240, 776, 74));
    EXPECT_LT (points.front().y, static_cast<float> (clip.getY()));
    EXPECT_EQ (juce::jlimit (static_cast<float> (clip.getY()), static_cast<float> (clip.getBottom()), points.front().y), 240.0f);

    // The high end is back on the 0 dB line.
    EXPECT_NEAR (points.back().y, panel::kEqZeroDbY, 0.01f);
}

TEST (PanelEqCurve, ClosedFormMagnitudesAtKnownPoints)
{
    // A bell at its centre gives exactly its gain; a shelf gives its gain far beyond its corner and
    // 1 + (G - 1) * Q at the corner (Q^2 = 0.4998490214).
    panel::EqCurveSettings bell;
    bell.lmGainDb = 6.0;
    bell.lmFreq = 700.0;
    bell.lmQ = 2.5;
    EXPECT_NEAR (panel::eqResponseDb (bell, 700.0), 6.0, 1e-9);

    panel::EqCurveSettings cut;
    cut.hmGainDb = -9.0;
    cut.hmFreq = 4000.0;
    cut.hmQ = 0.7;
    EXPECT_NEAR (panel::eqResponseDb (cut, 4000.0), -9.0, 1e-9);

    panel::EqCurveSettings high;
    high.highGainDb = 8.0;
    high.highFreq = 2000.0;
    EXPECT_NEAR (panel::eqResponseDb (high, 20000.0 * 100.0), 8.0, 1e-3);
    const auto atCorner = 1.0 + (std::pow (10.0, 8.0 / 20.0) - 1.0) * std::sqrt (0.4998490214);
    EXPECT_NEAR (panel::eqResponseDb (high, 2000.0), 20.0 * std::log10 (atCorner), 1e-9);
}

TEST (PanelEqCurve, LevelsAreFlooredAndTheCurveClampedToEighteenDb)
{
    const auto boost = overlappingBands (12.0);
    const auto cut = overlappingBands (-12.0);

    // Overlapping cuts sum to a negative magnitude: floored at 0.001, -60 dB.
    EXPECT_NEAR (panel::eqResponseDb (cut, 500.0), -60.0, 1e-9);

    const auto top = 277.0f - 4.1625f * 18.0f, bottom = 277.0f + 4.1625f * 18.0f;
    float highest = 1000.0f, lowest = 0.0f;

    for (const auto& p : panel::eqCurvePoints (boost))
        highest = std::min (highest, p.y);
    for (const auto& p : panel::eqCurvePoints (cut))
        lowest = std::max (lowest, p.y);

    EXPECT_NEAR (highest, top, 1e-3);
    EXPECT_NEAR (lowest, bottom, 1e-3);
}

TEST (PanelEqCurve, SettingsFollowTheParameters)
{
    HalvaneProcessor processor;
    test::setPlain (processor, params::eqLowGain, 12.0f);
    test::setPlain (processor, params::eqHmFreq, 5000.0f);
    test::setPlain (processor, params::eqHmQ, 2.0f);

    const auto s = panel::eqCurveSettings (processor.getValueTreeState());
    EXPECT_NEAR (s.lowGainDb, 12.0, 1e-4);
    EXPECT_NEAR (s.hmFreq, 5000.0, 1e-3);
    EXPECT_NEAR (s.hmQ, 2.0, 1e-5);
    EXPECT_NEAR (s.lowFreq, 80.0, 1e-4);
    EXPECT_NEAR (s.highFreq, 12000.0, 1e-3);
    EXPECT_NEAR (panel::eqCurvePoints (s).front().y, 227.05f, 0.2f);
}

//==============================================================================
// Knob scales

TEST (PanelTicks, FrequencyScalesSitWhereTheSkewedRangesPutTheirFrequencies)
{
    // Positions from the design's tables: the normalised values of the labelled frequencies.
    const struct { params::Index id; float positions[6]; const char* labels[6]; } cases[] = {
        { params::eqLowFreq, { 0.0f, 0.2618f, 0.4254f, 0.6061f, 0.8190f, 1.0f }, { "40", "50", "80", "150", "300", "500Hz" } },
        { params::eqLmFreq, { 0.0f, 0.3041f, 0.4635f, 0.6808f, 0.8141f, 1.0f }, { "200", "260", "400", "800", "1.2k", "2kHz" } },
        { params::eqHmFreq, { 0.0f, 0.2989f, 0.4353f, 0.6137f, 0.7944f, 1.0f }, { "800", "1.0k", "1.5k", "3k", "6k", "12kHz" } },
        { params::eqHighFreq, { 0.0f, 0.3413f, 0.5173f, 0.7192f, 0.8855f, 1.0f }, { "2k", "2.5k", "4k", "8k", "14k", "20kHz" } },
    };

    for (const auto& c : cases)
    {
        const auto table = panel::ticksFor (c.id);
        ASSERT_EQ (table.count, 6) << params::id (c.id);

        for (int i = 0; i < 6; ++i)
        {
            EXPECT_NEAR (table.marks[i].position, c.positions[i], 6e-5) << params::id (c.id) << " " << i;
            EXPECT_STREQ (table.marks[i].label, c.labels[i]);
        }
    }
}

TEST (PanelTicks, EveryKnobHasAScaleFromStartToEnd)
{
    const params::Index knobs[] = {
        params::inputTrim, params::tubeDrive, params::tubeAge, params::optLevelerAmount,
        params::eqLowFreq, params::eqLowGain, params::eqLmFreq, params::eqLmGain, params::eqLmQ,
        params::eqHmFreq, params::eqHmGain, params::eqHmQ, params::eqHighFreq, params::eqHighGain,
        params::compInput, params::compThreshold, params::compOutput, params::compMix, params::compRatio,
        params::compAttack, params::compRelease, params::tubeSatDrive, params::tubeSatAge,
        params::limiterCeiling, params::limiterRelease, params::msMidGain, params::msSideGain,
        params::outputTrim, params::temperature,
    };
    static_assert (std::size (knobs) == 29);

    int withScale = 0;

    for (int i = 0; i < params::count; ++i)
    {
        const auto id = static_cast<params::Index> (i);
        const auto table = panel::ticksFor (id);
        const auto isKnob = std::find (std::begin (knobs), std::end (knobs), id) != std::end (knobs);

        if (! isKnob)
        {
            EXPECT_EQ (table.count, 0) << params::id (id);
            continue;
        }

        ++withScale;
        ASSERT_GE (table.count, 2) << params::id (id);
        EXPECT_EQ (table.marks[0].position, 0.0f) << params::id (id);
        EXPECT_EQ (table.marks[table.count - 1].position, 1.0f) << params::id (id);

        for (int k = 1; k < table.count; ++k)
            EXPECT_GT (table.marks[k].position, table.marks[k - 1].position) << params::id (id);
    }

    EXPECT_EQ (withScale, 29);

    // A few tables in full, as the design gives them.
    const auto ratio = panel::ticksFor (params::compRatio);
    ASSERT_EQ (ratio.count, 5);
    EXPECT_STREQ (ratio.marks[2].label, "10:1");
    EXPECT_FLOAT_EQ (ratio.marks[2].position, 0.419f);
    const auto temperature = panel::ticksFor (params::temperature);
    ASSERT_EQ (temperature.count, 4);
    EXPECT_STREQ (temperature.marks[3].label, "80C");
    EXPECT_STREQ (panel::ticksFor (params::compOutput).marks[0].label, "off");
    EXPECT_STREQ (panel::ticksFor (params::limiterRelease).marks[1].label, "500ms");
}

TEST (PanelTicks, TickGeometryRoundAKnob)
{
    // The input trim knob (51, 279, 64, 64) on the framework's default arc, 1.2 pi to 2.8 pi:
    // centre (83, 311), radius 32. Ticks run from radius 35 to 40; each label's glyphs lie on the
    // tick's radius, kTickLabelGap beyond its end.
    const auto pi = juce::MathConstants<float>::pi;
    const juce::Rectangle<int> knob (51, 279, 64, 64);
    const auto font = panel::knobScaleFont();
    const auto inkOf = [&font] (const panel::TickGeometry& tick, const char* label)
    {
        return halvane::ui::inkBounds (font, label, tick.labelBox.toFloat(), juce::Justification::centred);
    };

    // Middle: straight up; the label's lowest glyph pixel the gap above the tick's top.
    const auto top = panel::tickGeometry (knob, 1.2f * pi, 2.8f * pi, 0.5f, font, "0dB");
    EXPECT_NEAR (top.line.getStartX(), 83.0f, 1e-4f);
    EXPECT_NEAR (top.line.getStartY(), 276.0f, 1e-4f);
    EXPECT_NEAR (top.line.getEndY(), 271.0f, 1e-4f);
    const auto topInk = inkOf (top, "0dB");
    EXPECT_NEAR (topInk.getCentreX(), 83.0f, 0.6f);
    EXPECT_NEAR (topInk.getBottom(), 271.0f - panel::kTickLabelGap, 0.6f);

    // Start: 216 degrees clockwise from twelve o'clock, down to the left. The glyphs' box is
    // centred on the radius, and its corner nearest the knob clears the tick's end by the gap
    // along the radius.
    const auto s = std::sin (1.2 * juce::MathConstants<double>::pi), c = std::cos (1.2 * juce::MathConstants<double>::pi);
    const auto start = panel::tickGeometry (knob, 1.2f * pi, 2.8f * pi, 0.0f, font, "-12");
    EXPECT_NEAR (start.line.getStartX(), 83.0 + 35.0 * s, 1e-4);
    EXPECT_NEAR (start.line.getStartY(), 311.0 - 35.0 * c, 1e-4);
    EXPECT_NEAR (start.line.getEndX(), 83.0 + 40.0 * s, 1e-4);
    EXPECT_NEAR (start.line.getEndY(), 311.0 - 40.0 * c, 1e-4);
    const auto startInk = inkOf (start, "-12");
    const auto reach = 40.0 + panel::kTickLabelGap + 0.5 * startInk.getWidth() * std::abs (s) + 0.5 * startInk.getHeight() * std::abs (c);
    EXPECT_NEAR (startInk.getCentreX(), 83.0 + reach * s, 0.6);
    EXPECT_NEAR (startInk.getCentreY(), 311.0 - reach * c, 0.6);

    // Three o'clock: a wide label moves out by half its width, so the tick does not run into it.
    const auto side = panel::tickGeometry (knob, 0.0f, 1.0f, 0.5f * pi, font, "20kHz");
    EXPECT_NEAR (inkOf (side, "20kHz").getX(), 83.0f + 40.0f + panel::kTickLabelGap, 0.6f);

    // A box taller than wide: the knob is the square at its top.
    const auto tall = panel::tickGeometry ({ 0, 0, 40, 60 }, 0.0f, 1.0f, 0.0f, font, "0");
    EXPECT_NEAR (tall.line.getStartY(), 20.0f - 23.0f, 1e-4f);
}

TEST (PanelHairlines, SnappedOntoWholePixelsAtEveryScale)
{
    // At each zoom's scale (and a high-density screen's), a 1-unit rectangle or axis-aligned line
    // covers whole pixels, at least one across, within half a pixel of where it was.
    for (const auto scale : { 0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.5f, 2.0f })
    {
        for (const auto& r : { juce::Rectangle<float> (685.0f, 240.0f, 1.0f, 74.0f), juce::Rectangle<float> (583.0f, 277.0f, 776.0f, 1.0f),
                               juce::Rectangle<float> (1206.0f, 645.0f, 212.0f, 1.0f), juce::Rectangle<float> (697.0f, 318.0f, 1.0f, 162.0f) })
        {
            const auto device = panel::snappedToPixels (r, scale).transformedBy (juce::AffineTransform::scale (scale));
            for (const auto edge : { device.getX(), device.getY(), device.getRight(), device.getBottom() })
                EXPECT_NEAR (edge, std::round (edge), 1e-3f) << scale << " " << r.toString();
            EXPECT_GE (device.getWidth(), 1.0f - 1e-3f);
            EXPECT_GE (device.getHeight(), 1.0f - 1e-3f);
            EXPECT_NEAR (device.getX(), r.getX() * scale, 0.5f + 1e-3f);
            EXPECT_NEAR (device.getY(), r.getY() * scale, 0.5f + 1e-3f);
        }

        // A vertical and a horizontal tick, and a slanted one that keeps its place.
        for (const auto& line : { juce::Line<float> (83.0f, 276.0f, 83.0f, 271.0f), juce::Line<float> (40.0f, 311.0f, 45.0f, 311.0f) })
        {
            const auto stroke = panel::snappedHairline (line, 1.0f, scale);
            const auto pixels = stroke.thickness * scale;
            EXPECT_NEAR (pixels, std::max (1.0f, std::round (scale)), 1e-4f) << scale;
            const auto across = line.getStartX() == line.getEndX() ? stroke.line.getStartX() : stroke.line.getStartY();
            const auto firstEdge = across * scale - 0.5f * pixels;
            EXPECT_NEAR (firstEdge, std::round (firstEdge), 1e-3f) << scale;
            EXPECT_NEAR (across, line.getStartX() == line.getEndX() ? 83.0f : 311.0f, 0.5f / scale + 1e-3f);
        }
        const juce::Line<float> slanted (10.0f, 10.0f, 14.0f, 13.0f);
        EXPECT_EQ (panel::snappedHairline (slanted, 1.0f, scale).line.getStart(), slanted.getStart());
    }
}

TEST (PanelTextSizes, RaisedTowardsSevenScreenPixelsAsFarAsTheyFit)
{
    // nominal height, zoom, largest height that fits (0: none), expected design height
    struct Case { float nominal, scale, fitsUpTo, expected; };
    const Case cases[] = {
        { 9.0f, 1.0f, 100.0f, 9.0f },     // design size: as drawn
        { 9.0f, 0.75f, 100.0f, 9.5f },    // 7 / 0.75 = 9.33, on the quarter-pixel grid
        { 9.0f, 0.5f, 100.0f, 14.0f },    // half size: twice the screen height
        { 9.0f, 0.5f, 11.1f, 11.0f },     // only as far as it fits
        { 9.0f, 0.5f, 0.0f, 9.0f },       // nothing larger fits: never below the design size
        { 22.0f, 0.5f, 100.0f, 22.0f },   // large enough already
        { 9.0f, 0.0f, 100.0f, 9.0f },     // no zoom known
    };
    for (const auto& c : cases)
    {
        std::vector<float> tried;
        const auto height = panel::legibleTextHeight (c.nominal, c.scale, [&] (float h) { tried.push_back (h); return h <= c.fitsUpTo; });
        EXPECT_FLOAT_EQ (height, c.expected) << c.nominal << " at " << c.scale;
        EXPECT_TRUE (std::is_sorted (tried.rbegin(), tried.rend())) << "largest first";
        for (const auto h : tried)
            EXPECT_GT (h, c.nominal);
    }
    EXPECT_FLOAT_EQ (panel::raisedTextClearance (0.5f), 4.0f);     // two screen pixels
    EXPECT_FLOAT_EQ (panel::raisedTextClearance (1.0f), panel::kLabelClearance);
}
