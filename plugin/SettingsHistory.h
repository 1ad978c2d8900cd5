#pragma once

// SettingsHistory: the undo and redo steps of one instance's settings (not saved with the session).
//
// A step is one change the user made in the editor: a knob drag or wheel turn (one gesture), a
// click, a typed value, a preset load, INIT, an A/B switch or copy. It holds the parameters the
// step changed, each with its value before and after, and, when the step changed them, the
// session's other settings (preset name and program, the "modified" reference, the A/B slots).
// Undoing sets only what the step changed: a parameter the host moved since is left where the
// host put it.
//
// Message thread only.

#include "plugin/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <vector>

namespace halvane
{

using PlainValues = std::array<float, params::count>;

/** One complete settings slot (A or B): the parameter values, the preset it shows and the values
    that preset had when it was loaded or saved (the reference of the "modified" mark). */
struct SlotSettings
{
    PlainValues values {};
    PlainValues presetValues {};
    juce::String presetName;
    int program = 0;

    bool operator== (const SlotSettings& other) const
    {
        return values == other.values && presetValues == other.presetValues && presetName == other.presetName
            && program == other.program;
    }
    bool operator!= (const SlotSettings& other) const { return ! operator== (other); }
};

/** What a step may change besides the live parameter values: the active slot's preset and
    reference, which slot is active and the whole of the other slot. */
struct SessionSettings
{
    PlainValues presetValues {};
    juce::String presetName;
    int program = 0;
    int activeSlot = 0;          // 0 = A, 1 = B
    SlotSettings otherSlot;

    bool operator== (const SessionSettings& other) const
    {
        return presetValues == other.presetValues && presetName == other.presetName && program == other.program
            && activeSlot == other.activeSlot && otherSlot == other.otherSlot;
    }
    bool operator!= (const SessionSettings& other) const { return ! operator== (other); }
};

class SettingsHistory
{
public:
    /** The most steps kept; the oldest goes first. */
    static constexpr std::size_t kMaxSteps = 200;

    struct Change
    {
        int parameter;
        float before;
        float after;
    };

    struct Step
    {
        std::vector<Change> changes;
        bool sessionChanged = false;   // the session settings below apply only when set
        SessionSettings sessionBefore, sessionAfter;

        bool isEmpty() const noexcept { return changes.empty() && ! sessionChanged; }
    };

    /** Adds a step after the current one and drops every step that could have been redone. An
        empty step is not added. */
    void push (Step step);

    bool canUndo() const noexcept { return position > 0; }
    bool canRedo() const noexcept { return position < steps.size(); }

    /** The step to undo (moving back over it), or nullptr when there is none. */
    const Step* stepToUndo() noexcept;
    /** The step to redo (moving forward over it), or nullptr when there is none. */
    const Step* stepToRedo() noexcept;

    std::size_t numUndoSteps() const noexcept { return position; }
    std::size_t numRedoSteps() const noexcept { return steps.size() - position; }

    void clear() noexcept;

private:
    std::vector<Step> steps;
    std::size_t position = 0;   // steps before it are done, from it on undone
};

} // namespace halvane
