/*
 * Turns mouse presses, drags and wheel steps into moves of an unsnapped position along the knob's
 * travel; moveBy clamps that position and sets the snapped value with a synchronous notification.
 * A press either asks for a typed value or starts a drag that the base slider brackets as a change
 * gesture. A wheel run holds its own gesture, which the timer closes after the last step.
 */
#include "ui/FineKnob.h"

#include <cmath>
#include <utility>

namespace halvane::ui
{

bool FineKnob::asksForTypedValue (const juce::ModifierKeys& mods) noexcept
{
    return mods.isPopupMenu() || mods.isCtrlDown();
}

FineKnob::~FineKnob()
{
    stopTimer();
}

void FineKnob::finishWheelGesture()
{
    stopTimer();
    wheelGesture.reset();
}

void FineKnob::mouseDown (const juce::MouseEvent& e)
{
    // Closes any open wheel gesture first, so that a wheel run and a drag never share one gesture.
    finishWheelGesture();
    dragging = false;
    if (asksForTypedValue (e.mods))
    {
        if (isEnabled() && onTypeValueRequest != nullptr)
            onTypeValueRequest();
        return;
    }

    // The slider opens the change gesture (and the readout) as for any drag; the movement is ours.
    position = valueToProportionOfLength (getValue());
    lastDragY = e.position.y;
    dragging = true;
    juce::Slider::mouseDown (e);
}

void FineKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || ! isEnabled())
        return;

    const auto pixelsUp = static_cast<double> (lastDragY - e.position.y);
    lastDragY = e.position.y;
    // Example: 25 px upward with Shift held gives 25 / 250 × 0.1 = 0.01 of the travel.
    moveBy (pixelsUp / kPixelsForFullTravel * (e.mods.isShiftDown() ? kFineFactor : 1.0));
}

void FineKnob::mouseUp (const juce::MouseEvent& e)
{
    // Only a drag this knob started reaches the base mouseUp; std::exchange also clears the flag.
    if (! std::exchange (dragging, false))
        return;
    juce::Slider::mouseUp (e);   // closes the change gesture
}

void FineKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || ! isScrollWheelEnabled() || dragging)
        return;

    // A horizontal wheel (or a host that turns Shift+wheel into one) moves it as well.
    const auto amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (amount == 0.0f)
        return;

    const auto travel = static_cast<double> (amount) * (wheel.isReversed ? -1.0 : 1.0) * kWheelTravel
                      * (e.mods.isShiftDown() ? kFineFactor : 1.0);
    // Read again at each step, so a value changed elsewhere between steps is not overwritten.
    position = valueToProportionOfLength (getValue());
    if (! wheelGesture.has_value())
        wheelGesture.emplace (*this);
    moveBy (travel);
    // Restarting the timer keeps the gesture open until 400 ms pass with no step.
    startTimer (kWheelGestureMs);
}

void FineKnob::moveBy (double travel)
{
    position = juce::jlimit (0.0, 1.0, position + travel);
    setValue (proportionOfLengthToValue (position), juce::sendNotificationSync);
}

} // namespace halvane::ui
