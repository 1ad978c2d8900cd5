// The editor's 33 ms tick: enabling and dimming by section switch and compressor type, and the
// preset box's text.

#include "EditorTestSupport.h"
#include "TestHelpers.h"
#include "plugin/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>

using halvane::test::EditorTest;

namespace
{
// The state a control should show after a tick: its alpha and whether it takes input. The two
// looks below are the only ones the tests expect: opaque and usable, or dimmed to 0.3 and
// disabled.
struct Look
{
    float alpha;
    bool enabled;
};

constexpr Look kFull { 1.0f, true };
constexpr Look kDimmed { 0.3f, false };

// The text the preset box should show for a factory program, read by index from the factory table
// and converted from UTF-8.
juce::String presetName (int index) { return juce::String::fromUTF8 (halvane::kFactoryPresets[static_cast<size_t> (index)].name); }
} // namespace

class EditorTick : public EditorTest
{
protected:
    // Checks both halves of a look: alpha within 0.003, and the enabled flag. find throws when the
    // id is absent, which fails the test.
    void expectLook (const juce::String& id, Look look, const juce::String& context)
    {
        auto& c = find (id);
        EXPECT_NEAR (c.getAlpha(), look.alpha, 0.003f) << id << " (" << context << ")";
        EXPECT_EQ (c.isEnabled(), look.enabled) << id << " (" << context << ")";
    }

    // Checks alpha only. It is for labels, which dim but are not disabled, and for controls whose
    // enabled state is checked on its own.
    void expectAlpha (const juce::String& id, float alpha, const juce::String& context)
    {
        EXPECT_NEAR (find (id).getAlpha(), alpha, 0.003f) << id << " (" << context << ")";
    }

    // find fails the test with an exception if there is no ComboBox with this id.
    juce::String presetBoxText() { return find<juce::ComboBox> ("presetBox").getText(); }
};

TEST_F (EditorTick, CompressorTypeDimsTheControlsOfTheOtherType)
{
    const juce::StringArray variMuOnly { "compInputKnob", "compTimeConstButtons0", "compTimeConstButtons1", "compTimeConstButtons2" };
    const juce::StringArray vcaOnly { "compRatioKnob", "compAttackKnob", "compReleaseKnob" };

    // VCA, Vari-Mu, then VCA again, so the change is checked in both directions. A look that only
    // changed one way would fail the third pass.
    for (const bool vca : { true, false, true })
    {
        // Plain 1 selects VCA and 0 selects Vari-Mu. The editor only applies the change at the
        // next tick, so each pass calls timerCallback before checking.
        setPlain ("compType", vca ? 1.0f : 0.0f);
        editor->timerCallback();
        const juce::String context = vca ? "VCA" : "Vari-Mu";
        for (const auto& id : variMuOnly)
            expectLook (id, vca ? kDimmed : kFull, context);
        for (const auto& id : vcaOnly)
            expectLook (id, vca ? kFull : kDimmed, context);
        // Labels are not controls: the type dims them through alpha alone, so only alpha is
        // checked.
        expectAlpha ("compInputLabel", vca ? 0.3f : 1.0f, context);
        for (const auto* label : { "compRatioLabel", "compAttackLabel", "compReleaseLabel" })
            expectAlpha (label, vca ? 1.0f : 0.3f, context);
        // Controls shared by both types stay at full look whichever type is chosen.
        for (const auto* id : { "compThresholdKnob", "compOutputKnob", "compMixKnob" })
            expectLook (id, kFull, context);
    }
}

TEST_F (EditorTick, EachSectionSwitchDimsAndDisablesItsControlsButNotTheirLabels)
{
    // For each section: its switch parameter, the controls that dim and disable when it is off,
    // and labels that must keep full alpha.
    const struct
    {
        const char* switchParameter;
        juce::StringArray controls;
        juce::StringArray labels;
    } sections[] = {
        { "optLevelerEnabled", { "optLevelerAmountKnob" }, { "optLevelerAmountLabel" } },
        { "eqEnabled",
          { "eqLowFreqKnob", "eqLowGainKnob", "eqLmFreqKnob", "eqLmGainKnob", "eqLmQKnob",
            "eqHmFreqKnob", "eqHmGainKnob", "eqHmQKnob", "eqHighFreqKnob", "eqHighGainKnob" },
          { "eqLowFreqLabel", "eqLmQLabel", "eqHighGainLabel" } },
        { "tubeSatEnabled", { "tubeSatDriveKnob", "tubeSatAgeKnob" }, { "tubeSatDriveLabel", "tubeSatAgeLabel" } },
        { "limiterEnabled", { "limiterCeilingKnob", "limiterReleaseKnob" }, { "limiterCeilingLabel", "limiterReleaseLabel" } },
        { "msEnabled", { "msMidGainKnob", "msSideGainKnob", "msModeButtons0", "msModeButtons1" },
          { "msMidGainLabel", "msSideGainLabel", "msModeCaption" } },
    };

    for (const auto& section : sections)
    {
        // Off first, then on, so the second pass checks that full look comes back.
        for (const bool on : { false, true })
        {
            setPlain (section.switchParameter, on ? 1.0f : 0.0f);
            editor->timerCallback();
            const auto context = juce::String (section.switchParameter) + (on ? " on" : " off");
            for (const auto& id : section.controls)
                expectLook (id, on ? kFull : kDimmed, context);
            for (const auto& id : section.labels)
                expectAlpha (id, 1.0f, context);
        }
    }
}

TEST_F (EditorTick, CompressorSwitchOffDisablesTheSectionWhileDimmingFollowsTheType)
{
    setPlain ("compType", 1.0f);   // VCA
    setPlain ("compEnabled", 0.0f);
    editor->timerCallback();

    // With the compressor off, every control in the section is disabled, whatever the type.
    for (const auto* id : { "compInputKnob", "compThresholdKnob", "compOutputKnob", "compMixKnob",
                            "compRatioKnob", "compAttackKnob", "compReleaseKnob",
                            "compTypeToggle", "eqCompOrderToggle", "compScHpfToggle", "compStereoLinkToggle",
                            "compTimeConstButtons0", "compTimeConstButtons1", "compTimeConstButtons2" })
        EXPECT_FALSE (find (id).isEnabled()) << id;

    // The switch itself stays usable, and it changes no alpha.
    EXPECT_TRUE (find ("compEnabledToggle").isEnabled());
    // Dimming still follows the type while the section is off. Vari-Mu-only controls stay at 0.3
    // and the others stay at 1.0, so the switch changes only the enabled state.
    for (const auto* id : { "compInputKnob", "compTimeConstButtons0" })
        expectAlpha (id, 0.3f, "VCA, off");
    for (const auto* id : { "compThresholdKnob", "compOutputKnob", "compMixKnob", "compRatioKnob", "compAttackKnob", "compReleaseKnob" })
        expectAlpha (id, 1.0f, "VCA, off");

    setPlain ("compEnabled", 1.0f);
    editor->timerCallback();
    // After switching back on, the shared, VCA and toggle controls are usable again. The
    // Vari-Mu-only controls stay disabled because the type is still VCA.
    for (const auto* id : { "compThresholdKnob", "compRatioKnob", "compTypeToggle", "compScHpfToggle" })
        EXPECT_TRUE (find (id).isEnabled()) << id;
    for (const auto* id : { "compInputKnob", "compTimeConstButtons2" })
        EXPECT_FALSE (find (id).isEnabled()) << id;
}

TEST_F (EditorTick, FirstTickShowsTheCurrentPresetsName)
{
    // Factory program with no stored name: the factory name.
    processor.loadFactoryPreset (7);
    // With an empty stored name, the box falls back to the factory name of the current program.
    processor.setPresetName ({});
    reopenEditor();
    editor->timerCallback();
    EXPECT_EQ (presetBoxText(), presetName (7));

    // A stored name wins, and the constructor already shows it.
    processor.setPresetName ("My Bus");
    // The constructor reads the stored name, so the text is right before any tick.
    reopenEditor();
    EXPECT_EQ (presetBoxText(), "My Bus");
    editor->timerCallback();
    EXPECT_EQ (presetBoxText(), "My Bus");
}

TEST_F (EditorTick, PresetBoxFollowsANameOnlyChange)
{
    processor.loadFactoryPreset (3);
    editor->timerCallback();
    EXPECT_EQ (presetBoxText(), presetName (3));

    // The program index stays the same, so the tick must compare the name too, not just the index.
    processor.setPresetName ("Renamed");   // same program index
    editor->timerCallback();
    EXPECT_EQ (presetBoxText(), "Renamed");
}

TEST_F (EditorTick, ProgramIndexBeyondTheFactorySetWithNoNameKeepsTheText)
{
    processor.loadFactoryPreset (2);
    editor->timerCallback();
    ASSERT_EQ (presetBoxText(), presetName (2));

    for (const int index : { 40, 41, 1000 })
    {
        // Builds a state with the given programIndex and no presetName. It is restored through
        // setStateInformation, as a host does when loading a session.
        auto xml = processor.getValueTreeState().copyState().createXml();
        xml->removeAttribute ("presetName");
        xml->setAttribute ("programIndex", index);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        ASSERT_EQ (processor.getCurrentProgram(), index);
        ASSERT_TRUE (processor.getPresetName().isEmpty());

        // No factory entry matches and there is no name, so the box keeps its last text: preset
        // 2's name.
        editor->timerCallback();
        EXPECT_EQ (presetBoxText(), presetName (2)) << index;
    }
}

TEST_F (EditorTick, InitLoadsTheFlatPresetAndShowsIt)
{
    // Values away from their defaults, so the reset done by the init button can be seen.
    setPlain ("tubeDrive", 0.8f);
    setPlain ("oversample", 2.0f);
    halvane::test::click (find ("initPresetButton"));
    EXPECT_EQ (plain ("tubeDrive"), 0.0f);
    EXPECT_EQ (plain ("oversample"), 1.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // No tick is needed: the click itself brings the box in line.
    EXPECT_EQ (presetBoxText(), presetName (0));
}

TEST_F (EditorTick, MatchSwitchesTheLoudnessMatchAndShowsItsGain)
{
    auto& button = find<juce::TextButton> ("matchButton");
    auto& readout = find<juce::Label> ("matchGainLabel");
    EXPECT_EQ (button.getTitle(), "Match loudness");
    EXPECT_EQ (readout.getTitle(), "Loudness match gain");
    EXPECT_FALSE (button.getToggleState());
    // The readout shows "--" while the match is off.
    EXPECT_EQ (readout.getText(), "--");

    halvane::test::click (button);
    EXPECT_TRUE (processor.isLoudnessMatchOn());
    EXPECT_TRUE (button.getToggleState());

    // Six seconds of a tone through a stage 6 dB louder than the input: the gain is shown.
    processor.loadFactoryPreset (0);
    setPlain ("outputTrim", 6.0f);
    halvane::test::prepare (processor, 48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    // 48000 * 6 / 512 is 562 whole blocks, about 5.99 s. The phase comes from the absolute sample
    // index, so the tone runs on without a break between blocks.
    for (int block = 0; block < 48000 * 6 / 512; ++block)
    {
        for (int n = 0; n < 512; ++n)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, n, 0.1f * std::sin (6.2831853f * 1000.0f * static_cast<float> (block * 512 + n) / 48000.0f));
        halvane::test::process (processor, buffer);
    }
    editor->timerCallback();
    const auto gain = processor.getLoudnessMatchGainDb();
    // The match gain brings the louder output back down, so it is negative: well below -3 dB.
    EXPECT_LT (gain, -3.0f);
    // Rounded to one decimal: -5.96 becomes round(-59.6) / 10 = -6.0, shown as "-6.0 dB".
    EXPECT_EQ (readout.getText(), juce::String (std::round (gain * 10.0f) / 10.0f, 1) + " dB");

    // Switched off elsewhere (a restored session): the tick follows.
    processor.setLoudnessMatch (false);
    // Switched on the processor directly, not through the button. The tick must still bring the
    // button and readout in line.
    editor->timerCallback();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (readout.getText(), "--");
}
