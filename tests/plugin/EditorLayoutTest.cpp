// The editor's face: every control, label and caption at its design bounds with its text, the
// content scale at several window widths, and the window's size limits.

#include "EditorTestSupport.h"
#include "plugin/ParameterHelp.h"
#include "ui/QelLookAndFeel.h"
#include "ui/Fonts.h"
#include "plugin/ParameterTable.h"

#include <gtest/gtest.h>

#include <set>

using halvane::test::EditorTest;

namespace
{
struct Expected
{
    const char* componentId;
    const char* text;   // nullptr where the component shows no text of its own (knobs, meters)
    juce::Rectangle<int> bounds;
};

/** The panel as designed: every child of the content component, in design coordinates. */
const std::vector<Expected>& designedPanel()
{
    static const std::vector<Expected> panel {
        // Top bar and meters.
        { "presetBox", "-- Select Preset --", { 66, 62, 240, 22 } },
        { "previousPresetButton", "<", { 40, 62, 22, 22 } },
        { "nextPresetButton", ">", { 310, 62, 22, 22 } },
        { "savePresetButton", "SAVE", { 66, 94, 116, 22 } },
        { "initPresetButton", "INIT", { 190, 94, 116, 22 } },
        { "infoButton", "INFO", { 66, 124, 116, 22 } },
        { "tubeGlowLamp", nullptr, { 145, 248, 32, 32 } },   // tooltip areas over the painted lamps
        { "limiterLamp", nullptr, { 905, 588, 24, 24 } },
        { "zoomButtons0", "50%", { 190, 124, 36, 22 } },
        { "zoomButtons1", "75%", { 230, 124, 36, 22 } },
        { "zoomButtons2", "100%", { 270, 124, 36, 22 } },
        { "matchButton", "MATCH", { 66, 154, 64, 22 } },
        { "matchGainLabel", "--", { 134, 154, 48, 22 } },
        { "slotButtons0", "A", { 190, 154, 26, 22 } },
        { "slotButtons1", "B", { 220, 154, 26, 22 } },
        { "copySlotButton", "A > B", { 250, 154, 56, 22 } },
        { "undoButton", "", { 40, 94, 22, 22 } },
        { "redoButton", "", { 310, 94, 22, 22 } },
        { "inputMeterL", nullptr, { 368, 40, 160, 135 } },
        { "inputMeterR", nullptr, { 540, 40, 160, 135 } },
        { "outputMeterL", nullptr, { 740, 40, 160, 135 } },
        { "outputMeterR", nullptr, { 912, 40, 160, 135 } },
        // Tube input.
        { "inputTrimKnob", nullptr, { 51, 279, 64, 64 } }, { "inputTrimLabel", "IN TRIM", { 45, 357, 76, 16 } },
        { "tubeDriveKnob", nullptr, { 160, 279, 64, 64 } }, { "tubeDriveLabel", "DRIVE", { 154, 357, 76, 16 } },
        { "tubeAgeKnob", nullptr, { 238, 266, 40, 40 } }, { "tubeAgeLabel", "AGE", { 228, 310, 60, 16 } },
        { "tubeVoltageButtons0", "100V", { 40, 382, 80, 18 } },
        { "tubeVoltageButtons1", "200V", { 40, 404, 80, 18 } },
        { "tubeVoltageButtons2", "300V", { 40, 426, 80, 18 } },
        { "tubeTypeButtons0", "Clean", { 188, 382, 80, 18 } },
        { "tubeTypeButtons1", "Warm", { 188, 404, 80, 18 } },
        { "tubeTypeButtons2", "Agssv", { 188, 426, 80, 18 } },
        { "hpfEnabledToggle", "HPF 60Hz", { 122, 461, 110, 16 } },
        // Optical leveler.
        { "optLevelerEnabledToggle", "OPT LVL", { 333, 252, 110, 36 } },
        { "optLevelerAmountKnob", nullptr, { 356, 366, 54, 54 } }, { "optLevelerAmountLabel", "AMOUNT", { 350, 434, 66, 16 } },
        // Equaliser.
        { "eqEnabledToggle", "EQ", { 469, 252, 80, 36 } },
        { "eqLowFreqKnob", nullptr, { 497, 350, 54, 54 } }, { "eqLowFreqLabel", "FREQ", { 491, 418, 66, 16 } },
        { "eqLowGainKnob", nullptr, { 599, 350, 54, 54 } }, { "eqLowGainLabel", "GAIN", { 593, 418, 66, 16 } },
        { "eqLmFreqKnob", nullptr, { 740, 350, 54, 54 } }, { "eqLmFreqLabel", "FREQ", { 734, 418, 66, 16 } },
        { "eqLmGainKnob", nullptr, { 842, 350, 54, 54 } }, { "eqLmGainLabel", "GAIN", { 836, 418, 66, 16 } },
        { "eqLmQKnob", nullptr, { 796, 432, 44, 44 } }, { "eqLmQLabel", "Q", { 790, 476, 56, 16 } },
        { "eqHmFreqKnob", nullptr, { 983, 350, 54, 54 } }, { "eqHmFreqLabel", "FREQ", { 977, 418, 66, 16 } },
        { "eqHmGainKnob", nullptr, { 1085, 350, 54, 54 } }, { "eqHmGainLabel", "GAIN", { 1079, 418, 66, 16 } },
        { "eqHmQKnob", nullptr, { 1039, 432, 44, 44 } }, { "eqHmQLabel", "Q", { 1033, 476, 56, 16 } },
        { "eqHighFreqKnob", nullptr, { 1226, 350, 54, 54 } }, { "eqHighFreqLabel", "FREQ", { 1220, 418, 66, 16 } },
        { "eqHighGainKnob", nullptr, { 1328, 350, 54, 54 } }, { "eqHighGainLabel", "GAIN", { 1322, 418, 66, 16 } },
        // Compressor.
        { "compEnabledToggle", "COMP", { 27, 540, 110, 30 } },
        { "compTypeToggle", "VCA", { 196, 540, 80, 30 } },
        { "eqCompOrderToggle", "EQ>Comp", { 285, 540, 130, 30 } },
        { "compScHpfToggle", "SC HPF", { 402, 540, 100, 30 } },
        { "compStereoLinkToggle", "ST LINK", { 502, 540, 110, 30 } },
        { "compInputKnob", nullptr, { 32, 628, 64, 64 } }, { "compInputLabel", "INPUT", { 26, 706, 76, 16 } },
        { "compThresholdKnob", nullptr, { 122, 628, 64, 64 } }, { "compThresholdLabel", "THRESH", { 116, 706, 76, 16 } },
        { "compOutputKnob", nullptr, { 212, 628, 64, 64 } }, { "compOutputLabel", "OUTPUT", { 206, 706, 76, 16 } },
        { "compMixKnob", nullptr, { 302, 628, 64, 64 } }, { "compMixLabel", "MIX", { 296, 706, 76, 16 } },
        { "compTimeConstButtons0", "FAST", { 382, 624, 90, 22 } },
        { "compTimeConstButtons1", "MED", { 382, 650, 90, 22 } },
        { "compTimeConstButtons2", "SLOW", { 382, 676, 90, 22 } },
        { "compTimeConstCaption", "TC", { 382, 704, 90, 16 } },
        { "compRatioKnob", nullptr, { 482, 638, 44, 44 } }, { "compRatioLabel", "RATIO", { 476, 696, 56, 16 } },
        { "compAttackKnob", nullptr, { 557, 638, 44, 44 } }, { "compAttackLabel", "ATTACK", { 551, 696, 56, 16 } },
        { "compReleaseKnob", nullptr, { 632, 638, 44, 44 } }, { "compReleaseLabel", "RELEASE", { 626, 696, 56, 16 } },
        // Tube saturation.
        { "tubeSatEnabledToggle", "TUBE SAT", { 733, 536, 130, 36 } },
        { "tubeSatDriveKnob", nullptr, { 743, 628, 54, 54 } }, { "tubeSatDriveLabel", "DRIVE", { 737, 696, 66, 16 } },
        { "tubeSatAgeKnob", nullptr, { 813, 618, 34, 34 } }, { "tubeSatAgeLabel", "AGE", { 801, 656, 58, 16 } },
        // Limiter.
        { "limiterEnabledToggle", "LIMITER", { 889, 536, 130, 36 } },
        { "limiterCeilingKnob", nullptr, { 892, 628, 50, 50 } }, { "limiterCeilingLabel", "CEILING", { 886, 692, 62, 16 } },
        { "limiterReleaseKnob", nullptr, { 967, 628, 50, 50 } }, { "limiterReleaseLabel", "RELEASE", { 961, 692, 62, 16 } },
        // Mid/side.
        { "msEnabledToggle", "M/S", { 1055, 536, 130, 36 } },
        { "msModeButtons0", "IRON", { 1048, 596, 68, 22 } },
        { "msModeButtons1", "PRCSN", { 1120, 596, 68, 22 } },
        { "msModeCaption", "MODE", { 1040, 580, 150, 16 } },
        { "msMidGainKnob", nullptr, { 1056, 658, 44, 44 } }, { "msMidGainLabel", "MID", { 1050, 716, 56, 16 } },
        { "msSideGainKnob", nullptr, { 1126, 658, 44, 44 } }, { "msSideGainLabel", "SIDE", { 1120, 716, 56, 16 } },
        // Output.
        { "outputTrimKnob", nullptr, { 1280, 548, 64, 64 } }, { "outputTrimLabel", "OUT TRIM", { 1274, 626, 76, 16 } },
        { "outTransformerButtons0", "PUNCHY", { 1204, 669, 80, 22 } },
        { "outTransformerButtons1", "FAT", { 1288, 669, 62, 22 } },
        { "outTransformerButtons2", "TRANS", { 1354, 669, 72, 22 } },
        { "outTransformerCaption", "OUTPUT XFMR", { 1196, 653, 232, 16 } },
        { "oversampleButtons0", "OFF", { 1218, 725, 60, 22 } },
        { "oversampleButtons1", "x2", { 1282, 725, 60, 22 } },
        { "oversampleButtons2", "x4", { 1346, 725, 60, 22 } },
        { "oversampleCaption", "OS", { 1196, 709, 232, 16 } },
        // Top bar: temperature.
        { "temperatureKnob", nullptr, { 1279, 70, 54, 54 } }, { "temperatureLabel", "TEMPERATURE", { 1256, 138, 100, 16 } },
    };
    return panel;
}

juce::String textOf (juce::Component& c)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return label->getText();
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return button->getButtonText();
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        return box->getTextWhenNothingSelected();
    return {};
}
} // namespace

TEST_F (EditorTest, EveryControlLabelAndCaptionSitsAtItsDesignBoundsWithItsText)
{
    const auto& panel = designedPanel();
    // Knobs and labels, toggles, group buttons, captions, top bar, meters, the loudness match, the
    // preset arrows, the lamps' tooltip areas, A/B and copy, undo and redo.
    ASSERT_EQ (panel.size(), 29u * 2 + 11 + 17 + 4 + 7 + 4 + 2 + 2 + 2 + 3 + 2);

    for (const auto& e : panel)
    {
        auto& c = find (e.componentId);
        EXPECT_EQ (c.getBounds(), e.bounds) << e.componentId;
        EXPECT_TRUE (c.isVisible()) << e.componentId;
        if (e.text != nullptr)
        {
            EXPECT_EQ (textOf (c), juce::String (e.text)) << e.componentId;
        }
    }

    // Nothing else sits in the content, and nothing in it is left unplaced, but for the typed-value
    // field and its message, hidden until a value is typed into a knob.
    EXPECT_EQ (editor->getContent().getNumChildComponents(), static_cast<int> (panel.size()) + 2);
    EXPECT_FALSE (find ("valueEntry").isVisible());
    EXPECT_FALSE (find ("valueEntryMessage").isVisible());
}

TEST_F (EditorTest, EveryControlHasATooltipWithNameValueAndWhatItDoes)
{
    // Every parameter is reached by at least one control, and each control's tooltip names its
    // parameter, gives the current value with its unit and says what it does.
    std::set<int> covered;
    for (auto* child : editor->getContent().getChildren())
    {
        if (dynamic_cast<juce::Slider*> (child) == nullptr && dynamic_cast<juce::Button*> (child) == nullptr)
            continue;
        const auto tooltip = editor->tooltipFor (*child);
        const auto id = child->getComponentID();
        ASSERT_TRUE (tooltip.isNotEmpty()) << id << " has no tooltip";
        if (halvane::params::panelButtonHelpFor (id.toRawUTF8()) != nullptr)
        {
            // The top band's buttons act on presets, the view, the compare or the history, not on a parameter.
            EXPECT_TRUE (id.startsWith ("zoom") || id.startsWith ("slot") || id.contains ("Slot") || id == "infoButton"
                         || id == "matchButton" || id == "undoButton" || id == "redoButton" || id.contains ("Preset")) << id;
            continue;
        }
        const auto index = halvane::params::indexOf (
            id.upToLastOccurrenceOf (id.endsWith ("Knob") ? "Knob" : id.endsWith ("Toggle") ? "Toggle" : "Buttons", false, false).toRawUTF8());
        ASSERT_GE (index, 0) << id;
        covered.insert (index);
        const auto parameter = static_cast<halvane::params::Index> (index);
        EXPECT_TRUE (tooltip.startsWith (juce::String (halvane::params::info (parameter).name) + ": ")) << tooltip;
        EXPECT_TRUE (tooltip.endsWith (halvane::params::helpFor (parameter))) << tooltip;
    }

    // Parameters without a control of their own on the panel.
    for (const auto hidden : { halvane::params::tubeBias, halvane::params::sagDepth, halvane::params::supplyRipple,
                               halvane::params::tubeSatBias })
        covered.insert (hidden);
    for (int i = 0; i < halvane::params::Index::count; ++i)
        EXPECT_EQ (covered.count (i), 1u) << halvane::params::id (static_cast<halvane::params::Index> (i)) << " has no control with a tooltip";

    // Values with their units, as the panel states them.
    const struct { const char* control; const char* value; } values[] = {
        { "inputTrimKnob", "Input Trim: 0.00 dB\n" },  { "eqLowFreqKnob", "Low Freq: 80.0 Hz\n" },
        { "compRatioKnob", "Comp Ratio: 5.9:1\n" },    { "temperatureKnob", "Temperature: 25.0 \xc2\xb0" "C\n" },
        { "eqEnabledToggle", "EQ: On\n" },              { "msModeButtons1", "M/S Mode: Iron\n" },
    };
    for (const auto& v : values)
        EXPECT_TRUE (editor->tooltipFor (find<juce::Component> (v.control)).startsWith (juce::String::fromUTF8 (v.value)))
            << editor->tooltipFor (find<juce::Component> (v.control));

    // The two lamps say what they show.
    EXPECT_TRUE (editor->tooltipFor (find<juce::Component> ("tubeGlowLamp")).containsIgnoreCase ("compression"));
    EXPECT_TRUE (editor->tooltipFor (find<juce::Component> ("limiterLamp")).containsIgnoreCase ("ceiling"));
}

TEST_F (EditorTest, PresetBoxTextIsInThePanelsOwnSize)
{
    // The preset name in 11 px like the menu's items and the buttons under it, not the
    // framework's 16 px, which was larger than every other text on the panel.
    auto& box = find<juce::ComboBox> ("presetBox");
    const juce::Label* text = nullptr;
    for (auto* child : box.getChildren())
        if (const auto* label = dynamic_cast<const juce::Label*> (child))
            text = label;
    ASSERT_NE (text, nullptr);
    EXPECT_FLOAT_EQ (text->getFont().getHeight(), 11.0f);
}

TEST_F (EditorTest, GroupButtonTextsFitBesideTheirPlatesAtFullWidth)
{
    // A group button's text runs from the right of its lamp and plate to its right edge. Each
    // fits there at 9 px or more in its own proportions ("PRCSN" is set smaller, not narrowed).
    int groupButtons = 0;
    for (auto* child : editor->getContent().getChildren())
    {
        const auto* button = dynamic_cast<juce::TextButton*> (child);
        if (button == nullptr || button->getRadioGroupId() == 0)
            continue;
        ++groupButtons;
        const auto room = static_cast<float> (button->getWidth()) - (1.2f * static_cast<float> (button->getHeight() - 2) + 14.0f);
        const auto font = halvane::ui::QelLookAndFeel::groupButtonFont (button->getButtonText(), room);
        EXPECT_LE (halvane::ui::textWidth (font, button->getButtonText()), room) << button->getButtonText();
        EXPECT_GE (font.getHeight(), 9.0f) << button->getButtonText();
        EXPECT_EQ (font.getHorizontalScale(), 1.0f) << button->getButtonText();
    }
    EXPECT_GE (groupButtons, 14);
}

TEST_F (EditorTest, EveryControlHasItsParametersNameAsAccessibleTitle)
{
    namespace params = halvane::params;
    for (const auto& info : params::kParameters)
    {
        const juce::String id (info.id);
        if (id == "tubeBias" || id == "sagDepth" || id == "supplyRipple" || id == "tubeSatBias")
            continue;   // reachable only through the host

        auto* content = &editor->getContent();
        juce::Component* control = nullptr;
        for (const auto* suffix : { "Knob", "Toggle", "Buttons0" })
            if (control == nullptr)
                control = content->findChildWithID (id + suffix);
        ASSERT_NE (control, nullptr) << info.id;

        const auto expected = info.kind == params::Kind::choice && id != "compType"
                                  ? juce::String (info.name) + ": " + info.choices[0]
                                  : juce::String (info.name);
        EXPECT_EQ (control->getTitle(), expected) << info.id;
    }
}

TEST_F (EditorTest, ContentScaleFitsTheWholePanelInTheWindowBetweenHalfAndFullSize)
{
    const struct { int width, height; float scale; } cases[] = {
        { 1440, 800, 1.0f },   // design size
        { 1080, 600, 0.75f },
        { 720, 400, 0.5f },    // smallest the window allows
        { 600, 333, 0.5f },    // a host forcing a smaller window: half scale, clipped
        { 2000, 800, 1.0f },   // a host ignoring the limits: never scaled up
        // A host sizing the window off the design's shape: the whole panel fits inside it.
        { 1200, 466, 466.0f / 800.0f },   // Ardour's VST3 window dragged wide and low
        { 1440, 600, 0.75f },
        { 900, 800, 900.0f / 1440.0f },
    };

    auto& knob = find ("outputTrimKnob");
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (editor->contentScale(), c.scale) << c.width << " x " << c.height;
        // On screen within the pixel the window's whole-pixel coordinates round to.
        const auto scaled = editor->getLocalArea (&knob, knob.getLocalBounds()).toFloat();
        EXPECT_NEAR (scaled.getX(), 1280.0f * c.scale, 1.0f) << c.width;
        EXPECT_NEAR (scaled.getWidth(), 64.0f * c.scale, 1.0f) << c.width;
        // Controls keep their design bounds: the content is scaled, not laid out again.
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (1280, 548, 64, 64)) << c.width;
        EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1440, 800)) << c.width;
    }
}

TEST_F (EditorTest, WindowKeepsItsAspectRatioBetweenHalfAndDesignSize)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 800));
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (editor->isOpaque());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.8);
    EXPECT_EQ (constrainer->getMinimumWidth(), 720);
    EXPECT_EQ (constrainer->getMinimumHeight(), 400);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1440);
    EXPECT_EQ (constrainer->getMaximumHeight(), 800);

    const struct { juce::Rectangle<int> requested, granted; } cases[] = {
        { { 0, 0, 3000, 1600 }, { 0, 0, 1440, 800 } },
        { { 0, 0, 300, 200 }, { 0, 0, 720, 400 } },
        { { 0, 0, 1080, 600 }, { 0, 0, 1080, 600 } },
    };
    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.requested);
        EXPECT_EQ (editor->getBounds(), c.granted) << c.requested.toString();
    }

    bool hasCornerResizer = false;
    for (auto* child : editor->getChildren())
        hasCornerResizer = hasCornerResizer || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr;
    EXPECT_TRUE (hasCornerResizer);
}
