// The knobs' mouse handling: Shift makes a drag or a wheel step ten times finer without a jump when
// it is pressed or released mid-drag, steps finer than the parameter's grid still add up, and a
// right-click or Ctrl+click asks for a typed value instead of moving the knob.

#include "ui/FineKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

using halvane::ui::FineKnob;

namespace
{
const auto kLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto kLeftShift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

struct GestureCounter : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { ++started; }
    void sliderDragEnded (juce::Slider*) override { ++ended; }
    int started = 0, ended = 0;
};

class FineKnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setRange (0.0, 1.0, 0.001);
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setBounds (0, 0, 64, 64);
        knob.addListener (&gestures);
    }

    juce::MouseEvent at (float y, juce::ModifierKeys mods) 
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> position (32.0f, y), down (32.0f, 32.0f);
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &knob, &knob, now, down, now, 1, position != down };
    }

    void wheel (float deltaY, juce::ModifierKeys mods)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        knob.mouseWheelMove (at (32.0f, mods), details);
    }

    FineKnob knob;
    GestureCounter gestures;
};
} // namespace

TEST_F (FineKnobTest, ShiftDragIsTenTimesFinerAndNeverJumps)
{
    knob.mouseDown (at (32.0f, kLeft));
    knob.mouseDrag (at (22.0f, kLeft));                 // 10 px up: 10 / 250 of the travel
    EXPECT_NEAR (knob.getValue(), 0.54, 1e-9);

    knob.mouseDrag (at (22.0f, kLeftShift));            // Shift pressed, mouse still: no jump
    EXPECT_NEAR (knob.getValue(), 0.54, 1e-9);
    knob.mouseDrag (at (12.0f, kLeftShift));            // 10 px more, fine
    EXPECT_NEAR (knob.getValue(), 0.544, 1e-9);

    knob.mouseDrag (at (12.0f, kLeft));                 // Shift released, mouse still: no jump
    EXPECT_NEAR (knob.getValue(), 0.544, 1e-9);
    knob.mouseDrag (at (22.0f, kLeft));                 // 10 px down, coarse again
    EXPECT_NEAR (knob.getValue(), 0.504, 1e-9);
    knob.mouseUp (at (22.0f, {}));

    EXPECT_EQ (gestures.started, 1);
    EXPECT_EQ (gestures.ended, 1);
}

TEST_F (FineKnobTest, FineStepsBelowTheGridAddUp)
{
    // One pixel with Shift is 0.0004 of the travel, less than the 0.001 grid: ten of them still move it.
    knob.mouseDown (at (32.0f, kLeftShift));
    for (int pixel = 1; pixel <= 10; ++pixel)
        knob.mouseDrag (at (32.0f - static_cast<float> (pixel), kLeftShift));
    knob.mouseUp (at (22.0f, {}));
    EXPECT_NEAR (knob.getValue(), 0.504, 1e-9);

    // And it stops at the ends.
    knob.mouseDown (at (32.0f, kLeft));
    knob.mouseDrag (at (-1000.0f, kLeft));
    EXPECT_DOUBLE_EQ (knob.getValue(), 1.0);
    knob.mouseDrag (at (-990.0f, kLeft));    // coming back down moves at once
    EXPECT_NEAR (knob.getValue(), 0.96, 1e-9);
    knob.mouseUp (at (0.0f, {}));
}

TEST_F (FineKnobTest, WheelMovesTheKnobAndShiftWheelTenTimesFiner)
{
    wheel (0.1f, {});
    EXPECT_NEAR (knob.getValue(), 0.5 + 0.1 * FineKnob::kWheelTravel, 1e-6);
    wheel (0.1f, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR (knob.getValue(), 0.5 + 0.11 * FineKnob::kWheelTravel, 1e-3);
    wheel (-1.0f, {});
    EXPECT_NEAR (knob.getValue(), 0.5 + 0.11 * FineKnob::kWheelTravel - FineKnob::kWheelTravel, 1e-3);
    // A run of wheel steps is one gesture, closed after the run (or by a drag).
    EXPECT_EQ (gestures.started, 1);
    EXPECT_EQ (gestures.ended, 0);
    EXPECT_TRUE (knob.isWheelGestureOpen());
    knob.finishWheelGesture();
    EXPECT_EQ (gestures.ended, 1);
    wheel (0.1f, {});
    knob.mouseDown (at (32.0f, kLeft));
    knob.mouseUp (at (32.0f, {}));
    EXPECT_EQ (gestures.started, 3);
    EXPECT_EQ (gestures.ended, 3);

    knob.setEnabled (false);
    const auto before = knob.getValue();
    wheel (1.0f, {});
    EXPECT_EQ (knob.getValue(), before);
}

TEST_F (FineKnobTest, RightClickOrCtrlClickAsksForATypedValue)
{
    int requests = 0;
    knob.onTypeValueRequest = [&requests] { ++requests; };

    for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
    {
        knob.mouseDown (at (32.0f, mods));
        knob.mouseDrag (at (0.0f, mods));   // no drag follows
        knob.mouseUp (at (0.0f, {}));
    }
    EXPECT_EQ (requests, 2);
    EXPECT_EQ (knob.getValue(), 0.5);
    EXPECT_EQ (gestures.started, 0);
}
