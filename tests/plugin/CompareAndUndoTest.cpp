// The A/B compare and the undo history: both slots through a saved state (and a state written
// before the slots existed), a switch as the host sees it, and undo/redo of the user's steps
// (gestures, preset loads, A/B switches and copies) with the host's changes left alone, through
// the processor and through the editor's buttons and keys.

#include "plugin/FactoryPresets.h"
#include "tests/plugin/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace params = halvane::params;
using halvane::test::EditorTest;
using halvane::test::HostRecorder;

namespace
{
juce::MemoryBlock stateOf (HalvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (HalvaneProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

/** The state wrapping around XML text: magic, length, text, zero byte. */
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xmlText.getNumBytesAsUTF8()));
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::unique_ptr<juce::XmlElement> rootOf (const juce::MemoryBlock& state)
{
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8,
                                                   static_cast<int> (state.getSize()) - 9));
}

juce::RangedAudioParameter& parameterOf (HalvaneProcessor& processor, const char* id)
{
    return *processor.getValueTreeState().getParameter (id);
}

float plainOf (HalvaneProcessor& processor, const char* id)
{
    return processor.getPlainValue (static_cast<params::Index> (params::indexOf (id)));
}

/** A change from the host: no gesture. */
void hostSets (HalvaneProcessor& processor, const char* id, float plain)
{
    auto& parameter = parameterOf (processor, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}

/** A knob turned by the user: one gesture, several writes on the way. */
void userTurns (HalvaneProcessor& processor, const char* id, float plain)
{
    auto& parameter = parameterOf (processor, id);
    const auto from = parameter.getValue();
    const auto to = parameter.convertTo0to1 (plain);
    parameter.beginChangeGesture();
    for (int step = 1; step <= 4; ++step)
        parameter.setValueNotifyingHost (from + (to - from) * static_cast<float> (step) / 4.0f);
    parameter.endChangeGesture();
}

float defaultOf (HalvaneProcessor& processor, const char* id)
{
    auto& parameter = parameterOf (processor, id);
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}
} // namespace

//==============================================================================
TEST (CompareSlots, BothSlotsAndTheActiveLetterComeBackExactlyFromASavedState)
{
    HalvaneProcessor source;
    source.loadFactoryPreset (12);
    hostSets (source, "outputTrim", -3.37f);
    const auto slotA = source.getSlotSettings (0);

    // B starts as A was when the instance was made: the defaults, no preset.
    source.selectSlot (1);
    EXPECT_EQ (source.getActiveSlot(), 1);
    EXPECT_FLOAT_EQ (plainOf (source, "outputTrim"), defaultOf (source, "outputTrim"));
    EXPECT_EQ (source.getPresetName(), "");
    source.loadFactoryPreset (5);   // into the active slot
    hostSets (source, "eqLowGain", 4.53f);
    hostSets (source, "compTimeConst", 2.0f);
    const auto slotB = source.getSlotSettings (1);
    EXPECT_EQ (source.getSlotSettings (0), slotA);   // A untouched by what B did

    // Each slot keeps its preset and its "modified" reference.
    source.selectSlot (0);
    EXPECT_EQ (source.getPresetName(), "Electric Crunch");
    EXPECT_EQ (source.getCurrentProgram(), 12);
    EXPECT_TRUE (source.isPresetModified());
    EXPECT_EQ (source.getSlotSettings (0).values, slotA.values);
    source.selectSlot (1);
    EXPECT_EQ (source.getCurrentProgram(), 5);
    EXPECT_TRUE (source.isPresetModified());

    const auto state = stateOf (source);
    HalvaneProcessor restored;
    restore (restored, state);
    EXPECT_EQ (restored.getActiveSlot(), 1);
    EXPECT_EQ (restored.getSlotSettings (1).values, slotB.values);
    EXPECT_EQ (restored.getSlotSettings (0).values, slotA.values);
    EXPECT_EQ (restored.getSlotSettings (0).presetName, "Electric Crunch");
    EXPECT_EQ (restored.getSlotSettings (0).program, 12);
    EXPECT_EQ (stateOf (restored), state);

    restored.selectSlot (0);
    EXPECT_EQ (restored.getSlotSettings (0).values, slotA.values);
    EXPECT_EQ (restored.getPresetName(), "Electric Crunch");
    EXPECT_EQ (restored.getCurrentProgram(), 12);
    EXPECT_EQ (restored.getSlotSettings (1).values, slotB.values);
    EXPECT_EQ (restored.getSlotSettings (1).presetName, source.getPresetName());
}

TEST (CompareSlots, AStateWithoutSlotsLoadsIntoAWithBTheSame)
{
    // Written before A/B existed: the parameters, the preset name and program only.
    HalvaneProcessor writer;
    writer.loadFactoryPreset (3);
    hostSets (writer, "tubeDrive", 0.61f);
    auto root = rootOf (stateOf (writer));
    ASSERT_NE (root, nullptr);
    root->removeAttribute ("activeSlot");
    root->deleteAllChildElementsWithTagName ("SLOT");
    const auto oldState = wrap (root->toString (juce::XmlElement::TextFormat().singleLine()));

    HalvaneProcessor processor;
    processor.selectSlot (1);
    hostSets (processor, "outputTrim", 7.0f);
    restore (processor, oldState);

    EXPECT_EQ (processor.getActiveSlot(), 0);
    const auto a = processor.getSlotSettings (0);
    EXPECT_EQ (a.values, writer.getSlotSettings (0).values);
    EXPECT_EQ (processor.getSlotSettings (1), a);
    EXPECT_EQ (a.presetName, juce::String::fromUTF8 (halvane::kFactoryPresets[3].name));

    // The state saved next carries both slots.
    const auto saved = rootOf (stateOf (processor));
    EXPECT_EQ (saved->getStringAttribute ("activeSlot"), "A");
    ASSERT_NE (saved->getChildByName ("SLOT"), nullptr);
    EXPECT_EQ (saved->getChildByName ("SLOT")->getStringAttribute ("name"), "B");
}

TEST (CompareSlots, TheOtherSlotIsReadAsTheParametersAreAndPresetFilesLeaveTheSlotsAlone)
{
    struct Case
    {
        const char* activeSlot;
        const char* slotParams;
        int expectedActive;
        float outputTrim, inputTrim, tubeDrive;   // the other slot's, after reading
    };
    const Case cases[] = {
        { "B", "<PARAM id=\"outputTrim\" value=\"-4.5\"/>", 1, -4.5f, 0.0f, 0.0f },              // absent: default
        { "b", "<PARAM id=\"outputTrim\" value=\"99\"/><PARAM id=\"inputTrim\" value=\"-99\"/>", 1, 12.0f, -12.0f, 0.0f },   // clamped
        { "C", "<PARAM id=\"inputTrim\" value=\"nan\"/><PARAM id=\"tubeDrive\" value=\"inf\"/>", 0, 2.0f, 0.0f, 0.0f },     // not numbers
        { "A", "<PARAM id=\"tubeDrive\" value=\"0.25\"/><PARAM id=\"noSuchParameter\" value=\"1\"/>", 0, 2.0f, 0.0f, 0.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slotParams);
        HalvaneProcessor processor;
        restore (processor, wrap (juce::String ("<PARAMETERS activeSlot=\"") + c.activeSlot + "\" programIndex=\"0\">"
                                  "<PARAM id=\"outputTrim\" value=\"1\"/><SLOT name=\"x\" presetName=\"Other\" programIndex=\"7\">"
                                  + c.slotParams + "</SLOT></PARAMETERS>"));
        EXPECT_EQ (processor.getActiveSlot(), c.expectedActive);
        EXPECT_FLOAT_EQ (plainOf (processor, "outputTrim"), 1.0f);
        const auto other = processor.getSlotSettings (1 - c.expectedActive);
        EXPECT_FLOAT_EQ (other.values[params::outputTrim], c.outputTrim);
        EXPECT_FLOAT_EQ (other.values[params::inputTrim], c.inputTrim);
        EXPECT_FLOAT_EQ (other.values[params::tubeDrive], c.tubeDrive);
        EXPECT_EQ (other.presetName, "Other");
        EXPECT_EQ (other.program, 7);

        // The slot is not part of the parameters: saved once, and a preset file carrying one
        // (or a letter) changes neither slot's choice nor the other slot.
        const auto saved = rootOf (stateOf (processor));
        int slots = 0;
        for (auto* child : saved->getChildIterator())
            slots += child->hasTagName ("SLOT") ? 1 : 0;
        EXPECT_EQ (slots, 1);
        const juce::String preset = "<PARAMETERS activeSlot=\"B\"><PARAM id=\"tubeDrive\" value=\"0.5\"/>"
                                    "<SLOT name=\"B\"><PARAM id=\"outputTrim\" value=\"-9\"/></SLOT></PARAMETERS>";
        ASSERT_TRUE (processor.loadPresetBytes (preset.toRawUTF8(), preset.getNumBytesAsUTF8()));
        EXPECT_EQ (processor.getActiveSlot(), c.expectedActive);
        EXPECT_EQ (processor.getSlotSettings (1 - c.expectedActive), other);
        EXPECT_FLOAT_EQ (plainOf (processor, "tubeDrive"), 0.5f);
    }
}

TEST (CompareSlots, ASwitchTellsTheHostOfEachChangedParameterInsideAGesture)
{
    HalvaneProcessor processor;
    processor.copyActiveSlotToOther();
    processor.selectSlot (1);
    hostSets (processor, "outputTrim", -6.0f);
    hostSets (processor, "compType", 1.0f);
    hostSets (processor, "eqEnabled", 0.0f);
    processor.selectSlot (0);

    HostRecorder host (processor);
    processor.selectSlot (1);
    EXPECT_TRUE (host.allChangesInsideGestures());
    std::set<int> changed;
    for (const auto& change : host.changes)
        changed.insert (change.parameterIndex);
    EXPECT_EQ (changed, (std::set<int> { params::outputTrim, params::compType, params::eqEnabled }));
    EXPECT_EQ (host.gesturesBegun, 3);
    EXPECT_FLOAT_EQ (plainOf (processor, "outputTrim"), -6.0f);

    // Choosing the active slot again changes nothing.
    host.changes.clear();
    processor.selectSlot (1);
    EXPECT_TRUE (host.changes.empty());
}

//==============================================================================
TEST (UndoHistory, EachGestureIsOneStepAndTheHostsChangesStayWhereTheHostPutThem)
{
    HalvaneProcessor processor;
    userTurns (processor, "outputTrim", 5.0f);
    hostSets (processor, "inputTrim", -2.0f);   // automation: no step
    userTurns (processor, "tubeDrive", 0.8f);
    EXPECT_EQ (processor.getHistory().numUndoSteps(), 2u);

    // Automation during a drag is not part of the drag's step either.
    auto& drive = parameterOf (processor, "tubeDrive");
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (drive.convertTo0to1 (0.9f));
    hostSets (processor, "eqLowGain", 3.0f);
    drive.endChangeGesture();
    ASSERT_EQ (processor.getHistory().numUndoSteps(), 3u);

    processor.undo();
    EXPECT_FLOAT_EQ (plainOf (processor, "tubeDrive"), 0.8f);
    EXPECT_FLOAT_EQ (plainOf (processor, "eqLowGain"), 3.0f);
    processor.undo();
    EXPECT_FLOAT_EQ (plainOf (processor, "tubeDrive"), 0.0f);
    processor.undo();
    EXPECT_FLOAT_EQ (plainOf (processor, "outputTrim"), 2.0f);
    EXPECT_FLOAT_EQ (plainOf (processor, "inputTrim"), -2.0f);
    EXPECT_FALSE (processor.canUndo());
    processor.undo();   // nothing left: nothing happens
    EXPECT_FLOAT_EQ (plainOf (processor, "outputTrim"), 2.0f);

    processor.redo();
    processor.redo();
    EXPECT_FLOAT_EQ (plainOf (processor, "outputTrim"), 5.0f);
    EXPECT_FLOAT_EQ (plainOf (processor, "tubeDrive"), 0.8f);
    EXPECT_TRUE (processor.canRedo());

    // A new step after an undo drops what could have been redone.
    processor.undo();
    userTurns (processor, "tubeAge", 0.3f);
    EXPECT_FALSE (processor.canRedo());

    // Undo applies no step of its own, and a gesture that changes nothing makes none.
    const auto steps = processor.getHistory().numUndoSteps();
    processor.undo();
    processor.redo();
    auto& age = parameterOf (processor, "tubeAge");
    age.beginChangeGesture();
    age.endChangeGesture();
    EXPECT_EQ (processor.getHistory().numUndoSteps(), steps);
}

TEST (UndoHistory, KeepsAtLeastAHundredStepsAndARestoredSessionStartsAfresh)
{
    HalvaneProcessor processor;
    const auto start = processor.getSlotSettings (0).values;
    for (int i = 1; i <= 150; ++i)
        userTurns (processor, i % 2 == 0 ? "outputTrim" : "inputTrim", static_cast<float> (i % 24) - 11.5f);
    EXPECT_EQ (processor.getHistory().numUndoSteps(), 150u);
    while (processor.canUndo())
        processor.undo();
    EXPECT_EQ (processor.getSlotSettings (0).values, start);

    processor.redo();
    const auto state = stateOf (processor);
    restore (processor, state);
    EXPECT_FALSE (processor.canUndo());
    EXPECT_FALSE (processor.canRedo());
}

TEST (UndoHistory, KeepsExactlyItsLimitDroppingTheOldestAndANewStepDropsTheRedos)
{
    // Steps numbered by the value they set (step k takes parameter 0 from k to k + 1).
    const auto stepNumber = [] (int k)
    {
        halvane::SettingsHistory::Step step;
        step.changes.push_back ({ 0, static_cast<float> (k), static_cast<float> (k + 1) });
        return step;
    };
    constexpr auto limit = halvane::SettingsHistory::kMaxSteps;

    for (const auto pushed : { limit, limit + 1 })
    {
        SCOPED_TRACE (std::to_string (pushed) + " steps");
        halvane::SettingsHistory history;
        for (size_t k = 0; k < pushed; ++k)
            history.push (stepNumber (static_cast<int> (k)));
        EXPECT_EQ (history.numUndoSteps(), limit);

        // Undone back to the oldest kept: the first step when exactly the limit was pushed, the
        // second when one more was.
        const halvane::SettingsHistory::Step* oldest = nullptr;
        for (size_t k = 0; k < limit; ++k)
            oldest = history.stepToUndo();
        ASSERT_NE (oldest, nullptr);
        EXPECT_EQ (oldest->changes.front().before, static_cast<float> (pushed - limit));
        EXPECT_FALSE (history.canUndo());
        EXPECT_EQ (history.stepToUndo(), nullptr);
        EXPECT_EQ (history.numRedoSteps(), limit);
    }

    // Three steps, two undone, a new one: the two undone ones cannot be redone any more, and the
    // new one is the next to undo, then the first.
    halvane::SettingsHistory history;
    for (int k = 0; k < 3; ++k)
        history.push (stepNumber (k));
    history.stepToUndo();
    history.stepToUndo();
    history.push (stepNumber (10));
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.numUndoSteps(), 2u);
    EXPECT_EQ (history.stepToUndo()->changes.front().before, 10.0f);
    EXPECT_EQ (history.stepToUndo()->changes.front().before, 0.0f);
    EXPECT_EQ (history.stepToRedo()->changes.front().before, 0.0f);

    // An empty step is no step: it neither counts nor drops the redos.
    history.push ({});
    EXPECT_TRUE (history.canRedo());
}

TEST (UndoHistory, GesturesThatOverlapMakeOneStepAndAnEndWithoutABeginningClosesNothing)
{
    HalvaneProcessor processor;
    auto& input = parameterOf (processor, "inputTrim");
    auto& output = parameterOf (processor, "outputTrim");

    // Two knobs dragged at once (a touch screen, a controller): one step, both undone together.
    input.beginChangeGesture();
    input.setValueNotifyingHost (input.convertTo0to1 (-4.0f));
    output.beginChangeGesture();
    output.setValueNotifyingHost (output.convertTo0to1 (6.0f));
    input.endChangeGesture();
    EXPECT_EQ (processor.getHistory().numUndoSteps(), 0u) << "a gesture is still open";
    output.setValueNotifyingHost (output.convertTo0to1 (7.0f));
    output.endChangeGesture();
    ASSERT_EQ (processor.getHistory().numUndoSteps(), 1u);
    processor.undo();
    EXPECT_FLOAT_EQ (plainOf (processor, "inputTrim"), 0.0f);
    EXPECT_FLOAT_EQ (plainOf (processor, "outputTrim"), 2.0f);
    processor.redo();
    EXPECT_FLOAT_EQ (plainOf (processor, "inputTrim"), -4.0f);
    EXPECT_FLOAT_EQ (plainOf (processor, "outputTrim"), 7.0f);

    // A gesture's end that never began (a host's stray message) does not close a drag under way.
    input.beginChangeGesture();
    input.setValueNotifyingHost (input.convertTo0to1 (-8.0f));
    output.endChangeGesture();
    EXPECT_EQ (processor.getHistory().numUndoSteps(), 1u);
    input.endChangeGesture();
    EXPECT_EQ (processor.getHistory().numUndoSteps(), 2u);

    // One gesture after the other: two steps, undone one at a time.
    userTurns (processor, "eqLowGain", 3.0f);
    userTurns (processor, "eqHighGain", -3.0f);
    EXPECT_EQ (processor.getHistory().numUndoSteps(), 4u);
    processor.undo();
    EXPECT_FLOAT_EQ (plainOf (processor, "eqHighGain"), 0.0f);
    EXPECT_FLOAT_EQ (plainOf (processor, "eqLowGain"), 3.0f);

    // Undo waits while a gesture is open: it would fight the drag.
    input.beginChangeGesture();
    processor.undo();
    EXPECT_FLOAT_EQ (plainOf (processor, "eqLowGain"), 3.0f);
    input.endChangeGesture();
}

TEST (UndoHistory, PresetLoadsSwitchesAndCopiesMadeAsStepsComeBackWhole)
{
    HalvaneProcessor processor;
    userTurns (processor, "outputTrim", -1.0f);
    const auto before = processor.getSlotSettings (0);
    {
        const HalvaneProcessor::EditStep step (processor);
        processor.loadFactoryPreset (7);
    }
    const auto loaded = processor.getSlotSettings (0);
    {
        const HalvaneProcessor::EditStep step (processor);
        processor.copyActiveSlotToOther();
    }
    {
        const HalvaneProcessor::EditStep step (processor);
        processor.selectSlot (1);
    }
    userTurns (processor, "tubeDrive", 0.4f);   // in B
    ASSERT_EQ (processor.getHistory().numUndoSteps(), 5u);

    processor.undo();   // the turn in B
    processor.undo();   // the switch
    EXPECT_EQ (processor.getActiveSlot(), 0);
    EXPECT_EQ (processor.getSlotSettings (0), loaded);
    EXPECT_EQ (processor.getSlotSettings (1).values, loaded.values);
    processor.undo();   // the copy: B back to the defaults it started with
    EXPECT_EQ (processor.getSlotSettings (1).values[params::outputTrim], 2.0f);
    processor.undo();   // the preset load: values, name, program and the "modified" reference
    EXPECT_EQ (processor.getSlotSettings (0), before);
    EXPECT_EQ (processor.getPresetName(), "");
    EXPECT_TRUE (processor.isPresetModified());

    for (int i = 0; i < 4; ++i)
        processor.redo();
    EXPECT_EQ (processor.getActiveSlot(), 1);
    EXPECT_FLOAT_EQ (plainOf (processor, "tubeDrive"), 0.4f);
    EXPECT_EQ (processor.getSlotSettings (0), loaded);
}

//==============================================================================
TEST_F (EditorTest, ADragAPresetArrowAndTheBButtonAreUndoneAndRedoneByKeysAndButtons)
{
    using halvane::test::click;
    const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress redoKeyY ('y', juce::ModifierKeys::commandModifier, 0);
    auto& undoButton = find<juce::Button> ("undoButton");
    auto& redoButton = find<juce::Button> ("redoButton");
    EXPECT_FALSE (undoButton.isEnabled());
    editor->timerCallback();   // the box shows "Init / Flat", where the arrows start

    halvane::test::dragUp (find ("outputTrimKnob"), 50.0f);
    const float dragged = plain ("outputTrim");
    EXPECT_NE (dragged, 2.0f);
    click (find ("nextPresetButton"));   // from Init / Flat to the first preset
    EXPECT_EQ (processor.getPresetName(), juce::String::fromUTF8 (halvane::kFactoryPresets[1].name));
    const auto preset = processor.getSlotSettings (0);
    click (find ("slotButtons1"));
    EXPECT_EQ (processor.getActiveSlot(), 1);
    EXPECT_TRUE (find<juce::Button> ("slotButtons1").getToggleState());
    EXPECT_EQ (find<juce::Button> ("copySlotButton").getButtonText(), "B > A");
    setPlain ("inputTrim", -4.0f);   // the host's: no step
    EXPECT_EQ (processor.getHistory().numUndoSteps(), 3u);
    editor->timerCallback();
    EXPECT_TRUE (undoButton.isEnabled());
    EXPECT_FALSE (redoButton.isEnabled());

    EXPECT_TRUE (editor->keyPressed (undoKey));   // the switch
    EXPECT_EQ (processor.getActiveSlot(), 0);
    EXPECT_EQ (processor.getPresetName(), preset.presetName);
    EXPECT_FLOAT_EQ (plain ("outputTrim"), preset.values[params::outputTrim]);
    click (undoButton);                           // the preset load
    EXPECT_EQ (processor.getPresetName(), "");
    EXPECT_FLOAT_EQ (plain ("outputTrim"), dragged);
    EXPECT_TRUE (editor->keyPressed (undoKey));   // the drag
    EXPECT_FLOAT_EQ (plain ("outputTrim"), 2.0f);
    editor->timerCallback();
    EXPECT_FALSE (undoButton.isEnabled());
    EXPECT_TRUE (redoButton.isEnabled());
    EXPECT_EQ (find<juce::ComboBox> ("presetBox").getText(), "Init / Flat *");   // the host's input trim stays

    EXPECT_TRUE (editor->keyPressed (redoKey));
    EXPECT_FLOAT_EQ (plain ("outputTrim"), dragged);
    EXPECT_TRUE (editor->keyPressed (redoKeyY));
    editor->timerCallback();
    EXPECT_EQ (find<juce::ComboBox> ("presetBox").getText(), preset.presetName + " *");
    click (redoButton);
    EXPECT_EQ (processor.getActiveSlot(), 1);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys(), 0)));   // plain keys go to the host
}

TEST_F (EditorTest, ARunOfWheelStepsOnAKnobIsOneUndoStep)
{
    auto& knob = find<halvane::ui::FineKnob> ("outputTrimKnob");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    juce::MouseWheelDetails notch {};
    notch.deltaY = 0.25f;
    for (int i = 0; i < 3; ++i)
        knob.mouseWheelMove (halvane::test::mouseEventAt (knob, centre, {}, centre), notch);
    knob.finishWheelGesture();   // what the knob's timer does after the last step
    EXPECT_GT (plain ("outputTrim"), 2.0f);
    EXPECT_EQ (processor.getHistory().numUndoSteps(), 1u);
    processor.undo();
    EXPECT_FLOAT_EQ (plain ("outputTrim"), 2.0f);
}
