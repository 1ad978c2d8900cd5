#include "plugin/AtomicFileWriter.h"

#include <cstdio>

namespace halvane
{

namespace
{

juce::File uniqueTemporarySibling (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto candidate = target.getSiblingFile ("." + target.getFileName() + ".tmp-"
                                                      + juce::String::toHexString (random.nextInt()));
        if (! candidate.exists())
            return candidate;
    }

    return {};
}

bool renameOver (const juce::File& source, const juce::File& target)
{
   #if JUCE_WINDOWS
    // ReplaceFile / MoveFile: one step, never a copy.
    return source.replaceFileIn (target);
   #else
    // rename(2) replaces the target atomically. (juce::File falls back to delete-and-copy when a
    // rename fails, which could leave a partial file: not wanted here.)
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
}

} // namespace

AtomicFileWriter::AtomicFileWriter (const juce::File& targetFile)
    : target (targetFile), temporary (uniqueTemporarySibling (targetFile))
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (! committed && temporary.existsAsFile())
        temporary.deleteFile();
}

bool AtomicFileWriter::write (const juce::String& text)
{
    return write (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool AtomicFileWriter::write (const void* data, size_t numBytes)
{
    if (temporary.getFullPathName().isEmpty() || committed)
        return false;

    juce::FileOutputStream out (temporary);

    if (! out.openedOk())
        return false;

    const bool ok = out.setPosition (0) && out.truncate().wasOk()
                    && out.write (data, numBytes);
    out.flush();   // also syncs the file to the disk on POSIX systems

    written = ok && out.getStatus().wasOk() && out.getPosition() == static_cast<juce::int64> (numBytes);
    return written;
}

bool AtomicFileWriter::commit()
{
    if (! written || committed || ! temporary.existsAsFile())
        return false;

    committed = renameOver (temporary, target);
    return committed;
}

bool replaceFileContents (const juce::File& target, const juce::String& text)
{
    AtomicFileWriter writer (target);
    return writer.write (text) && writer.commit();
}

} // namespace halvane
