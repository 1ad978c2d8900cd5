#pragma once

// Reading and listing files that come from outside: preset folders, saved states, the renderer's
// command-line paths.
//
// The framework's file calls are not enough here. JUCE treats a FIFO or a device as "a file" whose
// reported size is 0, so a size check before loading lets /dev/zero or a FIFO block the caller or
// fill the memory; and on Linux it builds a directory entry's name from its raw bytes as UTF-8,
// which overruns its buffer when the name is not well-formed UTF-8. These functions use the
// system's calls directly, accept only regular files (a symbolic link to one is fine), never block
// on opening, read at most a given number of bytes, and skip names that are not UTF-8.
// Any thread but the audio thread (they touch the file system).

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace halvane
{

/** Largest preset or state file read: they are a few kilobytes, so anything bigger is not one. */
inline constexpr size_t kMaxPresetFileBytes = 1u << 20;

/** Whether path names a regular file, following symbolic links. */
bool isRegularFile (const juce::File& path);

/** The whole contents of a regular file of at most maxBytes bytes, read through the file
    descriptor it was checked on. Empty when path is not a regular file, cannot be opened or read,
    or holds more than maxBytes bytes (whatever size the file system reports). */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& path, size_t maxBytes);

/** Names of the regular files directly inside folder (links to regular files included) whose
    names end in extension, compared without regard to ASCII case, and that are no larger than
    maxBytes, in the order the system lists them. Names that are not well-formed UTF-8 are
    skipped. Empty when folder cannot be read. */
std::vector<juce::String> listRegularFiles (const juce::File& folder, const char* extension, size_t maxBytes);

/** Whether a and b are the same file on disk (same device and inode, links followed), whatever
    their spelling. False when either does not exist. */
bool isSameExistingFile (const juce::File& a, const juce::File& b);

} // namespace halvane
