// The zoom buttons beside INFO: each sets the window to its size and lights, the choice is kept in
// the user's settings file and the next editor opens at it; a size dragged between the zooms
// lights none and is not kept; the settings file is read and written with care.

#include "EditorTestSupport.h"
#include "plugin/EditorZoom.h"
#include "plugin/RegularFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using halvane::test::EditorTest;
using halvane::test::ScopedZoomSettingsFile;

namespace
{
struct Zoom
{
    int percent;
    const char* text;
    int width, height;
};

constexpr Zoom kZooms[] = { { 50, "50%", 720, 400 }, { 75, "75%", 1080, 600 }, { 100, "100%", 1440, 800 } };
} // namespace

class EditorZoom : public EditorTest
{
protected:
    // Declared after the fixture's editor members, so set before SetUp opens the first editor.
    juce::File settings = temp.get().getChildFile ("config").getChildFile ("Halvane").getChildFile ("editor.settings");
    ScopedZoomSettingsFile useSettings { settings };

    juce::TextButton& button (int index) { return find<juce::TextButton> ("zoomButtons" + juce::String (index)); }

    /** The percent of the lit button; 0 when none is lit, -1 when more than one is. */
    int litZoom()
    {
        int lit = 0;
        for (int i = 0; i < 3; ++i)
            if (button (i).getToggleState())
                lit = lit == 0 ? kZooms[i].percent : -1;
        return lit;
    }

    juce::Rectangle<int> size() const { return editor->getLocalBounds(); }
};

TEST_F (EditorZoom, ButtonsSitBesideInfoWithTheirTextsAndTitles)
{
    const juce::Rectangle<int> bounds[] = { { 190, 124, 36, 22 }, { 230, 124, 36, 22 }, { 270, 124, 36, 22 } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (button (i).getBounds(), bounds[i]) << i;
        EXPECT_EQ (button (i).getButtonText(), juce::String (kZooms[i].text)) << i;
        EXPECT_EQ (button (i).getTitle(), "Zoom " + juce::String (kZooms[i].text)) << i;
        EXPECT_TRUE (button (i).isVisible()) << i;
    }
    // None of them overlaps another control of the top band.
    for (const auto* id : { "infoButton", "initPresetButton", "savePresetButton", "presetBox" })
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE (button (i).getBounds().intersects (find (id).getBounds())) << id << " " << i;
}

TEST_F (EditorZoom, EachButtonSizesTheWindowLightsAndIsRememberedForTheNextEditor)
{
    // No choice stored yet: the design size, 100 % lit.
    EXPECT_EQ (size(), juce::Rectangle<int> (0, 0, 1440, 800));
    EXPECT_EQ (litZoom(), 100);
    EXPECT_FALSE (settings.exists());

    for (const int index : { 0, 1, 2, 0 })
    {
        const auto& zoom = kZooms[index];
        halvane::test::click (button (index));
        EXPECT_EQ (size(), juce::Rectangle<int> (0, 0, zoom.width, zoom.height)) << zoom.text;
        EXPECT_EQ (litZoom(), zoom.percent) << zoom.text;
        EXPECT_EQ (halvane::zoom::loadPercent(), zoom.percent) << zoom.text;

        // The controls keep their design bounds: the content is scaled to the window.
        const auto scaled = editor->getLocalArea (&button (index), button (index).getLocalBounds()).toFloat();
        EXPECT_NEAR (scaled.getX(), static_cast<float> (190 + 40 * index) * static_cast<float> (zoom.percent) / 100.0f, 1.0f)
            << zoom.text;

        reopenEditor();
        EXPECT_EQ (size(), juce::Rectangle<int> (0, 0, zoom.width, zoom.height)) << zoom.text << ", reopened";
        EXPECT_EQ (litZoom(), zoom.percent) << zoom.text << ", reopened";
    }

    const auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("HalvaneEditorSettings"));
    EXPECT_EQ (xml->getStringAttribute ("zoom"), "50");
}

TEST_F (EditorZoom, ASizeSetByTheCornerOrTheHostLightsItsZoomOrNoneAndIsNotStored)
{
    const struct
    {
        juce::Rectangle<int> requested, granted;
        int lit;
    } cases[] = {
        { { 0, 0, 900, 500 }, { 0, 0, 900, 500 }, 0 },       // between 50 and 75 %
        { { 0, 0, 1080, 600 }, { 0, 0, 1080, 600 }, 75 },
        { { 0, 0, 1260, 700 }, { 0, 0, 1260, 700 }, 0 },
        { { 0, 0, 300, 200 }, { 0, 0, 720, 400 }, 50 },      // the corner's limits
        { { 0, 0, 3000, 1600 }, { 0, 0, 1440, 800 }, 100 },
    };
    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.requested);
        EXPECT_EQ (size(), c.granted) << c.requested.toString();
        EXPECT_EQ (litZoom(), c.lit) << c.requested.toString();
    }
    EXPECT_FALSE (settings.exists());

    // A host that sets the size directly: rounded by a pixel, or ignoring the limits.
    const struct { int width, height, lit; } hostSizes[] = { { 1082, 601, 75 }, { 722, 401, 50 }, { 1083, 602, 0 },
                                                             { 2000, 1111, 0 }, { 600, 333, 0 } };
    for (const auto& h : hostSizes)
    {
        editor->setSize (h.width, h.height);
        EXPECT_EQ (litZoom(), h.lit) << h.width << " x " << h.height;
    }
    EXPECT_FALSE (settings.exists());
}

TEST (EditorZoomSettings, TheStoredChoiceIsReadOnlyWhenItIsOneOfTheZooms)
{
    halvane::test::TempFolder temp;
    ASSERT_TRUE (temp.isValid());
    const auto file = temp / "editor.settings";
    const ScopedZoomSettingsFile useSettings (file);

    EXPECT_EQ (halvane::zoom::loadPercent(), 100) << "no file";

    const struct
    {
        const char* contents;
        int percent;
    } cases[] = {
        { "<HalvaneEditorSettings zoom=\"50\"/>", 50 },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HalvaneEditorSettings zoom=\"75\" other=\"x\"/>", 75 },
        { "<HalvaneEditorSettings zoom=\"100\"/>", 100 },
        { "<HalvaneEditorSettings zoom=\"60\"/>", 100 },
        { "<HalvaneEditorSettings zoom=\"50.0\"/>", 100 },
        { "<HalvaneEditorSettings zoom=\" 50\"/>", 100 },
        { "<HalvaneEditorSettings/>", 100 },
        { "<OtherSettings zoom=\"50\"/>", 100 },
        { "zoom=50", 100 },
        { "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><HalvaneEditorSettings zoom=\"50\"/>", 100 },
        { "", 100 },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.contents));
        EXPECT_EQ (halvane::zoom::loadPercent(), c.percent) << c.contents;
    }
}

TEST (EditorZoomSettings, StoringKeepsOtherSettingsAndRefusesWhatIsNotAFileOrNotAZoom)
{
    halvane::test::TempFolder temp;
    ASSERT_TRUE (temp.isValid());

    // The folder is made; a value that is not a zoom is refused.
    const auto file = temp.get().getChildFile ("new").getChildFile ("editor.settings");
    {
        const ScopedZoomSettingsFile useSettings (file);
        for (const int wrong : { 0, 60, 200, -50 })
            EXPECT_FALSE (halvane::zoom::storePercent (wrong)) << wrong;
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (halvane::zoom::storePercent (75));
        EXPECT_EQ (halvane::zoom::loadPercent(), 75);

        // Attributes of another version are kept.
        ASSERT_TRUE (file.replaceWithText ("<HalvaneEditorSettings zoom=\"75\" theme=\"dark\"/>"));
        EXPECT_TRUE (halvane::zoom::storePercent (50));
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("zoom"), "50");
        EXPECT_EQ (xml->getStringAttribute ("theme"), "dark");
    }

    // Something that is not a regular file at the path is neither read nor replaced: a folder, a
    // FIFO (reading it must not block), /dev/null.
    const auto folder = temp / "folder";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto fifo = temp / "fifo";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& path : { folder, fifo, juce::File ("/dev/null") })
    {
        const ScopedZoomSettingsFile useSettings (path);
        EXPECT_EQ (halvane::zoom::loadPercent(), 100) << path.getFullPathName();
        EXPECT_FALSE (halvane::zoom::storePercent (50)) << path.getFullPathName();
    }
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (halvane::isRegularFile (fifo));
}

TEST (EditorZoomSettings, TheUsersFileLiesInTheApplicationDataFolder)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                         #if JUCE_MAC
                              .getChildFile ("Application Support")
                         #endif
                              .getChildFile ("Halvane/editor.settings");
    EXPECT_EQ (halvane::zoom::defaultSettingsFile(), expected);

    // An empty file name returns to it.
    const ScopedZoomSettingsFile useDefault { juce::File() };
    EXPECT_EQ (halvane::zoom::settingsFile(), expected);
}
