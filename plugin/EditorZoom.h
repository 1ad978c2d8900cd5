#pragma once

// The editor's zoom: three window sizes offered by buttons in the top band (half, three quarters
// and the full design size), and the user's choice among them, remembered per user in a small
// settings file so that every editor opens at the size last chosen.
//
// The file is XML in the user's application-data folder, shared by every instance and every
// format: ~/.config/Halvane/editor.settings on Linux, ~/Library/Application Support/Halvane/
// editor.settings on macOS, %APPDATA%\Halvane\editor.settings on Windows. The choice is the root
// element's "zoom" attribute, in percent: <HalvaneEditorSettings zoom="75"/>. Attributes it does
// not know are kept when the choice is written.
//
// Only the buttons store a choice: a size set by dragging the window's corner or by the host
// applies to that window alone. Message thread only (file access).

#include <juce_core/juce_core.h>

#include <array>

namespace halvane::zoom
{

/** The zoom choices, in percent of the 1440 x 800 design size. */
inline constexpr std::array<int, 3> kPercents { 50, 75, 100 };

/** The zoom an editor opens at when none has been chosen. */
inline constexpr int kDefaultPercent = 100;

/** A window whose width is this close to a zoom's width shows that zoom as chosen (a host may
    round a size by a pixel). */
inline constexpr int kMatchTolerancePixels = 2;

/** The window size of a zoom in percent (one of kPercents). */
int width (int percent) noexcept;
int height (int percent) noexcept;

/** The zoom a window of this width shows (within kMatchTolerancePixels), or 0 when its width lies
    between the zoom sizes (dragged there by the corner or the host). */
int percentShownAt (int editorWidth) noexcept;

/** Where the choice is kept for this user (see above). */
juce::File defaultSettingsFile();

/** Moves the settings to another file, for this process (tests; tools that build editors off
    screen point it at /dev/null, which is not a regular file, so nothing is read or written). An
    empty file restores defaultSettingsFile(). */
void setSettingsFile (const juce::File& file);

/** The file in use. */
juce::File settingsFile();

/** The stored choice; kDefaultPercent when none is stored, the file cannot be read, or the value
    is not one of kPercents. */
int loadPercent();

/** Stores a choice (one of kPercents): the file is replaced in one step, its folder made if need
    be. False when the value is not a choice or the file cannot be written; nothing is written
    where something other than a regular file sits at the file's path. */
bool storePercent (int percent);

} // namespace halvane::zoom
