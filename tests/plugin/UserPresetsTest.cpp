// User preset files: names reaching the file system, the folder listing, loading and saving.
#include "plugin/AtomicFileWriter.h"
#include "plugin/PluginProcessor.h"
#include "plugin/PresetNames.h"
#include "tests/support/ScopedTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Reads the literal as UTF-8, so non-ASCII names reach the sanitiser and the comparisons as the
// same characters that were typed.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Looks up the parameter's index from its string id and reads its value in its own unit. This lets
// tests check a loaded preset against the number written in the file.
float plainValue (HalvaneProcessor& processor, const char* id)
{
    return processor.getPlainValue (static_cast<halvane::params::Index> (halvane::params::indexOf (id)));
}

// Works like the shared helper, but takes the string id. The plain value is mapped through the
// parameter's own range to 0..1 and then set with host notification, as an automation move would
// be.
void setPlain (HalvaneProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Takes a snapshot of the whole state as bytes. Two snapshots that compare equal show that a
// refused load left every parameter, and the stored name and program, exactly as they were.
juce::MemoryBlock stateOf (HalvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** A sandbox in the temporary folder, deleted afterwards: sandbox/outer/inner/Halvane Presets. The
    two levels above the preset folder let a path that climbs out of it be noticed. */
class UserPresets : public ::testing::Test
{
protected:
    // ASSERT here ends the test if the temporary folder could not be made. Only the path of the
    // preset folder is set; the folder itself is left uncreated, so tests can check when a save
    // creates it.
    void SetUp() override
    {
        ASSERT_TRUE (scratch.isValid());
        sandbox = scratch.get();
        presetDir = sandbox.getChildFile ("outer").getChildFile ("inner").getChildFile ("Halvane Presets");
        processor.setUserPresetsDir (presetDir);
    }

    /** Every file anywhere in the sandbox. */
    juce::Array<juce::File> allFiles() const
    {
        // Searches recursively and returns files only. A file written anywhere under the sandbox,
        // even two levels up, is counted, while the created directories are not.
        return sandbox.findChildFiles (juce::File::findFiles, true, "*");
    }

    // Declared before the processor, so it is destroyed after it. The processor goes first, and
    // the folder is deleted last.
    halvane::test::ScopedTempFolder scratch { "halvane-user-presets" };
    juce::File sandbox, presetDir;
    HalvaneProcessor processor;
};

} // namespace

// Names that only resemble device names ("COM10", "CONSOLE", "Lpt0") stay as typed, and so do
// inner dots and a leading tilde. Only exact reserved stems are changed.
TEST (PresetNames, OrdinaryNamesStayAsTyped)
{
    for (const auto* typed : { "My Preset", "Vocal Bus 2", "Großes Übersteuern", "日本語のプリセット",
                               "\xf0\x9f\x8e\xb8 Riff", "a..b", "Mix v1.2", "~draft", "COM10", "CONSOLE", "Lpt0" })
        EXPECT_EQ (halvane::sanitisePresetName (utf8 (typed)), utf8 (typed)) << typed;
}

// The table shows the rules. Whitespace is trimmed. Separators, reserved punctuation and control
// characters become '_', and so does a leading dot. A reserved device stem gets a '_' prefix even
// with an extension. Trailing dots and spaces are dropped. Worked case: ".." becomes "_." and then
// loses its trailing dot, giving "_".
TEST (PresetNames, HostileNamesBecomeSafeFileNames)
{
    const struct { const char* typed; const char* stored; } cases[] = {
        { "  padded  ", "padded" },
        { "\t trimmed \r\n", "trimmed" },
        { "../escape", "_._escape" },
        { "..\\escape", "_._escape" },
        { "..", "_" },
        { ".", "_" },
        { ".hidden", "_hidden" },
        { "a/b/c", "a_b_c" },
        { "/etc/passwd", "_etc_passwd" },
        { "C:\\Windows\\win.ini", "C__Windows_win.ini" },
        { "\\\\server\\share", "__server_share" },
        { "a<b>c:d\"e|f?g*h", "a_b_c_d_e_f_g_h" },
        { "tab\tinside", "tab_inside" },
        { "line\nbreak", "line_break" },
        { "bell\x07" "del\x7f", "bell_del_" },
        { "\xc2\x85next line", "_next line" },
        { "con", "_con" },
        { "NUL.txt", "_NUL.txt" },
        { "Aux .xml", "_Aux .xml" },
        { "com1", "_com1" },
        { "LPT9.preset", "_LPT9.preset" },
        { "COM\xc2\xb9", "_COM\xc2\xb9" },
        { "name...", "name" },
        { "name. . .", "name" },
        { "", "" },
        { "   ", "" },
    };

    // Streams the typed text with any failure, so the failing row can be seen among the many.
    for (const auto& c : cases)
        EXPECT_EQ (halvane::sanitisePresetName (utf8 (c.typed)), utf8 (c.stored)) << c.typed;
}

// The expected counts imply a 100-byte cap. 150 'a' keep 100, the 2-byte characters keep 50, the
// 4-byte ones keep 25, and the 3-byte ones keep 33: 99 bytes, because a 34th would make 102. In
// the last row the 100 bytes are "x" plus 99 spaces, and trimming leaves 1 character.
TEST (PresetNames, LongNamesAreCutOnACharacterBoundary)
{
    const struct { juce::String typed; int expectedChars; } cases[] = {
        { juce::String::repeatedString ("a", 150), 100 },
        { juce::String::repeatedString (utf8 ("\xc3\xa9"), 300), 50 },             // 2 bytes each
        { juce::String::repeatedString (utf8 ("\xe2\x82\xac"), 40), 33 },          // 3 bytes each: 99 bytes
        { juce::String::repeatedString (utf8 ("\xf0\x9f\x8e\xb8"), 30), 25 },      // 4 bytes each
        { "x" + juce::String::repeatedString (" ", 99) + "yz", 1 },               // the cut leaves spaces: dropped
    };

    for (const auto& c : cases)
    {
        // Each row checks three things: the character count, the byte cap, and that the result is
        // a prefix of the input. A prefix means no character was split or altered at the cut.
        const auto stored = halvane::sanitisePresetName (c.typed);
        EXPECT_EQ (stored.length(), c.expectedChars);
        EXPECT_LE (static_cast<int> (stored.getNumBytesAsUTF8()), halvane::kMaxPresetNameBytes);
        EXPECT_TRUE (c.typed.startsWith (stored));
    }
}

// presetFileFor trims the name and adds ".xml" inside the folder. A leading tilde stays part of
// the file name and is never expanded to a home folder.
TEST (PresetNames, FilesAreDirectChildrenOrNothing)
{
    const juce::File folder ("/presets/Halvane Presets");
    EXPECT_EQ (halvane::presetFileFor (folder, "  Lead  "), folder.getChildFile ("Lead.xml"));
    const auto tilde = halvane::presetFileFor (folder, "~user");   // not the home folder of "user"
    EXPECT_EQ (tilde.getParentDirectory(), folder);
    EXPECT_EQ (tilde.getFileName(), "~user.xml");
    // A name that trims to nothing, or a default-constructed folder, gives juce::File(), so
    // callers can test for that one value.
    EXPECT_EQ (halvane::presetFileFor (folder, " "), juce::File());
    EXPECT_EQ (halvane::presetFileFor (juce::File(), "Lead"), juce::File());

    // directChildFile refuses an empty name, "." and "..", and anything containing either
    // separator. It returns juce::File() for each.
    for (const auto* name : { "", ".", "..", "a/b.xml", "a\\b.xml" })
        EXPECT_EQ (halvane::directChildFile (folder, name), juce::File()) << name;
}

// A processor left with its default folder points at "Halvane Presets" in the user's Documents
// folder. The fixture's processor is checked with its sandbox folder instead.
TEST_F (UserPresets, DefaultFolderIsInTheDocumentsFolderAndNotCreated)
{
    HalvaneProcessor fresh;
    const auto dir = fresh.getUserPresetsDir();
    EXPECT_EQ (dir.getFileName(), "Halvane Presets");
    EXPECT_EQ (dir.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    EXPECT_EQ (processor.getUserPresetsDir(), presetDir);
    // Setting or listing the folder does not create it. A missing folder lists no names, and
    // loading index 0 from it returns an empty name.
    EXPECT_FALSE (presetDir.exists());
    EXPECT_TRUE (processor.getUserPresetNames().isEmpty());
    EXPECT_EQ (processor.loadUserPreset (0), "");
}

// Every hostile name is saved. Then the whole sandbox is searched for anything that landed outside
// the preset folder, or under a name that is hidden or not XML.
TEST_F (UserPresets, HostileNamesNeverWriteOutsideTheFolder)
{
    const char* const names[] = {
        "../escape", "../../escape2", "..\\..\\escape3", "..", ".", "/tmp/halvane-absolute", "~/halvane-home",
        "C:\\x", "a/b", ".hidden", "con", "NUL.xml", "com7", "lpt1.txt", "name...", "trail   .  ",
        "ctrl\x01\x1f", "<>:\"|?*", "\xef\xbb\xbf", "Ok Name",
    };

    for (const auto* name : names)
        processor.saveUserPreset (utf8 (name));

    const auto files = allFiles();
    // At least 10, not 20: several names collapse to the same stored name ("." and ".." both
    // become "_"), and later saves overwrite earlier ones.
    EXPECT_GE (files.size(), 10);
    for (const auto& file : files)
    {
        EXPECT_EQ (file.getParentDirectory(), presetDir) << file.getFullPathName();
        EXPECT_TRUE (file.hasFileExtension ("xml")) << file.getFullPathName();
        EXPECT_FALSE (file.getFileName().startsWithChar ('.')) << file.getFullPathName();
    }

    // Nothing beside the preset folder on the way up, nothing at the absolute or home paths.
    EXPECT_EQ (presetDir.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // Each level above holds only the one directory on the way down, so no file climbed out.
    EXPECT_EQ (sandbox.getChildFile ("outer").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // This name is stored as "_tmp_halvane-absolute" inside the folder, so nothing may appear at
    // the absolute path.
    EXPECT_FALSE (juce::File ("/tmp/halvane-absolute.xml").exists());
    // "~/halvane-home" keeps its tilde as a character, and its slash becomes '_'.
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("halvane-home.xml").exists());

    const auto listed = processor.getUserPresetNames();
    // Every file the saves wrote is also listed, so nothing written is hidden from the menu.
    EXPECT_EQ (listed.size(), files.size());
    EXPECT_TRUE (listed.contains ("Ok Name"));
    EXPECT_TRUE (listed.contains ("_con"));
    EXPECT_TRUE (listed.contains ("_._escape"));
}

// A whitespace-only name trims to empty. The save then stops before creating the folder, so the
// folder is created only once a real name arrives.
TEST_F (UserPresets, SaveTrimsKeepsNamesAndOverwrites)
{
    processor.saveUserPreset ("   ");
    EXPECT_FALSE (presetDir.exists()) << "an empty name creates nothing, not even the folder";

    setPlain (processor, "tubeDrive", 0.3f);
    processor.saveUserPreset ("  My Preset \t");
    processor.saveUserPreset (utf8 ("Über Bass"));
    EXPECT_TRUE (presetDir.getChildFile ("My Preset.xml").existsAsFile());
    EXPECT_TRUE (presetDir.getChildFile (utf8 ("Über Bass.xml")).existsAsFile());

    auto names = processor.getUserPresetNames();
    // A case-sensitive sort makes the comparison independent of the order of the directory
    // listing.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("My Preset", utf8 ("Über Bass")));

    setPlain (processor, "tubeDrive", 0.8f);
    // Saving to an existing name replaces that file. The count of 2 files also shows that the
    // write left no temporary file.
    processor.saveUserPreset ("My Preset");
    EXPECT_EQ (processor.getUserPresetNames().size(), 2);
    EXPECT_EQ (presetDir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "no temporary file left";

    setPlain (processor, "tubeDrive", 0.0f);
    // The reload gives 0.8, so the second save's contents, not the first's, are in the file.
    EXPECT_TRUE (processor.loadPresetFile (presetDir.getChildFile ("My Preset.xml")));
    EXPECT_FLOAT_EQ (plainValue (processor, "tubeDrive"), 0.8f);
}

TEST_F (UserPresets, FileIsTheParameterTreeInTheDefaultTextFormat)
{
    // The factory preset moves parameters off their defaults, so the file holds more than a
    // default state.
    processor.loadFactoryPreset (12);
    processor.saveUserPreset ("Format");
    const auto text = presetDir.getChildFile ("Format.xml").loadFileAsString();

    // The expected head is an XML declaration, a blank line, the PARAMETERS root and two-space
    // indented PARAM children, with CRLF between lines.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>\r\n  <PARAM id=\""))
        << text.substring (0, 80);
    // The program number and the preset name are not written. The file holds parameters only.
    EXPECT_FALSE (text.contains ("presetName"));
    EXPECT_FALSE (text.contains ("programIndex"));
    // Removing every CRLF pair leaves no lone CR or LF, so each line break is a CRLF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    // One element per parameter in the table.
    EXPECT_EQ (root->getNumChildElements(), halvane::params::count);
}

TEST_F (UserPresets, LoadUsesAFreshListingKeepsTheProgramAndNamesTheLoadedPreset)
{
    // The listing filters by extension and file type, not by content. The text file and the
    // directory named .xml are left out; the broken and the foreign XML are listed.
    ASSERT_TRUE (presetDir.createDirectory().wasOk());
    presetDir.getChildFile ("notes.txt").replaceWithText ("not a preset");
    presetDir.getChildFile ("folder.xml").createDirectory();
    presetDir.getChildFile ("Broken.xml").replaceWithText ("<PARAMETERS><PARAM");
    presetDir.getChildFile ("Foreign.xml").replaceWithText ("<Something><PARAM id=\"tubeDrive\" value=\"0.7\"/></Something>");

    auto names = processor.getUserPresetNames();
    names.sort (false);
    ASSERT_EQ (names, juce::StringArray ("Broken", "Foreign"));

    // Program 12, plus a changed output trim, gives a state whose loss would show in the byte
    // comparison.
    processor.loadFactoryPreset (12);
    setPlain (processor, "outputTrim", -3.0f);
    const auto before = stateOf (processor);

    // Unparsable: nothing changes, the name is still returned.
    const auto brokenAt = processor.getUserPresetNames().indexOf ("Broken");
    // An unparsable file still returns its name, but the state bytes stay equal to the snapshot.
    EXPECT_EQ (processor.loadUserPreset (brokenAt), "Broken");
    EXPECT_EQ (stateOf (processor), before);

    // Out of range, or a file deleted after the list was shown: nothing changes, no name.
    EXPECT_EQ (processor.loadUserPreset (2), "");
    // A negative index is out of range like one past the end.
    EXPECT_EQ (processor.loadUserPreset (-1), "");
    const auto foreign = presetDir.getChildFile ("Foreign.xml");
    const auto foreignText = foreign.loadFileAsString();
    // Deleting the file after it was listed. loadPresetFile reports failure for the missing path.
    ASSERT_TRUE (foreign.deleteFile());
    EXPECT_FALSE (processor.loadPresetFile (foreign));
    // The listing is read again on each load, so after the delete only "Broken" is at index 0, and
    // index 1 is out of range.
    EXPECT_EQ (processor.loadUserPreset (1), "");
    EXPECT_EQ (stateOf (processor), before);

    // A foreign root still replaces the state: what it lacks takes its default.
    foreign.replaceWithText (foreignText);
    const auto foreignAt = processor.getUserPresetNames().indexOf ("Foreign");
    // The foreign root is accepted. Its single PARAM sets tubeDrive to 0.7.
    EXPECT_EQ (processor.loadUserPreset (foreignAt), "Foreign");
    EXPECT_FLOAT_EQ (plainValue (processor, "tubeDrive"), 0.7f);
    // The -3 dB set earlier is gone: a parameter the file lacks takes its default, which the test
    // expects to be 2.0. The file does not merge with the current state.
    EXPECT_FLOAT_EQ (plainValue (processor, "outputTrim"), 2.0f);
    EXPECT_EQ (plainValue (processor, "tubeType"), 0.0f);
    // The program stays; the name is the loaded preset's (a file that did not load named nothing).
    EXPECT_EQ (processor.getCurrentProgram(), 12);
    // Loading keeps the program at 12 but makes the preset name "Foreign". The earlier failed
    // loads left it unchanged.
    EXPECT_EQ (processor.getPresetName(), "Foreign");

    // The state saved afterwards is still one a restore accepts.
    const auto after = stateOf (processor);
    // A fresh processor restores the saved bytes. Re-saving it gives identical bytes, so the
    // loaded name and program survive the round trip.
    HalvaneProcessor restored;
    restored.setStateInformation (after.getData(), static_cast<int> (after.getSize()));
    EXPECT_FLOAT_EQ (plainValue (restored, "tubeDrive"), 0.7f);
    EXPECT_EQ (stateOf (restored), after);
}

// AtomicFileWriter writes to a temporary file in the target's folder and renames it only on
// commit. Each block below interrupts a different step.
TEST_F (UserPresets, AnInterruptedSaveLeavesTheOldFile)
{
    setPlain (processor, "tubeDrive", 0.2f);
    processor.saveUserPreset ("Keep");
    const auto target = presetDir.getChildFile ("Keep.xml");
    const auto original = target.loadFileAsString();
    ASSERT_TRUE (original.contains ("0.2"));

    {
        // Stopped before the rename: the new text sits in a temporary file nobody lists.
        halvane::AtomicFileWriter writer (target);
        // Written but not committed. The target still holds the old text, and the temporary file
        // is kept out of the listing.
        ASSERT_TRUE (writer.write ("new contents"));
        EXPECT_EQ (writer.getTemporaryFile().getParentDirectory(), presetDir);
        EXPECT_EQ (writer.getTemporaryFile().loadFileAsString(), "new contents");
        EXPECT_EQ (target.loadFileAsString(), original);
        EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ("Keep"));

        // A leftover temporary file does not disturb the next save.
        setPlain (processor, "tubeDrive", 0.6f);
        // A save made while another writer's temporary file exists still succeeds and replaces
        // Keep.xml.
        processor.saveUserPreset ("Keep");
        EXPECT_TRUE (target.loadFileAsString().contains ("0.6"));
        // The original text is put back so the later blocks compare against it.
        target.replaceWithText (original);
    }
    // Once the writer is gone, its uncommitted temporary file is gone too, and only Keep.xml
    // remains.
    EXPECT_EQ (presetDir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    {
        // The rename fails (its source has gone): the target keeps its old contents.
        halvane::AtomicFileWriter writer (target);
        ASSERT_TRUE (writer.write ("new contents"));
        // Removing the temporary file makes the rename in commit fail, and the target is left
        // untouched.
        ASSERT_TRUE (writer.getTemporaryFile().deleteFile());
        EXPECT_FALSE (writer.commit());
        EXPECT_EQ (target.loadFileAsString(), original);
    }

    {
        // A write that cannot happen (a directory stands where the temporary file would go).
        halvane::AtomicFileWriter writer (target);
        // A directory at the temporary path makes write fail. Commit then fails as well, without
        // touching the target.
        ASSERT_TRUE (writer.getTemporaryFile().createDirectory().wasOk());
        EXPECT_FALSE (writer.write ("new contents"));
        EXPECT_FALSE (writer.commit());
        EXPECT_EQ (target.loadFileAsString(), original);
        // Removed so it does not remain in the folder after this block.
        writer.getTemporaryFile().deleteRecursively();
    }

    // replaceFileContents does the write and the commit in one call.
    EXPECT_TRUE (halvane::replaceFileContents (target, "replaced"));
    EXPECT_EQ (target.loadFileAsString(), "replaced");
}

TEST_F (UserPresets, HostileFolderContentsAreSkippedAndRefused)
{
    // What a preset folder can hold after unzipping an old archive or a user's experiment: a name
    // that is not UTF-8, a FIFO, a link to a device, a directory and an oversized file that look
    // like presets, an upper-case extension, and a link to a good preset.
    ASSERT_TRUE (presetDir.createDirectory().wasOk());
    // A real saved preset, used both as the good file and as the source text of the copies below.
    setPlain (processor, "tubeDrive", 0.25f);
    processor.saveUserPreset ("Good One");
    const auto good = presetDir.getChildFile ("Good One.xml");
    const auto goodText = good.loadFileAsString();
    const auto dir = presetDir.getFullPathName().toStdString();

    // Created with fopen because the name holds a byte that is not valid UTF-8. The file contents
    // are a good preset, so any refusal must come from the name.
    const auto nonUtf8 = dir + "/\x80uro Bass.xml";
    FILE* stray = std::fopen (nonUtf8.c_str(), "wb");
    ASSERT_NE (stray, nullptr);
    std::fputs (goodText.toRawUTF8(), stray);
    std::fclose (stray);

    // A FIFO with no writer. Opening it for reading would wait for one.
    ASSERT_EQ (::mkfifo ((dir + "/Pipe.xml").c_str(), 0600), 0);
    // Reading through this link never reaches an end of file.
    ASSERT_EQ (::symlink ("/dev/zero", (dir + "/Zero.xml").c_str()), 0);
    // A relative link to a regular preset. It is expected to list and to load like that preset.
    ASSERT_EQ (::symlink ("Good One.xml", (dir + "/Linked.xml").c_str()), 0);
    // A directory with a preset's extension.
    ASSERT_TRUE (presetDir.getChildFile ("x.xml").createDirectory().wasOk());
    // 2u << 20 is 2,097,152 zero bytes, larger than any preset the test writes.
    juce::MemoryBlock huge (2u << 20, true);
    ASSERT_TRUE (presetDir.getChildFile ("Huge.xml").replaceWithData (huge.getData(), huge.getSize()));
    // The extension is matched regardless of case. The value is swapped by text, which relies on
    // the file holding the quoted string "0.25".
    presetDir.getChildFile ("Foo.XML").replaceWithText (goodText.replace ("\"0.25\"", "\"0.55\""));

    auto names = processor.getUserPresetNames();
    names.sort (false);
    // Only regular files, and links to them, that have a valid UTF-8 name and a size the loader
    // accepts are listed. The six other entries are absent.
    EXPECT_EQ (names, juce::StringArray ("Foo", "Good One", "Linked"));

    // Every listed name loads, under the name it was listed with.
    setPlain (processor, "tubeDrive", 0.0f);
    // Each name is loaded by its index in a fresh listing, and the return value is the listed
    // name, not the file name.
    EXPECT_EQ (processor.loadUserPreset (processor.getUserPresetNames().indexOf ("Foo")), "Foo");
    EXPECT_FLOAT_EQ (plainValue (processor, "tubeDrive"), 0.55f);
    EXPECT_EQ (processor.loadUserPreset (processor.getUserPresetNames().indexOf ("Linked")), "Linked");
    EXPECT_FLOAT_EQ (plainValue (processor, "tubeDrive"), 0.25f);

    // Nothing else loads, and nothing blocks or reads without end.
    const auto before = stateOf (processor);
    // Each is refused directly by path, and the state bytes stay equal to the snapshot.
    for (const auto* name : { "Pipe.xml", "Zero.xml", "x.xml", "Huge.xml", "Missing.xml" })
    {
        EXPECT_FALSE (processor.loadPresetFile (presetDir.getChildFile (name))) << name;
        EXPECT_EQ (stateOf (processor), before) << name;
    }
    // A path outside any preset folder, whose contents are not a preset, is refused as well.
    EXPECT_FALSE (processor.loadPresetFile (juce::File ("/proc/self/status")));
}
