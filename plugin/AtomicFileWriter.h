#pragma once

// Replacing a file's contents without ever leaving a truncated file behind.
//
// The text goes to a hidden temporary file in the target's folder, is flushed to the disk, and only
// then renamed over the target, which the file system does in one step. A crash, a full disk or a
// failed write therefore leaves either the old file or the new one. The temporary name ends in
// neither the target's extension nor ".xml", so a leftover never shows up as a preset.
//
// Message thread only (file access).

#include <juce_core/juce_core.h>

namespace halvane
{

class AtomicFileWriter
{
public:
    explicit AtomicFileWriter (const juce::File& target);

    /** Removes the temporary file unless it was committed. */
    ~AtomicFileWriter();

    /** Writes the text, UTF-8 as it stands, to the temporary file and flushes it. */
    bool write (const juce::String& text);

    /** Writes bytes to the temporary file and flushes it. */
    bool write (const void* data, size_t numBytes);

    /** Renames the written temporary file over the target. */
    bool commit();

    const juce::File& getTemporaryFile() const noexcept { return temporary; }

private:
    juce::File target;
    juce::File temporary;
    bool written = false;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (AtomicFileWriter)
};

/** write() then commit(); false when either fails (the target is then untouched). */
bool replaceFileContents (const juce::File& target, const juce::String& text);

} // namespace halvane
