// Control binding: knobs, toggles, the compressor-type toggle and the button groups write their
// parameters as a host needs (inside change gestures) and follow the parameters when the host
// automates them.

#include "EditorTestSupport.h"
#include "plugin/ParameterTable.h"

#include <gtest/gtest.h>

using halvane::test::EditorTest;
using halvane::test::HostRecorder;
namespace params = halvane::params;

namespace
{
/** The parameters the editor has a knob for (every float parameter but the four host-only ones). */
std::vector<params::ParameterInfo> knobParameters()
{
    // Collects the floating parameters in table order, minus the four listed ids; the knob test
    // expects exactly 29 of them, so a new float parameter without a knob, or a new host-only one
    // not listed here, breaks that count.
    std::vector<params::ParameterInfo> result;
    for (const auto& info : params::kParameters)
    {
        // Wrapping the id in a juce::String makes the != tests below compare characters with the
        // literals.
        const juce::String id (info.id);
        if (info.kind == params::Kind::floating && id != "tubeBias" && id != "sagDepth" && id != "supplyRipple"
            && id != "tubeSatBias")
            result.push_back (info);
    }
    return result;
}

// A choice parameter drawn as a row of buttons: count is its number of choices, and button k is
// the component named parameterId + "Buttons" + k, for k from 0 to count - 1.
struct Group
{
    const char* parameterId;
    int count;
};

// Each count must equal the parameter's number of choices, because the tests set plain values 0 ..
// count - 1 and expect exactly one lit button for each.
const Group kGroups[] = {
    { "tubeVoltage", 3 }, { "tubeType", 3 }, { "compTimeConst", 3 },
    { "msMode", 2 }, { "outTransformer", 3 }, { "oversample", 3 },
};

// Each toggle is found as id + "Toggle" and read as a boolean parameter, on when its plain value
// is 0.5 or more.
const char* const kToggleParameters[] = {
    "hpfEnabled", "optLevelerEnabled", "eqEnabled", "eqCompOrder", "compEnabled",
    "compScHpf", "compStereoLink", "tubeSatEnabled", "limiterEnabled", "msEnabled",
};
} // namespace

TEST_F (EditorTest, DraggingAKnobWritesItsParameterInsideAGesture)
{
    const auto knobs = knobParameters();
    // The editor is expected to carry one knob per parameter returned above.
    ASSERT_EQ (knobs.size(), 29u);

    for (const auto& info : knobs)
    {
        auto* parameter = processor.getValueTreeState().getParameter (info.id);
        // Starting from 0.25 makes the expected end point 0.25 + 50 / 250 = 0.45.
        parameter->setValueNotifyingHost (0.25f);
        const auto index = parameter->getParameterIndex();

        // The recorder is made after the starting write, so only the drag's own changes are seen.
        HostRecorder host (processor);
        halvane::test::dragUp (find (juce::String (info.id) + "Knob"), 50.0f);

        // A vertical drag of 50 px moves a knob by 50 / 250 of its travel.
        EXPECT_NEAR (parameter->getValue(), 0.45f, 0.01f) << info.id;
        ASSERT_FALSE (host.changes.empty()) << info.id;
        EXPECT_TRUE (host.allChangesInsideGestures()) << info.id;
        // Every recorded change must name the dragged knob's parameter: a drag must not move any
        // other.
        for (const auto& change : host.changes)
            EXPECT_EQ (change.parameterIndex, index) << info.id;
    }
}

TEST_F (EditorTest, AutomatingAParameterMovesItsKnob)
{
    for (const auto& info : knobParameters())
    {
        auto* parameter = processor.getValueTreeState().getParameter (info.id);
        auto& knob = find<juce::Slider> (juce::String (info.id) + "Knob");
        // Both ends and one point between; the tolerance scales with the range, so a 0 .. 100
        // range allows 0.01.
        for (const float normalised : { 0.0f, 0.37f, 1.0f })
        {
            parameter->setValueNotifyingHost (normalised);
            EXPECT_NEAR (knob.getValue(), parameter->convertFrom0to1 (normalised), 1e-4 * (info.maximum - info.minimum))
                << info.id << " at " << normalised;
        }
    }
}

TEST_F (EditorTest, DoubleClickReturnsAKnobToItsParametersDefault)
{
    for (const auto& info : knobParameters())
    {
        auto* parameter = processor.getValueTreeState().getParameter (info.id);
        // Start on the far side of the default (0.9 when the default is below 0.5, else 0.1), so
        // that the double-click has to move the knob.
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f);

        HostRecorder host (processor);
        halvane::test::doubleClick (find (juce::String (info.id) + "Knob"));
        EXPECT_NEAR (plain (info.id), info.defaultValue, 1e-4f * (info.maximum - info.minimum)) << info.id;
        EXPECT_TRUE (host.allChangesInsideGestures()) << info.id;
    }
}

TEST_F (EditorTest, ClickingAToggleFlipsItsParameterInsideAGesture)
{
    for (const auto* id : kToggleParameters)
    {
        auto& toggle = find<juce::ToggleButton> (juce::String (id) + "Toggle");
        // The toggle must already agree with the parameter before the click, or the flip below
        // would prove nothing.
        const bool before = plain (id) >= 0.5f;
        ASSERT_EQ (toggle.getToggleState(), before) << id;

        HostRecorder host (processor);
        halvane::test::click (toggle);
        EXPECT_EQ (plain (id) >= 0.5f, ! before) << id;
        EXPECT_TRUE (host.allChangesInsideGestures()) << id;

        // setPlain writes without a gesture, as host automation does; a bound toggle follows at
        // once, unlike the compressor-type toggle, which waits for the timer.
        setPlain (id, before ? 1.0f : 0.0f);   // the host sets it back: the toggle follows at once
        EXPECT_EQ (toggle.getToggleState(), before) << id;
    }
}

TEST_F (EditorTest, GroupClickWritesItsChoiceOnceInsideAGesture)
{
    for (const auto& group : kGroups)
    {
        const juce::String id (group.parameterId);
        const auto index = processor.getValueTreeState().getParameter (id)->getParameterIndex();

        // Every button from every starting choice: exactly one write, of the clicked choice.
        for (int from = 0; from < group.count; ++from)
            for (int k = 0; k < group.count; ++k)
            {
                setPlain (group.parameterId, static_cast<float> (from));
                // The timer tick lights the starting button before recording begins, so that its
                // work is not counted as a change.
                editor->timerCallback();

                HostRecorder host (processor);
                halvane::test::click (find (id + "Buttons" + juce::String (k)));

                EXPECT_EQ (static_cast<int> (plain (group.parameterId)), k) << id << " " << from << " -> " << k;
                // Exactly one change: lighting the new button must not also write for the one that
                // goes dark.
                ASSERT_EQ (host.changes.size(), 1u) << id << " " << from << " -> " << k;
                EXPECT_EQ (host.changes[0].parameterIndex, index);
                EXPECT_TRUE (host.allChangesInsideGestures()) << id;
                for (int b = 0; b < group.count; ++b)
                    EXPECT_EQ (find<juce::Button> (id + "Buttons" + juce::String (b)).getToggleState(), b == k)
                        << id << " button " << b << " after clicking " << k;
            }
    }
}

TEST_F (EditorTest, TimerLightsTheGroupButtonTheHostChose)
{
    for (const auto& group : kGroups)
        for (int k = 0; k < group.count; ++k)
        {
            setPlain (group.parameterId, static_cast<float> (k));
            editor->timerCallback();
            for (int b = 0; b < group.count; ++b)
                EXPECT_EQ (find<juce::Button> (juce::String (group.parameterId) + "Buttons" + juce::String (b)).getToggleState(), b == k)
                    << group.parameterId << " = " << k << ", button " << b;
        }
}

TEST_F (EditorTest, MediumTimeConstantThenHostAutomationLightsSlow)
{
    // Medium is button 1; the click lights it at once, and the host's later choice of 2 must move
    // the light only after a timer tick.
    halvane::test::click (find ("compTimeConstButtons1"));
    EXPECT_EQ (plain ("compTimeConst"), 1.0f);
    EXPECT_FALSE (find<juce::Button> ("compTimeConstButtons0").getToggleState());
    EXPECT_TRUE (find<juce::Button> ("compTimeConstButtons1").getToggleState());
    EXPECT_FALSE (find<juce::Button> ("compTimeConstButtons2").getToggleState());

    setPlain ("compTimeConst", 2.0f);
    editor->timerCallback();
    EXPECT_FALSE (find<juce::Button> ("compTimeConstButtons1").getToggleState());
    EXPECT_TRUE (find<juce::Button> ("compTimeConstButtons2").getToggleState());
}

TEST_F (EditorTest, CompressorTypeToggleWritesVcaAndVariMuAndFollowsTheHost)
{
    auto& toggle = find<juce::ToggleButton> ("compTypeToggle");
    // Starts at 0, toggle off; the two clicks go to 1 and back to 0, each a single change inside a
    // gesture.
    ASSERT_EQ (plain ("compType"), 0.0f);
    ASSERT_FALSE (toggle.getToggleState());

    for (const float expected : { 1.0f, 0.0f })
    {
        HostRecorder host (processor);
        halvane::test::click (toggle);
        EXPECT_EQ (plain ("compType"), expected);
        EXPECT_EQ (host.changes.size(), 1u);
        EXPECT_TRUE (host.allChangesInsideGestures());
    }

    setPlain ("compType", 1.0f);
    EXPECT_FALSE (toggle.getToggleState());   // not bound: the timer brings it in line
    editor->timerCallback();
    EXPECT_TRUE (toggle.getToggleState());
}

TEST_F (EditorTest, ATypedValueIsAppliedInOneGestureAndJunkChangesNothing)
{
    auto& field = find<juce::TextEditor> ("valueEntry");
    auto& message = find<juce::Label> ("valueEntryMessage");
    auto* trim = processor.getValueTreeState().getParameter ("outputTrim");
    auto* release = processor.getValueTreeState().getParameter ("compRelease");

    struct Open { const char* knob; juce::ModifierKeys mods; };
    // The value field opens either by right-click or by ctrl with a left click; each pass starts
    // Output Trim at +2 dB.
    for (const auto& open : { Open { "outputTrimKnob", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) },
                              Open { "outputTrimKnob", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) } })
    {
        trim->setValueNotifyingHost (trim->convertTo0to1 (2.0f));
        auto& knob = find (open.knob);
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (halvane::test::mouseEventAt (knob, centre, open.mods, centre));
        // The knob gets a full press and release, as from a real click, before the field is
        // checked.
        knob.mouseUp (halvane::test::mouseEventAt (knob, centre, {}, centre));

        // Open over the knob with the value it shows.
        ASSERT_TRUE (field.isVisible());
        EXPECT_TRUE (knob.getBounds().contains (field.getBounds().getCentre()));
        // The field shows the knob's value as text: sign, two decimals and unit.
        EXPECT_EQ (field.getText(), "+2.00 dB");
        EXPECT_EQ (field.getTitle(), "Type a value for Output Trim");

        // Junk: nothing changes, the field stays and says so.
        HostRecorder junk (processor);
        // Text that does not parse must neither begin a gesture nor write, and the field stays
        // open with its message.
        field.setText ("loud", false);
        field.onReturnKey();
        EXPECT_TRUE (junk.changes.empty());
        EXPECT_EQ (junk.gesturesBegun, 0);
        EXPECT_TRUE (field.isVisible());
        EXPECT_TRUE (message.isVisible());
        EXPECT_EQ (message.getText(), "not a value");

        // A value: applied inside one gesture, and the field closes.
        HostRecorder host (processor);
        // The typed unit is accepted, and one gesture carries the write, after which both the
        // field and its message hide.
        field.setText ("-3 dB", false);
        field.onReturnKey();
        EXPECT_FLOAT_EQ (trim->convertFrom0to1 (trim->getValue()), -3.0f);
        EXPECT_TRUE (host.allChangesInsideGestures());
        EXPECT_EQ (host.gesturesBegun, 1);
        EXPECT_FALSE (field.isVisible());
        EXPECT_FALSE (message.isVisible());
    }

    // A knob with a law of its own takes its unit; Escape closes without a change.
    auto& knob = find ("compReleaseKnob");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (halvane::test::mouseEventAt (knob, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), centre));
    // Typed in seconds for a knob whose own law is in time units; it lands at normalised 1.0, and
    // the reopened field shows "1.20 s", so 1.2 s is the top of the release range.
    field.setText ("1.2 s", false);
    field.onReturnKey();
    EXPECT_FLOAT_EQ (release->getValue(), 1.0f);

    knob.mouseDown (halvane::test::mouseEventAt (knob, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), centre));
    EXPECT_EQ (field.getText(), "1.20 s");
    HostRecorder host (processor);
    field.setText ("300 ms", false);
    // Escape drops the typed text: nothing is recorded and the release stays at 1.0.
    field.onEscapeKey();
    EXPECT_FALSE (field.isVisible());
    EXPECT_TRUE (host.changes.empty());
    EXPECT_FLOAT_EQ (release->getValue(), 1.0f);
}
