#pragma once

// Turning a typed preset name into a file in the preset folder.
//
// A preset name is outside input that decides a path: whatever is typed, the file written must be
// a direct child of the preset folder, on every platform the preset folder may be copied to.
// Pure functions, no file access; used by the processor and by the editor's save dialog.

#include <juce_core/juce_core.h>

namespace halvane
{

/** Longest stored name in UTF-8 bytes; with ".xml" and a temporary-file prefix it stays far below
    the 255-byte file-name limit of the common file systems. */
inline constexpr int kMaxPresetNameBytes = 100;

/** The extension of user preset files. */
inline constexpr const char* kPresetFileExtension = ".xml";

/** The name under which a typed preset name is stored (the file name without ".xml").

    White space is trimmed at both ends. Ordinary names, inner spaces and non-ASCII letters stay as
    typed; every character that is a path separator, a control character, not a valid code point,
    or forbidden in Windows file names (<>:"|?*) becomes '_', as does a leading '.'. A name whose
    first part is a Windows device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case, with or
    without an extension) gets a leading '_'. The result is cut to kMaxPresetNameBytes on a
    character boundary, and trailing dots and spaces (which Windows drops) are removed.
    Returns an empty string when nothing is left to save under. */
juce::String sanitisePresetName (const juce::String& typedName);

/** folder/fileName when fileName names a direct child of folder (no separators, not "." or ".."),
    otherwise an empty File. Builds the path by joining, so a name starting with '~' is not taken
    for a home-relative path. */
juce::File directChildFile (const juce::File& folder, const juce::String& fileName);

/** The preset file for a typed name: folder/(sanitisePresetName(typedName) + ".xml"), or an empty
    File when the sanitised name is empty or the result is not a direct child of folder. */
juce::File presetFileFor (const juce::File& folder, const juce::String& typedName);

} // namespace halvane
