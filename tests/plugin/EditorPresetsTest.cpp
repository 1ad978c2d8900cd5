// The editor's preset actions: the preset menu's contents and ids, choosing factory and user
// presets (also after the folder changed under the menu), saving through the "Save Preset"
// dialog's Save step, INIT; and the INFO button's overlay.

#include "EditorTestSupport.h"
#include "plugin/FactoryPresets.h"

#include <gtest/gtest.h>

using halvane::test::EditorTest;

namespace
{
juce::String factoryName (int index) { return juce::String::fromUTF8 (halvane::kFactoryPresets[static_cast<size_t> (index)].name); }

/** One entry of a menu level as the user sees it. */
struct Entry
{
    juce::String text;
    int id;              // 0 for separators and sub-menus
    bool separator;
    const juce::PopupMenu* subMenu;
};

std::vector<Entry> entries (const juce::PopupMenu& menu)
{
    std::vector<Entry> result;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        result.push_back ({ item.text, item.itemID, item.isSeparator, item.subMenu.get() });
    }
    return result;
}

/** Sub-menu titles at the top level, in order. */
juce::StringArray subMenuTitles (const juce::PopupMenu& menu)
{
    juce::StringArray titles;
    for (const auto& e : entries (menu))
        if (e.subMenu != nullptr)
            titles.add (e.text);
    return titles;
}

const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& title)
{
    for (const auto& e : entries (menu))
        if (e.subMenu != nullptr && e.text == title)
            return e.subMenu;
    return nullptr;
}
} // namespace

class EditorPresets : public EditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (temp.isValid());
        presetDir = temp / "Halvane Presets";
        processor.setUserPresetsDir (presetDir);
        EditorTest::SetUp();
    }

    juce::ComboBox& box() { return find<juce::ComboBox> ("presetBox"); }
    const juce::PopupMenu& menu() { return *box().getRootMenu(); }

    /** A preset file with one parameter set, as another session would have saved it. */
    void writePreset (const juce::String& name, const char* id, float plainValue)
    {
        ASSERT_TRUE (presetDir.createDirectory().wasOk());
        HalvaneProcessor other;
        auto* parameter = other.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        ASSERT_TRUE (presetDir.getChildFile (name + ".xml").replaceWithText (other.getValueTreeState().copyState().createXml()->toString()));
    }

    void choose (int id) { box().setSelectedId (id, juce::sendNotificationSync); }

    juce::File presetDir;
};

TEST_F (EditorPresets, WithoutAUserFolderTheMenuHoldsInitAndTheFiveCategories)
{
    ASSERT_FALSE (presetDir.exists());
    const auto top = entries (menu());

    ASSERT_EQ (top.size(), 7u);
    EXPECT_EQ (top[0].text, "Init / Flat");
    EXPECT_EQ (top[0].id, 1);
    EXPECT_TRUE (top[1].separator);
    EXPECT_EQ (subMenuTitles (menu()), juce::StringArray ({ "VOCAL", "GUITAR", "BASS", "DRUMS", "MIX / MASTERING" }));

    // Every factory preset 1..39 appears once, under its category, with id = index + 1; preset 0
    // only at the top.
    std::vector<int> seen (halvane::kNumFactoryPresets, 0);
    for (int category = 0; category < 5; ++category)
    {
        const auto* presets = subMenu (menu(), halvane::kPresetCategories[category]);
        ASSERT_NE (presets, nullptr);
        int previousId = 0;
        for (const auto& e : entries (*presets))
        {
            const int index = e.id - 1;
            ASSERT_GE (index, 1) << e.text;
            ASSERT_LT (index, halvane::kNumFactoryPresets) << e.text;
            EXPECT_EQ (e.text, factoryName (index));
            EXPECT_EQ (halvane::kFactoryPresets[static_cast<size_t> (index)].category, category) << e.text;
            EXPECT_GT (e.id, previousId) << "table order";
            previousId = e.id;
            ++seen[static_cast<size_t> (index)];
        }
    }
    for (int index = 1; index < halvane::kNumFactoryPresets; ++index)
        EXPECT_EQ (seen[static_cast<size_t> (index)], 1) << factoryName (index);
}

TEST_F (EditorPresets, UserPresetsFollowTheFactoryOnesWithIdsFromThousandAndOne)
{
    writePreset ("Warm Vox", "tubeDrive", 0.7f);
    writePreset ("Bus Glue", "compMix", 0.4f);
    reopenEditor();

    const auto top = entries (menu());
    ASSERT_EQ (top.size(), 9u);
    EXPECT_TRUE (top[7].separator);
    EXPECT_EQ (top[8].text, "USER PRESETS");

    const auto names = processor.getUserPresetNames();   // the listing's own order
    const auto user = entries (*top[8].subMenu);
    ASSERT_EQ (user.size(), 2u);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_EQ (user[static_cast<size_t> (k)].text, names[k]);
        EXPECT_EQ (user[static_cast<size_t> (k)].id, 1001 + k);
    }
}

TEST_F (EditorPresets, ChoosingPresetsLoadsThemAndShowsTheirNames)
{
    writePreset ("Warm Vox", "tubeDrive", 0.7f);
    reopenEditor();

    choose (3);   // factory preset 2
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_EQ (box().getText(), factoryName (2));

    choose (1001);
    EXPECT_FLOAT_EQ (plain ("tubeDrive"), 0.7f);
    EXPECT_EQ (box().getText(), "Warm Vox");
    // A user preset keeps the program and names itself (the session recalls what the box showed).
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_EQ (processor.getPresetName(), "Warm Vox");
}

TEST_F (EditorPresets, AUserPresetDeletedAfterTheMenuWasBuiltLoadsNothingAndShowsItsName)
{
    writePreset ("Gone", "tubeDrive", 0.7f);
    reopenEditor();
    setPlain ("tubeDrive", 0.2f);

    ASSERT_TRUE (presetDir.getChildFile ("Gone.xml").deleteFile());
    choose (1001);

    EXPECT_FLOAT_EQ (plain ("tubeDrive"), 0.2f);
    EXPECT_EQ (box().getText(), "Gone");
}

TEST_F (EditorPresets, FilesAddedOrRemovedUnderTheMenuDoNotShiftTheChoiceOntoAnotherPreset)
{
    writePreset ("First", "tubeDrive", 0.1f);
    writePreset ("Second", "tubeDrive", 0.9f);
    reopenEditor();
    const auto shown = processor.getUserPresetNames();
    const int secondId = 1001 + shown.indexOf ("Second");

    // Another preset appears and the first one goes, both after the menu was built.
    writePreset ("Another", "tubeDrive", 0.5f);
    ASSERT_TRUE (presetDir.getChildFile ("First.xml").deleteFile());

    choose (secondId);
    EXPECT_FLOAT_EQ (plain ("tubeDrive"), 0.9f);
    EXPECT_EQ (box().getText(), "Second");
}

TEST_F (EditorPresets, SaveStoresTheTrimmedNameAndListsItUnderUserPresets)
{
    processor.loadFactoryPreset (3);
    editor->timerCallback();
    const auto boxTextBefore = box().getText();
    ASSERT_EQ (boxTextBefore, factoryName (3));
    setPlain ("tubeDrive", 0.6f);

    editor->saveTypedPreset ("   Lead Vocal  ");
    editor->timerCallback();

    const auto file = presetDir.getChildFile ("Lead Vocal.xml");
    ASSERT_TRUE (file.existsAsFile());
    const auto* user = subMenu (menu(), "USER PRESETS");
    ASSERT_NE (user, nullptr);
    ASSERT_EQ (entries (*user).size(), 1u);
    EXPECT_EQ (entries (*user)[0].text, "Lead Vocal");
    EXPECT_EQ (box().getText(), boxTextBefore) << "saving leaves the box showing the preset's name";

    // What was saved loads back (chosen from the menu while the box shows another preset).
    setPlain ("tubeDrive", 0.0f);
    choose (1001);
    EXPECT_FLOAT_EQ (plain ("tubeDrive"), 0.6f);

    // Saving again under the same name overwrites silently.
    setPlain ("tubeDrive", 0.3f);
    editor->saveTypedPreset ("Lead Vocal");
    editor->timerCallback();
    EXPECT_EQ (box().getText(), "Lead Vocal") << "the user preset chosen last stays shown";
    EXPECT_EQ (presetDir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    setPlain ("tubeDrive", 0.0f);
    editor->timerCallback();   // marks "Lead Vocal" modified, so choosing it again reloads it
    choose (1001);
    EXPECT_FLOAT_EQ (plain ("tubeDrive"), 0.3f);
}

TEST_F (EditorPresets, EmptyAndHostileNamesNeverWriteOutsideThePresetFolder)
{
    // Two empty names, then four that would climb out, name a sub-folder or a device.
    for (const char* typed : { "", "   \t ", "../../escape", "a/b\\c", "..", "CON" })
        editor->saveTypedPreset (typed);

    // Nothing outside the preset folder: the test's folder holds only the log and the presets.
    for (const auto& f : temp.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        EXPECT_TRUE (f == presetDir || f.getFileName() == "vu_log.txt") << f.getFullPathName();

    // Empty names save nothing; every other name gave one file directly in the folder, and the
    // menu lists exactly those files.
    const auto files = presetDir.findChildFiles (juce::File::findFilesAndDirectories, true, "*");
    EXPECT_EQ (files.size(), 4);
    for (const auto& f : files)
    {
        EXPECT_EQ (f.getParentDirectory(), presetDir) << f.getFullPathName();
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
    }
    const auto* user = subMenu (menu(), "USER PRESETS");
    ASSERT_NE (user, nullptr);
    EXPECT_EQ (static_cast<int> (entries (*user).size()), files.size());
}

TEST_F (EditorPresets, InitAndChoosingInitFlatHaveTheSameEffect)
{
    const auto afterInit = [this] (bool fromMenu)
    {
        processor.loadFactoryPreset (7);
        setPlain ("tubeDrive", 0.8f);
        setPlain ("limiterCeiling", 0.2f);
        if (fromMenu)
        {
            box().setSelectedId (0, juce::dontSendNotification);
            choose (1);
        }
        else
        {
            halvane::test::click (find ("initPresetButton"));
        }
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return std::make_pair (values, box().getText());
    };

    const auto [menuValues, menuText] = afterInit (true);
    const auto [buttonValues, buttonText] = afterInit (false);
    EXPECT_EQ (menuValues, buttonValues);
    EXPECT_EQ (menuText, "Init / Flat");
    EXPECT_EQ (buttonText, "Init / Flat");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (EditorPresets, InfoOpensTheOverlayOverTheWholeWindowAndClosesIt)
{
    auto& info = find<juce::Button> ("infoButton");
    ASSERT_EQ (editor->getInfoOverlay(), nullptr);

    halvane::test::click (info);
    auto* overlay = editor->getInfoOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), editor.get()) << "over the window, not inside the scaled content";
    EXPECT_EQ (overlay->getBounds(), editor->getLocalBounds());
    EXPECT_FALSE (info.getToggleState()) << "INFO does not toggle";

    // Its licence tab carries the modelling library's licence and a libsodium line.
    auto* licences = overlay->getTabs().getTabContentComponent (1);
    ASSERT_NE (licences, nullptr);
    juce::TextEditor* text = nullptr;
    for (auto* child : licences->getChildren())
        if ((text = dynamic_cast<juce::TextEditor*> (child)) != nullptr)
            break;
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->getText().startsWith ("Tavrin (MIT)\n\nMIT License"));
    EXPECT_TRUE (text->getText().contains ("libsodium"));

    halvane::test::click (info);
    EXPECT_EQ (editor->getInfoOverlay(), nullptr);

    // The close button does what the second click did.
    halvane::test::click (info);
    ASSERT_NE (editor->getInfoOverlay(), nullptr);
    halvane::test::click (editor->getInfoOverlay()->getCloseButton());
    EXPECT_EQ (editor->getInfoOverlay(), nullptr);
    EXPECT_EQ (editor->getNumChildComponents(), 3) << "content, the corner resizer and the tooltip window remain";
}

TEST_F (EditorPresets, ResizingTheWindowLeavesAnOpenOverlayAlone)
{
    halvane::test::click (find ("infoButton"));
    ASSERT_NE (editor->getInfoOverlay(), nullptr);
    editor->setSize (1080, 600);
    EXPECT_EQ (editor->getInfoOverlay()->getBounds(), juce::Rectangle<int> (0, 0, 1440, 800));
}

TEST_F (EditorPresets, ArrowsWalkTheFactoryThenTheUserPresetsAndWrapRound)
{
    writePreset ("Warm Vox", "tubeDrive", 0.7f);
    writePreset ("Bus Glue", "compMix", 0.4f);
    reopenEditor();
    const auto users = processor.getUserPresetNames();
    auto& previous = find<juce::TextButton> ("previousPresetButton");
    auto& next = find<juce::TextButton> ("nextPresetButton");
    EXPECT_EQ (previous.getTitle(), "Previous preset");
    EXPECT_EQ (next.getTitle(), "Next preset");

    choose (39);   // factory preset 38
    halvane::test::click (next);
    EXPECT_EQ (processor.getCurrentProgram(), 39);
    EXPECT_EQ (box().getText(), factoryName (39));

    // Past the last factory preset come the user presets in listing order, then Init again.
    halvane::test::click (next);
    EXPECT_EQ (box().getText(), users[0]);
    halvane::test::click (next);
    EXPECT_EQ (box().getText(), users[1]);
    halvane::test::click (next);
    EXPECT_EQ (box().getText(), factoryName (0));
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Backwards from Init: the last user preset, which is loaded.
    halvane::test::click (previous);
    EXPECT_EQ (box().getText(), users[1]);
    EXPECT_FLOAT_EQ (plain (users[1] == "Warm Vox" ? "tubeDrive" : "compMix"), users[1] == "Warm Vox" ? 0.7f : 0.4f);
    halvane::test::click (previous);
    halvane::test::click (previous);
    EXPECT_EQ (box().getText(), factoryName (39));

    // A program the host chose is where the arrows go on from.
    processor.setCurrentProgram (12);
    editor->timerCallback();
    halvane::test::click (previous);
    EXPECT_EQ (processor.getCurrentProgram(), 11);
}

TEST_F (EditorPresets, TheNameIsMarkedOnceAParameterDiffersAndUnmarkedOnReloadOrSave)
{
    choose (13);   // factory preset 12
    editor->timerCallback();
    EXPECT_EQ (box().getText(), factoryName (12));

    // Any parameter, whether the knob or the host moved it.
    setPlain ("outputTrim", -4.0f);
    editor->timerCallback();
    EXPECT_EQ (box().getText(), factoryName (12) + " *");

    // Back to the preset's value: no longer modified.
    setPlain ("outputTrim", 2.0f);
    editor->timerCallback();
    EXPECT_EQ (box().getText(), factoryName (12));

    // Reloading the preset drops the mark.
    setPlain ("tubeDrive", 0.9f);
    editor->timerCallback();
    EXPECT_EQ (box().getText(), factoryName (12) + " *");
    halvane::test::click (find ("nextPresetButton"));
    halvane::test::click (find ("previousPresetButton"));
    editor->timerCallback();
    EXPECT_EQ (box().getText(), factoryName (12));

    // Saving drops it too; the box keeps its name.
    setPlain ("tubeDrive", 0.1f);
    editor->timerCallback();
    EXPECT_EQ (box().getText(), factoryName (12) + " *");
    editor->saveTypedPreset ("Mine");
    editor->timerCallback();
    EXPECT_EQ (box().getText(), factoryName (12));

    // A user preset is marked the same way.
    choose (1001);
    setPlain ("compMix", 0.2f);
    editor->timerCallback();
    EXPECT_EQ (box().getText(), "Mine *");
    choose (1001);
    editor->timerCallback();
    EXPECT_EQ (box().getText(), "Mine");
}
