// The editor's debug log line: appended once per editor opening, never through a symbolic link
// planted at the log's path, never blocking on a FIFO there.

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using halvane::test::ScopedDebugLogFile;
using halvane::test::TempFolder;

namespace
{
const juce::String kLine = halvane::debuglog::kEditorLine;
}

TEST (DebugLog, EachEditorOpeningAppendsOneLine)
{
    TempFolder temp;
    ASSERT_TRUE (temp.isValid());
    const auto logFile = temp / "vu_log.txt";
    const ScopedDebugLogFile redirect (logFile);

    HalvaneProcessor processor;
    for (int opening = 1; opening <= 2; ++opening)
    {
        halvane::test::openEditor (processor).reset();
        EXPECT_EQ (logFile.loadFileAsString(), juce::String::repeatedString (kLine, opening)) << opening;
    }

    // Created readable and writable by its owner only.
    struct stat info {};
    ASSERT_EQ (::stat (logFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0077, 0u);
}

TEST (DebugLog, AppendsToAnExistingLog)
{
    TempFolder temp;
    const auto logFile = temp / "vu_log.txt";
    ASSERT_TRUE (logFile.replaceWithText ("earlier\n", false, false, "\n"));
    halvane::debuglog::appendEditorLine (logFile.getFullPathName().toRawUTF8());
    EXPECT_EQ (logFile.loadFileAsString(), juce::String ("earlier\n") + kLine);
}

TEST (DebugLog, SymbolicLinkAtThePathIsNotFollowed)
{
    TempFolder temp;
    const auto target = temp / "victim.txt";
    const auto logPath = temp / "vu_log.txt";
    ASSERT_TRUE (target.replaceWithText ("precious\n", false, false, "\n"));

    for (const auto& linkTarget : { target, temp / "not-yet-there.txt" })
    {
        logPath.deleteFile();
        ASSERT_EQ (::symlink (linkTarget.getFullPathName().toRawUTF8(), logPath.getFullPathName().toRawUTF8()), 0);
        halvane::debuglog::appendEditorLine (logPath.getFullPathName().toRawUTF8());

        EXPECT_TRUE (logPath.isSymbolicLink());
        EXPECT_EQ (target.loadFileAsString(), juce::String ("precious\n"));
        EXPECT_FALSE ((temp / "not-yet-there.txt").exists());
    }
}

TEST (DebugLog, FifoOrFolderAtThePathIsSkippedWithoutBlocking)
{
    TempFolder temp;
    const auto fifo = temp / "fifo";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    halvane::debuglog::appendEditorLine (fifo.getFullPathName().toRawUTF8());   // returns: no reader, no wait

    const auto folder = temp / "folder";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    halvane::debuglog::appendEditorLine (folder.getFullPathName().toRawUTF8());
    EXPECT_TRUE (folder.isDirectory());

    // A log in a folder that does not exist: nothing happens, nothing is created.
    halvane::debuglog::appendEditorLine ((temp / "missing").getChildFile ("vu_log.txt").getFullPathName().toRawUTF8());
    EXPECT_FALSE ((temp / "missing").exists());
}

TEST (DebugLog, HardLinkedLogIsNotWritten)
{
    // A second link to someone else's file planted at the path: the file has two links.
    TempFolder temp;
    const auto target = temp / "victim.txt";
    const auto logPath = temp / "vu_log.txt";
    ASSERT_TRUE (target.replaceWithText ("precious\n", false, false, "\n"));
    ASSERT_EQ (::link (target.getFullPathName().toRawUTF8(), logPath.getFullPathName().toRawUTF8()), 0);

    halvane::debuglog::appendEditorLine (logPath.getFullPathName().toRawUTF8());
    EXPECT_EQ (target.loadFileAsString(), juce::String ("precious\n"));
}
