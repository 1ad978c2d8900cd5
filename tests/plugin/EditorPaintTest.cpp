// The painted panel as the window shows it: switched-off sections darkened, the limiter lamp and
// the gain-reduction ladder lit by what the audio does, the needles fed by the timer, the readout
// over a knob that is held. Pixels are read from the editor drawn at its design size.

#include "EditorTestSupport.h"
#include "plugin/PanelMath.h"
#include "plugin/PanelPainting.h"
#include "tests/ui/ImageSupport.h"
#include "ui/Fonts.h"
#include "ui/QelLookAndFeel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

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
        // The knob's scale among all scales, which come in panel order: the order of the knobs
        // among the content's children.
        size_t knobIndex = 0;
        for (auto* child : editor->getContent().getChildren())
        {
            if (child->getComponentID() == juce::String (knobId) + "Knob")
                break;
            knobIndex += dynamic_cast<juce::Slider*> (child) != nullptr ? 1u : 0u;
        }
        int count = 0;
        const auto scales = editor->knobScales();   // kept: the loop reads into it
        for (const auto& tick : scales[knobIndex])
            count += halvane::test::countPixels (image, tick.labelBox, [] (juce::Colour c) { return brightness (c) > 0.45f; });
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

namespace
{
/** The texts that stay under kMinimumScreenTextHeight on screen at a zoom because a larger size
    would bring them within the clearances of a neighbour (measured; see the size table). */
bool isKnownSmall (int width, const juce::String& owner, const juce::String& text)
{
    struct Small { int width; const char* owner; const char* text; };   // text nullptr: all of the owner's
    static const Small kSmall[] = {
        // 75 %: the VCA knobs' and the limiter's scales sit tight between their neighbours.
        { 1080, "compRatioKnob", nullptr }, { 1080, "compAttackKnob", nullptr }, { 1080, "compReleaseKnob", nullptr },
        { 1080, "limiterCeilingKnob", nullptr }, { 1080, "limiterReleaseKnob", nullptr },
        // 50 %: the scales of these knobs, and a few captions and printed texts.
        { 720, "compRatioKnob", nullptr }, { 720, "compAttackKnob", nullptr }, { 720, "compReleaseKnob", nullptr },
        { 720, "limiterCeilingKnob", nullptr }, { 720, "limiterReleaseKnob", nullptr },
        { 720, "compInputKnob", nullptr }, { 720, "compThresholdKnob", nullptr }, { 720, "compOutputKnob", nullptr },
        { 720, "compMixKnob", nullptr }, { 720, "msMidGainKnob", nullptr }, { 720, "msSideGainKnob", nullptr },
        { 720, "eqLmFreqKnob", nullptr }, { 720, "eqLmGainKnob", nullptr }, { 720, "eqLmQKnob", nullptr },
        { 720, "eqHmFreqKnob", nullptr }, { 720, "eqHmGainKnob", nullptr }, { 720, "eqHmQKnob", nullptr },
        { 720, "compReleaseLabel", nullptr }, { 720, "temperatureLabel", nullptr }, { 720, "matchGainLabel", nullptr },
        { 720, "panel", "OPT LEVELER" }, { 720, "panel", "Analog Modeling Powered by Tavrin" },
    };
    for (const auto& small : kSmall)
        if (small.width == width && owner == small.owner && (small.text == nullptr || text == small.text))
            return true;
    return false;
}
} // namespace

TEST_F (EditorPaint, TextsTouchNoOtherTextTickOrKnobAtEveryZoom)
{
    // Every knob's scale numbers, as the panel prints them at each zoom, keep clear of every other
    // number and caption, of every tick (a tick beside a number reads as a sign) and of every knob
    // with its well; the captions and printed texts keep clear of each other and of the wells.
    // Checked in design coordinates with the clearances the layout keeps (2 px between glyphs,
    // 3 px from a tick's centre line), which leave a pixel at half size. With
    // HALVANE_TEXT_SIZE_TABLE=1 it prints every text's height on screen at each zoom.
    namespace panel = halvane::panel;
    struct Zoom { int width, height; };
    for (const auto zoom : { Zoom { 1440, 800 }, Zoom { 1080, 600 }, Zoom { 720, 400 } })
    {
        editor->setSize (zoom.width, zoom.height);
        const auto scale = static_cast<float> (zoom.width) / 1440.0f;
        SCOPED_TRACE (juce::String (zoom.width) + " x " + juce::String (zoom.height));

        const auto scales = editor->knobScales();

        struct Text { juce::String owner, text; juce::Rectangle<float> ink; bool onScale; float height; };
        struct Well { juce::String owner; juce::Point<float> centre; float radius; };
        std::vector<Text> texts;
        std::vector<std::pair<juce::String, juce::Line<float>>> ticks;
        std::vector<Well> wells;

        size_t knobIndex = 0;
        for (auto* child : editor->getContent().getChildren())
        {
            if (dynamic_cast<juce::Slider*> (child) != nullptr)
            {
                const auto id = child->getComponentID();
                const auto parameter = static_cast<halvane::params::Index> (
                    halvane::params::indexOf (id.upToLastOccurrenceOf ("Knob", false, false).toRawUTF8()));
                const auto marks = panel::ticksFor (parameter);
                const auto font = editor->knobScaleFontOf (knobIndex);
                ASSERT_LT (knobIndex, scales.size());
                ASSERT_EQ (scales[knobIndex].size(), static_cast<size_t> (marks.count)) << id;

                const auto b = child->getBounds().toFloat();
                const auto side = std::min (b.getWidth(), b.getHeight());
                wells.push_back ({ id, { b.getCentreX(), b.getY() + side / 2.0f }, side / 2.0f + 2.0f });
                for (int i = 0; i < marks.count; ++i)
                {
                    const auto& tick = scales[knobIndex][static_cast<size_t> (i)];
                    texts.push_back ({ id, marks.marks[i].label,
                                       halvane::ui::inkBounds (font, marks.marks[i].label, tick.labelBox.toFloat(), juce::Justification::centred),
                                       true, font.getHeight() });
                    ticks.push_back ({ id, tick.line });
                }
                ++knobIndex;
            }
            else if (const auto* caption = dynamic_cast<juce::Label*> (child); caption != nullptr && caption->isVisible())
            {
                texts.push_back ({ child->getComponentID(), caption->getText(),
                                   halvane::ui::inkBounds (caption->getFont(), caption->getText(), caption->getBounds().toFloat(),
                                                           caption->getJustificationType()),
                                   false, caption->getFont().getHeight() });
            }
        }
        ASSERT_EQ (knobIndex, 29u);

        // The printed texts of the plates.
        std::vector<panel::PanelText> printed;
        for (const auto& [plate, title] : { std::pair<juce::Rectangle<int>, const char*> { { 12, 10, 1416, 200 }, "VU METER" },
                                            { { 12, 216, 300, 278 }, "TUBE INPUT" }, { { 318, 216, 130, 278 }, "OPT LEVELER" },
                                            { { 454, 216, 974, 278 }, "PARAMETRIC EQ" }, { { 12, 500, 700, 280 }, "COMPRESSOR - VARI-MU" },
                                            { { 718, 500, 150, 280 }, "TUBE SAT" }, { { 874, 500, 160, 280 }, "LIMITER" },
                                            { { 1040, 500, 150, 280 }, "M/S" }, { { 1196, 500, 232, 280 }, "OUTPUT" } })
            printed.push_back (panel::sectionTitle (plate, title, scale));
        for (const auto& group : { panel::titleBandTexts (scale), panel::eqBandCaptions (scale), panel::footerTexts ("0.1.0", scale) })
            printed.insert (printed.end(), group.begin(), group.end());
        for (const auto& t : printed)
            texts.push_back ({ "panel", t.text, halvane::ui::inkBounds (t.font, t.text, t.box.toFloat(), t.justification), false,
                               t.font.getHeight() });

        for (size_t i = 0; i < texts.size(); ++i)
        {
            const auto& label = texts[i];
            const auto name = label.owner + " '" + label.text + "'";
            // Every text is at least as large as at the design size, and at least
            // kMinimumScreenTextHeight on screen except where it would not fit (the exceptions below).
            EXPECT_GE (label.height + 1e-3f, label.onScale ? panel::kKnobScaleHeight : 7.0f) << name;
            if (! isKnownSmall (zoom.width, label.owner, label.text))
            {
                EXPECT_GE (label.height * scale, panel::kMinimumScreenTextHeight - 0.01f) << name << " on screen";
            }
            if (std::getenv ("HALVANE_TEXT_SIZE_TABLE") != nullptr)
                std::cout << zoom.width << "x" << zoom.height << "  " << juce::String (label.height * scale, 2) << " px  "
                          << (label.height * scale < panel::kMinimumScreenTextHeight - 0.01f ? "SMALL  " : "       ") << name << "\n";

            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_GE (panel::gapBetween (label.ink, texts[j].ink), label.onScale || texts[j].onScale ? panel::kLabelClearance : 1.0f)
                    << name << " and " << texts[j].owner << " '" << texts[j].text << "'";
            for (const auto& well : wells)
                EXPECT_GE (panel::gapBetween (label.ink, { well.centre, well.centre }), well.radius + 1.0f) << name << " and " << well.owner;
            if (! label.onScale)
                continue;
            for (const auto& [owner, line] : ticks)
                EXPECT_GE (panel::gapBetween (line, label.ink), panel::kLabelTickClearance) << name << " and a tick of " << owner;
        }
    }
}

TEST_F (EditorPaint, HairlinesAreOneSharpPixelAtHalfSize)
{
    // The equaliser grid's 50 Hz line (x = 685) and the first band separator (x = 697) fall
    // between two pixels at half size: at 720 x 400 each is one column as strong as the line at
    // full size, not two columns at half strength.
    const auto contrastAt = [] (const juce::Image& image, int x, int y) {
        return std::abs (brightness (image.getPixelAt (x, y)) - brightness (image.getPixelAt (x - 3, y)));
    };
    const auto full = draw();
    editor->setSize (720, 400);
    const auto half = draw();

    struct Line { int x, y; };
    for (const auto& line : { Line { 685, 258 }, Line { 697, 470 } })
    {
        const auto strength = contrastAt (full, line.x, line.y);
        ASSERT_GT (strength, 0.02f) << line.x;
        std::vector<float> columns;
        for (int x = line.x / 2 - 1; x <= line.x / 2 + 1; ++x)
            columns.push_back (contrastAt (half, x, line.y / 2));
        std::sort (columns.begin(), columns.end());
        EXPECT_GT (columns[2], 0.8f * strength) << line.x;   // one full column
        EXPECT_LT (columns[1], 0.3f * strength) << line.x;   // and no second one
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

namespace
{
/** The buttons and switches whose texts stay under seven pixels on screen at a zoom: their room
    beside the lamp and plate, or up to the next control, is too narrow (measured). */
bool isKnownSmallButton (int width, const juce::String& componentId)
{
    static const std::pair<int, const char*> kSmall[] = {
        { 1080, "msModeButtons1" },
        { 720, "msModeButtons0" }, { 720, "msModeButtons1" }, { 720, "outTransformerButtons0" }, { 720, "outTransformerButtons1" },
        { 720, "outTransformerButtons2" }, { 720, "oversampleButtons0" }, { 720, "compTypeToggle" }, { 720, "compScHpfToggle" },
        { 720, "eqCompOrderToggle" }, { 720, "compStereoLinkToggle" }, { 720, "eqEnabledToggle" }, { 720, "optLevelerEnabledToggle" },
        { 720, "zoomButtons0" }, { 720, "zoomButtons1" }, { 720, "zoomButtons2" },
    };
    for (const auto& [w, id] : kSmall)
        if (w == width && componentId == id)
            return true;
    return false;
}
} // namespace

TEST_F (EditorPaint, ButtonAndSwitchTextsReachSevenPixelsWhereTheyFitAndKeepOffTheirNeighbours)
{
    // At each zoom every button's and switch's text is drawn at least as large as at the design
    // size, reaches seven pixels on screen unless its room is too narrow, and stays within its
    // button and short of a neighbour that starts inside the button's bounds.
    std::map<juce::String, float> designHeights;
    struct Zoom { int width, height; };
    for (const auto zoom : { Zoom { 1440, 800 }, Zoom { 1080, 600 }, Zoom { 720, 400 } })
    {
        editor->setSize (zoom.width, zoom.height);
        const auto scale = static_cast<float> (zoom.width) / 1440.0f;
        auto& content = editor->getContent();
        for (auto* child : content.getChildren())
        {
            const auto* button = dynamic_cast<juce::Button*> (child);
            if (button == nullptr || ! button->isVisible() || button->getButtonText().isEmpty())
                continue;
            const auto id = button->getComponentID() + " '" + button->getButtonText() + "'";
            SCOPED_TRACE (juce::String (zoom.width) + " x " + juce::String (zoom.height) + ": " + id);

            const auto font = halvane::ui::QelLookAndFeel::buttonTextFont (*button);
            const auto h = static_cast<float> (button->getHeight());
            const bool toggle = dynamic_cast<const juce::ToggleButton*> (button) != nullptr;
            const bool group = button->getRadioGroupId() != 0;
            const float textLeft = toggle ? std::min (h, 36.0f) + 24.0f : group ? 1.2f * (h - 2.0f) + 14.0f : 0.0f;
            const auto width = halvane::ui::textWidth (font, button->getButtonText());
            const auto textRight = static_cast<float> (button->getX()) + (toggle || group ? textLeft + width
                                                                                          : (static_cast<float> (button->getWidth()) + width) / 2.0f);

            EXPECT_LE (textRight, static_cast<float> (button->getRight()));
            for (const auto* other : content.getChildren())
                if (other != child && other->isVisible() && other->getY() < button->getBottom() && other->getBottom() > button->getY()
                    && other->getX() > button->getX() + static_cast<int> (textLeft) && other->getX() < button->getRight())
                {
                    EXPECT_LE (textRight, static_cast<float> (other->getX()) - 2.0f) << other->getComponentID();
                }

            if (scale == 1.0f)
                designHeights[id] = font.getHeight();
            else
            {
                EXPECT_GE (font.getHeight(), designHeights[id]) << "never smaller than at the design size";
                if (! isKnownSmallButton (zoom.width, button->getComponentID()))
                {
                    EXPECT_GE (font.getHeight() * scale, halvane::ui::kMinimumScreenTextHeight - 0.01f);
                }
                if (std::getenv ("HALVANE_TEXT_SIZE_TABLE") != nullptr)
                    std::cout << zoom.width << "x" << zoom.height << "  " << juce::String (font.getHeight() * scale, 2) << " px  " << id << "\n";
            }
        }
    }
}

TEST_F (EditorPaint, MeterNamesAndLegendsGrowAtSmallerZooms)
{
    // The meters' names (bold 10 at the design size) reach seven pixels on screen at every zoom;
    // the "VU" legend (bold 11) as far as its 14-unit box allows: six pixels at half size.
    struct Case { int width, height; float nameOnScreen, legendOnScreen; };
    for (const auto c : { Case { 1440, 800, 10.0f, 11.0f }, Case { 1080, 600, 7.5f, 8.25f }, Case { 720, 400, 7.0f, 6.0f } })
    {
        editor->setSize (c.width, c.height);
        const auto scale = static_cast<float> (c.width) / 1440.0f;
        int meters = 0;
        for (auto* child : editor->getContent().getChildren())
            if (const auto* meter = dynamic_cast<NeedleVuMeter*> (child))
            {
                EXPECT_NEAR (meter->nameFont().getHeight() * scale, c.nameOnScreen, 0.13f) << meter->label << " at " << c.width;
                EXPECT_NEAR (meter->legendFont().getHeight() * scale, c.legendOnScreen, 0.13f) << meter->label << " at " << c.width;
                EXPECT_LE (halvane::ui::textWidth (meter->nameFont(), meter->label), static_cast<float> (meter->getWidth()));
                ++meters;
            }
        EXPECT_EQ (meters, 4);
    }
}
