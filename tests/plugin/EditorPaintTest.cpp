// The painted panel as the window shows it: switched-off sections darkened, the limiter lamp and
// the gain-reduction ladder lit by what the audio does, the needles fed by the timer, the readout
// over a knob that is held. Pixels are read from the editor drawn at its design size.

#include "EditorTestSupport.h"
#include "plugin/PanelMath.h"
#include "tests/ui/ImageSupport.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

using halvane::test::EditorTest;

namespace
{
float brightness (juce::Colour c) { return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f; }

/** Mean brightness of an area. */
float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += brightness (image.getPixelAt (x, y));
    return static_cast<float> (sum / area.getWidth() / area.getHeight());
}

int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return halvane::test::countPixels (image, area, [&] (juce::Colour c) { return halvane::test::colourDistance (c, colour) <= tolerance; });
}

/** A plain area of each switchable section's plate (no control, label or scale on it). */
struct SectionPatch
{
    const char* toggle;
    juce::Rectangle<int> patch;
};

const SectionPatch kSwitchableSections[] = {
    { "optLevelerEnabledToggle", { 330, 300, 100, 40 } },
    { "compEnabledToggle", { 30, 740, 380, 25 } },
    { "tubeSatEnabledToggle", { 730, 730, 120, 30 } },
    { "limiterEnabledToggle", { 890, 730, 130, 30 } },
    { "msEnabledToggle", { 1055, 745, 120, 20 } },
    { "eqEnabledToggle", { 470, 440, 20, 30 } },
};

/** Plain areas of the sections that have no switch: tube input, top band, output. */
const juce::Rectangle<int> kAlwaysBright[] = { { 30, 460, 80, 20 }, { 130, 150, 180, 20 }, { 1210, 750, 200, 20 } };
} // namespace

class EditorPaint : public EditorTest
{
protected:
    juce::Image draw()
    {
        editor->timerCallback();
        return halvane::test::render (*editor);
    }

    /** Runs a sine through the processor for a while, as a host would. */
    void play (float amplitude, double seconds)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const int blocks = static_cast<int> (seconds * 48000.0 / 512.0);
        for (int block = 0, n = 0; block < blocks; ++block)
        {
            for (int i = 0; i < 512; ++i, ++n)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * n / 48000.0)));
            processor.processBlock (buffer, midi);
        }
    }
};

TEST_F (EditorPaint, SwitchedOffSectionsAreDarkerAndTheOthersUnchanged)
{
    const auto switchAll = [this] (float value)
    {
        for (const auto& s : kSwitchableSections)
            setPlain (juce::String (s.toggle).upToLastOccurrenceOf ("Toggle", false, false).toRawUTF8(), value);
    };
    switchAll (1.0f);
    const auto on = draw();
    switchAll (0.0f);
    const auto off = draw();
    halvane::test::keepSnapshot (off, "editor-sections-off");

    // Black at alpha 0x66 over the plate leaves 60 % of its brightness.
    for (const auto& s : kSwitchableSections)
    {
        const auto bright = meanBrightness (on, s.patch), dark = meanBrightness (off, s.patch);
        EXPECT_GT (bright, 0.02f) << s.toggle;
        EXPECT_NEAR (dark / bright, 0.6f, 0.08f) << s.toggle;
    }
    for (const auto& area : kAlwaysBright)
        EXPECT_NEAR (meanBrightness (off, area), meanBrightness (on, area), 0.002f) << area.toString();
}

TEST_F (EditorPaint, LimiterLampLightsWhileTheLimiterActs)
{
    const juce::Rectangle<int> lamp (914, 597, 6, 6);

    const auto idle = draw();
    EXPECT_EQ (pixelsNear (idle, lamp, halvane::ui::kLedRed, 12), 0);
    EXPECT_GT (pixelsNear (idle, lamp, halvane::ui::kLedOff, 8), 20);

    setPlain ("limiterCeiling", 0.3f);   // -14 dB
    play (0.9f, 0.5);
    ASSERT_TRUE (processor.isLimiterActive());
    const auto acting = draw();
    EXPECT_GT (pixelsNear (acting, lamp, halvane::ui::kLedRed, 12), 20);
}

TEST_F (EditorPaint, LimiterLampIsDarkenedWithItsSection)
{
    // The unlit lamp's centre: with the limiter switched off it is darkened like the plate round
    // it (black at alpha 0x66 leaves 60 %), not drawn over the darkening.
    const auto lampCentre = [this] { return draw().getPixelAt (917, 600); };
    setPlain ("limiterEnabled", 1.0f);
    const auto on = lampCentre();
    setPlain ("limiterEnabled", 0.0f);
    const auto off = lampCentre();

    EXPECT_EQ (halvane::test::colourDistance (on, halvane::ui::kLedOff), 0);
    EXPECT_NEAR (off.getRed(), 0.6f * on.getRed(), 2.0f);
    EXPECT_NEAR (off.getGreen(), 0.6f * on.getGreen(), 2.0f);
    EXPECT_NEAR (off.getBlue(), 0.6f * on.getBlue(), 2.0f);
}

TEST_F (EditorPaint, KnobScalesAreDrawnAtTheirKnobsStrength)
{
    // Each compressor type dims the other type's knobs to 30 %; their scale labels go with them.
    const auto brightLabelPixels = [this] (const juce::Image& image, const char* knobId)
    {
        const auto& knob = find<juce::Slider> (juce::String (knobId) + "Knob");
        const auto arc = knob.getRotaryParameters();
        const auto ticks = halvane::panel::ticksFor (static_cast<halvane::params::Index> (halvane::params::indexOf (knobId)));
        int count = 0;
        for (int i = 0; i < ticks.count; ++i)
            count += halvane::test::countPixels (image, halvane::panel::tickGeometry (knob.getBounds(), arc.startAngleRadians,
                                                                                      arc.endAngleRadians, ticks.marks[i].position).labelBox,
                                                 [] (juce::Colour c) { return brightness (c) > 0.45f; });
        return count;
    };

    for (const bool vca : { false, true })
    {
        setPlain ("compType", vca ? 1.0f : 0.0f);
        const auto image = draw();
        for (const auto& [knob, variMuKnob] : { std::pair ("compInput", true), std::pair ("compRatio", false),
                                                std::pair ("compAttack", false), std::pair ("compRelease", false) })
        {
            if (variMuKnob != vca)
            {
                EXPECT_GT (brightLabelPixels (image, knob), 10) << knob << (vca ? " in VCA" : " in Vari-Mu");
            }
            else
            {
                EXPECT_EQ (brightLabelPixels (image, knob), 0) << knob << (vca ? " in VCA" : " in Vari-Mu");
            }
        }
    }
}

TEST_F (EditorPaint, GainReductionLadderLightsUnderCompression)
{
    const auto segmentCentre = [] (int segment, int y) { return juce::Rectangle<int> (472 + 11 * segment + 3, y + 2, 4, 2); };

    const auto idle = draw();
    for (const int y : { 718, 726 })
        EXPECT_GT (pixelsNear (idle, segmentCentre (0, y), halvane::ui::kLedOff, 6), 6) << y;

    setPlain ("compThreshold", 0.0f);   // -40 dB
    setPlain ("compInput", 1.0f);
    play (0.5f, 1.0);
    const auto compressing = draw();
    halvane::test::keepSnapshot (compressing, "editor-compressing");

    // The lit count follows each channel's reduction: the first segment green, the one past the
    // lit ones dark.
    for (const auto& [channel, y] : { std::pair<int, int> (0, 718), std::pair<int, int> (1, 726) })
    {
        const auto gr = processor.compGainReductionDb.get (channel);
        ASSERT_LT (gr, -3.0f) << channel;
        const int lit = static_cast<int> (std::min (-gr, 30.0f) / 30.0f * 20.0f);
        EXPECT_GT (pixelsNear (compressing, segmentCentre (0, y), halvane::ui::kLedGreen, 12), 6) << channel;
        if (lit < 20)
        {
            EXPECT_GT (pixelsNear (compressing, segmentCentre (lit, y), halvane::ui::kLedOff, 6), 6) << channel;
        }
    }
}

TEST_F (EditorPaint, TimerFeedsTheNeedlesFromTheRmsLevels)
{
    auto& inL = find<NeedleVuMeter> ("inputMeterL");
    auto& outR = find<NeedleVuMeter> ("outputMeterR");
    editor->timerCallback();
    EXPECT_FLOAT_EQ (inL.needleDb, -20.0f);

    play (0.1f, 1.0);   // about -23 dBFS RMS, -5 VU
    const auto level = processor.inputRmsDb.get (0);
    for (int tick = 0; tick < 30; ++tick)
        editor->timerCallback();
    EXPECT_NEAR (inL.needleDb, level + 18.0f, 0.05f);
    EXPECT_GT (outR.needleDb, -20.0f);
}

TEST_F (EditorPaint, HeldKnobShowsItsReadoutAboveIt)
{
    auto& knob = find<juce::Slider> ("compReleaseKnob");
    setPlain ("compType", 1.0f);   // release belongs to VCA
    setPlain ("compRelease", 0.5f);
    const auto readoutArea = juce::Rectangle<int> (knob.getX() - 10, knob.getY() - 22, knob.getWidth() + 20, 16);

    const auto before = draw();
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (halvane::test::mouseEventAt (knob, centre, juce::ModifierKeys::leftButtonModifier, centre));
    const auto held = draw();
    knob.mouseUp (halvane::test::mouseEventAt (knob, centre, juce::ModifierKeys(), centre));
    const auto released = draw();

    EXPECT_EQ (pixelsNear (before, readoutArea, halvane::ui::kAccentColour, 30), 0);
    EXPECT_GT (pixelsNear (held, readoutArea, halvane::ui::kAccentColour, 30), 20);
    EXPECT_EQ (pixelsNear (released, readoutArea, halvane::ui::kAccentColour, 30), 0);
}
