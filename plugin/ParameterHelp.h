#pragma once

// What each parameter does, one sentence each, beside the parameter table: the text of the
// editor's tooltips (with the parameter's name and current value) and of the manual's control
// list. Rows are in host order, one per parameter.

#include "plugin/ParameterTable.h"

#include <array>
#include <string_view>

namespace halvane::params
{

struct HelpRow
{
    Index parameter;
    const char* sentence;
};

extern const std::array<HelpRow, Index::count> kHelp;

/** The sentence of a parameter. */
const char* helpFor (Index parameter) noexcept;

/** What the two painted lamps show. */
inline constexpr const char* kTubeGlowHelp =
    "Tube glow: lights up with the input tube's compression, brighter the harder the tube works.";
inline constexpr const char* kLimiterLampHelp =
    "Limiter lamp: red while the limiter is reducing the level to hold the ceiling.";

/** The top band's buttons, which act on presets, the view or the compare rather than on a
    parameter: component id (a prefix for a row of buttons) and what the button does. */
struct PanelButtonHelp
{
    const char* componentId;
    const char* sentence;
};

inline constexpr std::array<PanelButtonHelp, 11> kPanelButtonHelp { {
    { "previousPresetButton", "Previous preset: loads the preset before this one (factory presets, then yours)." },
    { "nextPresetButton", "Next preset: loads the preset after this one (factory presets, then yours)." },
    { "savePresetButton", "Save: stores the current settings as a preset of yours under the name you type." },
    { "initPresetButton", "Init: returns every setting to its default (the Init / Flat preset)." },
    { "infoButton", "Info: shows the version and the licences of the libraries the plug-in is built with." },
    { "zoomButtons", "Zoom: the size of this window (50, 75 or 100 %), kept for the next time it opens." },
    { "matchButton", "Match: scales the processed sound to the input's loudness, so that bypass compares at equal level." },
    { "slotButtons", "A / B: two complete settings to compare; the lit one is playing, and presets load into it." },
    { "copySlotButton", "Copy: copies the settings playing now into the other slot." },
    { "undoButton", "Undo: takes back the last change made here (Ctrl+Z)." },
    { "redoButton", "Redo: makes the last undone change again (Ctrl+Shift+Z or Ctrl+Y)." },
} };

/** The sentence of a top-band button by its component id, or nullptr. */
inline const char* panelButtonHelpFor (const char* componentId) noexcept
{
    for (const auto& row : kPanelButtonHelp)
    {
        const std::string_view prefix (row.componentId);
        if (std::string_view (componentId).substr (0, prefix.size()) == prefix)
            return row.sentence;
    }
    return nullptr;
}

} // namespace halvane::params
