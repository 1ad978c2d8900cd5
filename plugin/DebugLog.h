#pragma once

// The editor's debug log: one fixed line appended to "/tmp/vu_log.txt" each time an editor is
// constructed. /tmp is writable by every user, so the file is opened without following a
// symbolic link planted at that path, is created readable and writable by its owner only, and is
// written only if it is a regular file with a single link; a FIFO there cannot block the editor.
// Any failure is silent. Message thread only.

#include <string>

namespace halvane::debuglog
{

inline constexpr const char* kDefaultPath = "/tmp/vu_log.txt";
inline constexpr const char* kEditorLine = "Halvane editor constructed - logging started\n";

/** Appends kEditorLine to the log file (silently does nothing if it cannot). */
void appendEditorLine() noexcept;

/** Appends kEditorLine to a file at a path, with the same safeguards. */
void appendEditorLine (const char* path) noexcept;

/** Moves the log to another path (tests; tools that build editors off screen send it to /dev/null,
    which is not a regular file and so receives nothing); an empty path restores kDefaultPath. */
void setPath (const std::string& path);

} // namespace halvane::debuglog
