#pragma once

// A rotary knob with the handling an engineer expects of a mixing console's plug-in:
//   - a vertical drag moves it by its whole travel over kPixelsForFullTravel pixels; with Shift
//     held, ten times finer. The drag is followed step by step from the previous mouse position,
//     so pressing or releasing Shift in the middle of a drag never makes the value jump;
//   - the mouse wheel moves it too, and Shift+wheel ten times finer; a run of wheel steps is one
//     change gesture (one automation touch, one undo step), closed kWheelGestureMs after the last
//     step or when a drag starts;
//   - a right-click or a Ctrl+click asks for the value to be typed (onTypeValueRequest); it does not
//     start a drag;
//   - a double-click returns it to its default as any knob here does.
// Between pixels the position is kept unsnapped, so that fine drags finer than the parameter's step
// still add up. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace halvane::ui
{

class FineKnob : public juce::Slider,
                 private juce::Timer
{
public:
    static constexpr double kPixelsForFullTravel = 250.0;
    static constexpr double kFineFactor = 0.1;          // Shift: ten times finer
    static constexpr double kWheelTravel = 0.15;        // travel of one wheel notch (a wheel delta of 1)
    static constexpr int kWheelGestureMs = 400;         // a wheel run's gesture closes this long after its last step

    ~FineKnob() override;

    /** Called on a right-click or a Ctrl+click. */
    std::function<void()> onTypeValueRequest;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** Whether a press with these modifiers asks for a typed value instead of a drag. */
    static bool asksForTypedValue (const juce::ModifierKeys& mods) noexcept;

    /** Closes the gesture of a wheel run, if one is open (the timer does it after the last step). */
    void finishWheelGesture();
    bool isWheelGestureOpen() const noexcept { return wheelGesture.has_value(); }

private:
    /** Moves the unsnapped position by a part of the travel and shows the value it snaps to. */
    void moveBy (double travel);
    void timerCallback() override { finishWheelGesture(); }

    std::optional<ScopedDragNotification> wheelGesture;   // open during a run of wheel steps

    double position = 0.0;     // the knob's unsnapped place along its travel, 0..1, during a drag
    float lastDragY = 0.0f;    // where the previous drag event was
    bool dragging = false;     // a drag that this knob started is under way
};

} // namespace halvane::ui
