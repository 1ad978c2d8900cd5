/*
 * Keeps the steps in one list with a cursor between done and undone steps. push drops everything
 * after the cursor and appends; undo and redo move the cursor across one step and return it.
 */
#include "plugin/SettingsHistory.h"

#include <utility>

namespace halvane
{

void SettingsHistory::push (Step step)
{
    if (step.isEmpty())
        return;

    steps.erase (steps.begin() + static_cast<std::ptrdiff_t> (position), steps.end());
    // With 200 steps already kept, the oldest is dropped before the new one is appended, so the
    // size never passes kMaxSteps.
    if (steps.size() == kMaxSteps)
        steps.erase (steps.begin());
    steps.push_back (std::move (step));
    position = steps.size();
}

const SettingsHistory::Step* SettingsHistory::stepToUndo() noexcept
{
    // The returned pointer points into the vector, so it stays valid only until the next push or
    // clear.
    return canUndo() ? &steps[--position] : nullptr;
}

const SettingsHistory::Step* SettingsHistory::stepToRedo() noexcept
{
    return canRedo() ? &steps[position++] : nullptr;
}

void SettingsHistory::clear() noexcept
{
    steps.clear();
    position = 0;
}

} // namespace halvane
