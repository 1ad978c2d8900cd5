// The needle meter: its ballistics and scale mapping, its geometry, and what it paints.
#include "ui/NeedleVuMeter.h"

#include "ImageSupport.h"
#include "plugin/PluginProcessor.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace halvane;

namespace
{

constexpr float kSilenceDbfs = -100.0f;

/** A meter at the editor's size, fed like the editor's timer feeds it. */
struct Meter
{
    Meter()
    {
        meter.setSize (160, 135);
        meter.label = "IN L";
        meter.referenceDb = -18.0f;
    }

    void feed (float levelDbfs, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            meter.advance (levelDbfs);
    }

    NeedleVuMeter meter;
};

/** The pixel position at radius rho and angle theta about the pivot of a 160 x 135 meter. */
juce::Point<int> onDial (float rho, float theta)
{
    const auto g = vu::meterGeometry (160, 135);
    return { juce::roundToInt (g.pivotX + rho * std::sin (theta)), juce::roundToInt (g.pivotY - rho * std::cos (theta)) };
}

int brightness (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    return c.getRed() + c.getGreen() + c.getBlue();
}

} // namespace

TEST (NeedleBallistics, TargetIsTheLevelAboveTheReferenceClampedToTheScale)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const struct { float level; float target; } cases[] = {
        { kSilenceDbfs, -20.0f }, { -38.0f, -20.0f }, { -30.0f, -12.0f }, { -21.0f, -3.0f }, { -18.0f, 0.0f },
        { -15.0f, 3.0f }, { 0.0f, 3.0f }, { inf, 3.0f }, { -inf, -20.0f }, { std::nanf (""), -20.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (vu::targetVu (c.level, -18.0f), c.target) << c.level;

    EXPECT_FLOAT_EQ (vu::targetVu (-10.0f, -10.0f), 0.0f);
}

TEST (NeedleBallistics, StepIsAHundredMillisecondTimeConstantAtThirtyTicksPerSecond)
{
    EXPECT_NEAR (vu::kNeedleStep, 1.0 - std::exp (-(1.0 / 30.0) / 0.1), 1e-7);
}

TEST (NeedleBallistics, SettlesWhereTheLevelPutsIt)
{
    const struct { float level; float vu; float angle; } cases[] = {
        { kSilenceDbfs, -20.0f, -0.8727f },   // the left end stop
        { -18.0f, 0.0f, 0.645f },             // 0 VU, 37 degrees right of vertical
        { 0.0f, 3.0f, 0.8727f },              // clamped to the right end stop
    };

    for (const auto& c : cases)
    {
        Meter m;
        m.feed (c.level, 200);
        EXPECT_FLOAT_EQ (m.meter.targetDb, c.vu) << c.level;
        EXPECT_NEAR (m.meter.needleDb, c.vu, 1e-3f) << c.level;
        EXPECT_NEAR (vu::needleAngle (m.meter.needleDb), c.angle, 1e-3f) << c.level;
    }
}

TEST (NeedleBallistics, JumpFromTheLeftStopToZeroVu)
{
    Meter m;
    ASSERT_EQ (m.meter.needleDb, -20.0f);

    m.feed (-18.0f, 1);
    EXPECT_NEAR (m.meter.needleDb, -14.33f, 0.005f);

    // Within 1 VU after nine ticks (0.3 s), not yet after eight.
    m.feed (-18.0f, 7);
    EXPECT_LT (m.meter.needleDb, -1.0f);
    m.feed (-18.0f, 1);
    EXPECT_GT (m.meter.needleDb, -1.0f);
    EXPECT_LT (m.meter.needleDb, 0.0f);
}

TEST (NeedleBallistics, LandsExactlyOnItsTargetWithinASecondAndStaysStill)
{
    // Each tick moves the needle (and so repaints the meter) until it lands; from then on it is
    // still. Landing from a full swing takes 24 ticks (0.8 s), the last step under a hundredth of
    // a VU.
    const struct { float from, level, to; } cases[] = {
        { -20.0f, -18.0f, 0.0f }, { 0.0f, kSilenceDbfs, -20.0f }, { -20.0f, 0.0f, 3.0f }, { 3.0f, kSilenceDbfs, -20.0f },
    };
    for (const auto& c : cases)
    {
        Meter m;
        m.meter.needleDb = c.from;
        int ticks = 0;
        for (; ticks < 100 && m.meter.needleDb != c.to; ++ticks)
        {
            const auto before = m.meter.needleDb;
            m.feed (c.level, 1);
            EXPECT_NE (m.meter.needleDb, before) << c.from << " -> " << c.to << ", tick " << ticks;
        }
        EXPECT_EQ (m.meter.needleDb, c.to) << c.from << " -> " << c.to;
        EXPECT_LE (ticks, 24) << c.from << " -> " << c.to;
        EXPECT_GE (ticks, 20) << c.from << " -> " << c.to;   // still the 100 ms ballistics, not a jump
    }
}

TEST (NeedleBallistics, FedFromTheProcessorsInputLevel)
{
    // A sine at -18 dBFS RMS (peak 0.1777) through a freshly prepared processor: the input meter
    // reads it, and the needle fed with that value rests at 0 VU.
    HalvaneProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    const auto amplitude = static_cast<float> (std::pow (10.0, -18.0 / 20.0) * std::sqrt (2.0));
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int n = 0;

    for (int block = 0; block < 4 * 48000 / 512; ++block)
    {
        for (int i = 0; i < 512; ++i, ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * n / 48000.0)));

        processor.processBlock (buffer, midi);
    }

    Meter m;
    m.feed (processor.inputRmsDb.get (0), 60);
    EXPECT_NEAR (processor.inputRmsDb.get (0), -18.0f, 0.1f);
    EXPECT_NEAR (m.meter.needleDb, 0.0f, 0.1f);
}

TEST (NeedleBallistics, NeedleAngleIsLinearInDbAndClamped)
{
    const struct { float vu; double angle; } cases[] = {
        { -20.0f, -0.8727 }, { -8.5f, 0.0 }, { 0.0f, (40.0 / 23.0 - 1.0) * 0.8727 }, { 3.0f, 0.8727 },
        { -40.0f, -0.8727 }, { 10.0f, 0.8727 }, { std::nanf (""), -0.8727 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (vu::needleAngle (c.vu), c.angle, 1e-6) << c.vu;
}

TEST (NeedleMeter, GeometryAtTheDesignSize)
{
    const auto g = vu::meterGeometry (160, 135);
    EXPECT_FLOAT_EQ (g.faceHeight, 119.0f);
    EXPECT_NEAR (g.radius, 73.78f, 1e-4f);
    EXPECT_FLOAT_EQ (g.pivotX, 80.0f);
    EXPECT_NEAR (g.pivotY, 104.72f, 1e-4f);
}

TEST (NeedleMeter, ScaleNumbersTouchNeitherEachOtherNorAMark)
{
    // The numbers' glyphs keep two pixels from each other, from the arc with its red zone and
    // from the ticks (their stroke's edge), at the editor's size: a pixel still at half size.
    // Each stays near its own tick and in scale order along the arc, inside the face.
    const auto g = vu::meterGeometry (160, 135);
    const auto font = vu::scaleLabelFont();
    const auto labels = vu::scaleLabels (160, 135);
    const std::vector<juce::String> texts { "-20", "-10", "-7", "-5", "-3", "0", "+1", "+3" };
    ASSERT_EQ (labels.size(), texts.size());

    const auto gap = [] (juce::Rectangle<float> a, juce::Rectangle<float> b) {
        const auto dx = std::max ({ 0.0f, b.getX() - a.getRight(), a.getX() - b.getRight() });
        const auto dy = std::max ({ 0.0f, b.getY() - a.getBottom(), a.getY() - b.getBottom() });
        return std::hypot (dx, dy);
    };
    const auto lineGap = [&gap] (juce::Line<float> line, juce::Rectangle<float> r) {
        auto nearest = std::numeric_limits<float>::max();
        for (int i = 0; i <= 100; ++i)
        {
            const auto p = line.getPointAlongLineProportionally (static_cast<float> (i) / 100.0f);
            nearest = std::min (nearest, gap ({ p, p }, r));
        }
        return nearest;
    };
    const auto angleOf = [&g] (juce::Point<float> p) { return std::atan2 (p.x - g.pivotX, g.pivotY - p.y); };

    std::vector<juce::Rectangle<float>> inks;
    for (const auto& label : labels)
        inks.push_back (halvane::ui::inkBounds (font, label.text, label.box.toFloat(), juce::Justification::centred));

    for (size_t i = 0; i < labels.size(); ++i)
    {
        const auto& ink = inks[i];
        EXPECT_EQ (labels[i].text, texts[i]);
        EXPECT_GT (ink.getWidth(), 2.0f) << texts[i];
        EXPECT_TRUE (juce::Rectangle<float> (1.0f, 1.0f, 158.0f, g.faceHeight - 2.0f).contains (ink)) << texts[i];

        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_GE (gap (ink, inks[j]), vu::kScaleLabelClearance) << texts[i] << " and " << texts[j];

        for (const auto& tick : vu::scaleTicks (g))
            EXPECT_GE (lineGap (tick.line, ink) - 0.5f * tick.thickness, 2.0f) << texts[i];

        // The arc's outer edge is the red zone's, 3 px outside the radius: the glyphs' box corner
        // nearest the pivot lies beyond it.
        const auto nearestToPivot = juce::Point<float> (std::clamp (g.pivotX, ink.getX(), ink.getRight()),
                                                        std::clamp (g.pivotY, ink.getY(), ink.getBottom()));
        EXPECT_GE (nearestToPivot.getDistanceFrom ({ g.pivotX, g.pivotY }), g.radius + 3.0f + vu::kScaleLabelClearance - 0.01f)
            << texts[i];

        const auto tickAngle = vu::needleAngle (texts[i].getFloatValue());
        EXPECT_NEAR (angleOf (ink.getCentre()), tickAngle, 0.21f) << texts[i];   // 12 degrees
        if (i > 0)
        {
            EXPECT_GT (angleOf (ink.getCentre()), angleOf (inks[i - 1].getCentre())) << texts[i];
        }
    }
}

TEST (NeedleMeter, PaintsTheNeedleWhereTheLevelPutsIt)
{
    for (const auto level : { kSilenceDbfs, -18.0f, 0.0f })
    {
        Meter m;
        m.feed (level, 200);
        const auto image = test::render (m.meter);
        test::keepSnapshot (image, "needle-meter-" + juce::String (juce::roundToInt (m.meter.targetDb)) + "vu");
        test::keepSnapshot (test::render (m.meter, 4.0f), "needle-meter-" + juce::String (juce::roundToInt (m.meter.targetDb)) + "vu-x4");

        // Halfway along the needle there is needle gold; where the other needle positions would
        // be, there is none.
        for (const auto vuAt : { -20.0f, 0.0f, 3.0f })
        {
            const auto p = onDial (40.0f, vu::needleAngle (vuAt));
            const auto gold = test::countNear (image, juce::Rectangle<int> (3, 3).withCentre (p), m.meter.needleColour, 60);

            if (vuAt == m.meter.targetDb)
            {
                EXPECT_GT (gold, 0) << "needle missing at " << vuAt << " VU";
            }
            else
            {
                EXPECT_EQ (gold, 0) << "needle drawn at " << vuAt << " VU while at " << m.meter.targetDb;
            }
        }
    }
}

TEST (NeedleMeter, PaintsScaleRedZoneLabelsAndGlass)
{
    Meter m;
    m.feed (-18.0f, 200);
    const auto image = test::render (m.meter);
    const auto g = vu::meterGeometry (160, 135);

    // The red zone lies just outside the scale arc from 0 VU up, and not below 0 VU.
    const auto reddish = [&image] (juce::Point<int> p) {
        const auto c = image.getPixelAt (p.x, p.y);
        return c.getRed() > c.getGreen() + 25;
    };
    EXPECT_TRUE (reddish (onDial (g.radius + 2.5f, vu::needleAngle (1.5f))));
    EXPECT_FALSE (reddish (onDial (g.radius + 2.5f, vu::needleAngle (-5.0f))));

    // The scale arc runs along the radius below 0 VU.
    EXPECT_GT (test::countNear (image, juce::Rectangle<int> (3, 3).withCentre (onDial (g.radius, vu::needleAngle (-12.0f))),
                                m.meter.scaleColour, 90), 0);

    // Text was drawn, so fonts were found: the name under the face, the tick labels, "VU".
    EXPECT_GT (test::countNear (image, { 0, 120, 160, 15 }, m.meter.labelColour, 60), 15);
    EXPECT_GT (test::countNear (image, juce::Rectangle<int> (28, 12).withCentre (onDial (g.radius + 14.0f, vu::needleAngle (-10.0f))),
                                m.meter.tickLabelColour, 25), 3);
    EXPECT_GT (test::countNear (image, { 66, 78, 28, 14 }, m.meter.vuTextColour, 40), 10);

    // The glass streak brightens its left half only.
    EXPECT_GT (brightness (image, 70, 6), brightness (image, 100, 6) + 8);
    EXPECT_NEAR (brightness (image, 100, 6), brightness (image, 100, 9), 4);
}

TEST (NeedleMeter, TooSmallToDrawDrawsNothing)
{
    for (const auto& size : { juce::Point<int> (29, 135), juce::Point<int> (160, 29) })
    {
        NeedleVuMeter meter;
        meter.setSize (size.x, size.y);

        const juce::Colour untouched (0xff00ff00);
        juce::Image image (juce::Image::ARGB, size.x, size.y, false);
        image.clear (image.getBounds(), untouched);
        {
            juce::Graphics g (image);
            meter.paintEntireComponent (g, false);
        }

        EXPECT_EQ (test::countPixels (image, image.getBounds(), [&] (juce::Colour c) { return c != untouched; }), 0)
            << size.x << " x " << size.y;
    }
}
