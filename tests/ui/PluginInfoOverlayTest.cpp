// The info overlay: the licence search, the notices beside it, its layout, the close button and
// the tab underline.
#include "ui/PluginInfoOverlay.h"

#include "ImageSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

const juce::Colour kAccent { 0xffd4a84b };
const juce::String kNotFound { "libsodium license not found on system.\n" };

/** Five search locations inside a folder of the test's own (made atomically, removed with all it
    holds afterwards; not with the framework's recursive delete, which cannot take the names that
    are not UTF-8 that some tests write). Nothing exists at the locations until a test creates it. */
class LicenceSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "halvane-licence-XXXXXX").string();
        ASSERT_NE (mkdtemp (pattern.data()), nullptr);
        root = pattern;

        for (int i = 0; i < 5; ++i)
            locations.add (juce::String ((root / ("location" + std::to_string (i))).string()));
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all (root, ignored);
    }

    fs::path location (int i) const { return fs::path (locations[i].toStdString()); }

    /** Writes a file (creating its folders) at a path relative to location i. */
    void write (int i, const std::string& relative, const std::string& text) const
    {
        const auto file = relative.empty() ? location (i) : location (i) / relative;
        fs::create_directories (file.parent_path());
        std::ofstream (file, std::ios::binary) << text;
    }

    void makeFifo (const fs::path& path) const
    {
        fs::create_directories (path.parent_path());
        ASSERT_EQ (mkfifo (path.c_str(), 0600), 0);
    }

    juce::String search() const { return PluginInfoOverlay::buildLibrariesText (locations); }

    fs::path root;
    juce::StringArray locations;
};

/** A left-button click as the framework delivers it: press and release over the component. */
void click (juce::Component& component)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    const juce::MouseEvent press (source, centre, left, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                                  centre, now, 1, false);
    const juce::MouseEvent release (source, centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                                    centre, now, 1, false);

    juce::WeakReference<juce::Component> watcher (&component);
    component.mouseDown (press);

    if (watcher != nullptr)
        component.mouseUp (release);
}

template <typename ChildType>
ChildType* childOf (juce::Component* parent)
{
    if (parent != nullptr)
        for (auto* child : parent->getChildren())
            if (auto* found = dynamic_cast<ChildType*> (child))
                return found;

    return nullptr;
}

std::unique_ptr<PluginInfoOverlay> makeOverlay (std::function<void()> onClose = {})
{
    auto overlay = std::make_unique<PluginInfoOverlay> (PluginInfoOverlay::Info {},
                                                        PluginInfoOverlay::buildLibrariesText ({}),
                                                        std::move (onClose), kAccent);
    overlay->setBounds (0, 0, 1440, 800);
    return overlay;
}

} // namespace

//==============================================================================
TEST_F (LicenceSearch, NothingFoundGivesTheNotFoundLine)
{
    const auto text = search();

    EXPECT_TRUE (text.startsWith ("Tavrin (MIT)\n\nMIT License\n\nCopyright (c) ")) << text;
    EXPECT_TRUE (text.endsWith ("SOFTWARE.\n\n" + kNotFound)) << text;
    EXPECT_TRUE (text.contains ("Permission is hereby granted, free of charge"));
    EXPECT_TRUE (text.contains ("THE SOFTWARE IS PROVIDED \"AS IS\""));

    // Wrapped as the licence is usually published: no line reaches 80 columns.
    for (const auto& line : juce::StringArray::fromLines (text))
        EXPECT_LT (line.length(), 80) << line;
}

TEST_F (LicenceSearch, ContinuesPastLocationsWithoutALicenceFile)
{
    write (0, "README", "not a licence");
    write (0, "share/notes.txt", "nor this");
    // location 1 does not exist
    write (2, "1.0.19/share/doc/COPYING", "ISC License\n\nCopyright (c) libsodium authors");
    write (3, "LICENSE", "a later location");

    const auto text = search();
    EXPECT_TRUE (text.endsWith ("SOFTWARE.\n\nlibsodium\n\nISC License\n\nCopyright (c) libsodium authors\n")) << text;
    EXPECT_FALSE (text.contains ("a later location"));
    EXPECT_FALSE (text.contains ("not a licence"));
}

TEST_F (LicenceSearch, FileNamesThatCount)
{
    const struct { const char* name; bool taken; } cases[] = {
        { "LICENSE", true }, { "license.txt", true }, { "LICENCE.md", true }, { "Copying", true },
        { "sodium-License-1.0", true }, { "COPYING.LESSER", true },
        { "README", false }, { "lic.txt", false }, { "copy.txt", false }, { "licen.se", false },
    };

    for (const auto& c : cases)
    {
        std::error_code ignored;
        fs::remove_all (location (0), ignored);
        write (0, std::string ("docs/") + c.name, "the text");

        EXPECT_EQ (search().endsWith ("libsodium\n\nthe text\n"), c.taken) << c.name;
    }
}

TEST_F (LicenceSearch, ALocationThatIsAFileIsTakenAsItIs)
{
    write (1, "", "Copyright (c) 2013-2024\nFrank Denis <j at pureftpd dot org>\n");
    write (2, "LICENSE", "not reached");

    EXPECT_TRUE (search().endsWith ("libsodium\n\nCopyright (c) 2013-2024\nFrank Denis <j at pureftpd dot org>\n\n"));
}

TEST_F (LicenceSearch, PipesAndDevicesAreNotRead)
{
    // Opening a named pipe for reading would block the message thread until a writer came.
    makeFifo (location (0) / "LICENSE");
    makeFifo (location (1));
    fs::create_directories (location (2));
    fs::create_symlink ("/dev/zero", location (2) / "COPYING");
    write (3, "LICENSE", "the real one");

    EXPECT_TRUE (search().endsWith ("libsodium\n\nthe real one\n"));
}

TEST_F (LicenceSearch, PathsThatAreNotUtf8AreSkippedOver)
{
    // The framework's file names must be UTF-8: other names are looked at but never handed to it.
    write (0, "\x80uro", "not a licence");
    write (0, "LICENSE\xfe", "odd name");
    write (0, "sub\xff/COPYING", "odd folder");
    write (1, "LICENSE", "found beyond odd names");

    EXPECT_TRUE (search().endsWith ("libsodium\n\nfound beyond odd names\n"));
}

TEST_F (LicenceSearch, AnUnreadableLicenceCountsAsFoundWithEmptyText)
{
    const struct { const char* what; std::string contents; } cases[] = {
        { "not UTF-8", "caf\xe9 \xff\xfe\xfd" },
        { "too large", std::string ((1 << 20) + 1, 'x') },
    };

    for (const auto& c : cases)
    {
        write (0, "LICENSE", c.contents);
        write (1, "LICENSE", "not reached");

        const auto text = search();
        EXPECT_TRUE (text.endsWith ("SOFTWARE.\n\nlibsodium\n\n\n")) << c.what;
        EXPECT_FALSE (text.contains ("not reached")) << c.what;
    }

    if (geteuid() != 0) // the superuser reads anything
    {
        write (0, "LICENSE", "no permission");
        fs::permissions (location (0) / "LICENSE", fs::perms::none);
        EXPECT_TRUE (search().endsWith ("libsodium\n\n\n"));
    }
}

TEST (LicenceLocations, TheFivePlacesInOrder)
{
    EXPECT_EQ (PluginInfoOverlay::libsodiumLicenceLocations(),
               juce::StringArray ({ "/opt/homebrew/Cellar/libsodium", "/usr/local/Cellar/libsodium",
                                    "/opt/homebrew/share/licenses/libsodium", "/usr/local/share/licenses/libsodium",
                                    "/usr/share/doc/libsodium" }));
}

//==============================================================================
TEST (InfoOverlay, LayoutAndContents)
{
    const auto libraries = PluginInfoOverlay::buildLibrariesText ({});
    PluginInfoOverlay overlay ({}, libraries, {}, kAccent);
    overlay.setBounds (0, 0, 1440, 800);

    EXPECT_EQ (overlay.getCloseButton().getBounds(), juce::Rectangle<int> (1394, 8, 28, 28));
    EXPECT_EQ (overlay.getCloseButton().getName(), "closePath");
    EXPECT_EQ (overlay.getChildren().getLast(), &overlay.getCloseButton());   // in front of the tabs

    auto& tabs = overlay.getTabs();
    EXPECT_EQ (tabs.getBounds(), juce::Rectangle<int> (12, 12, 1416, 776));
    EXPECT_EQ (tabs.getTabBarDepth(), 36);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Info", "Library Licenses" }));
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);

    auto* underline = childOf<PluginInfoOverlay::TabUnderlineOverlay> (&tabs.getTabbedButtonBar());
    ASSERT_NE (underline, nullptr);
    EXPECT_EQ (underline->getBounds(), tabs.getTabbedButtonBar().getLocalBounds());
    EXPECT_EQ (tabs.getTabbedButtonBar().getChildren().getLast(), underline);   // in front of the tab buttons
    bool clicks = true, childClicks = true;
    underline->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    auto* details = tabs.getTabContentComponent (0);
    ASSERT_NE (details, nullptr);
    juce::StringArray labels;
    for (auto* child : details->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            labels.add (label->getText());
    EXPECT_EQ (labels, juce::StringArray ({ "Halvane", "Version : 1.0.1" }));

    auto* text = childOf<juce::TextEditor> (tabs.getTabContentComponent (1));
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getText(), libraries + "\n" + PluginInfoOverlay::licenceNotices());
    EXPECT_TRUE (text->isReadOnly());
    EXPECT_TRUE (text->isMultiLine());
}

TEST (InfoOverlay, TheLicencesAreThoseShippedWithTheSource)
{
    // The modelling library's licence is its own file, as published (without the last line break).
    const auto tavrin = juce::File (HALVANE_TEST_DATA_DIR "/../tavrin/LICENSE").loadFileAsString();
    ASSERT_TRUE (tavrin.startsWith ("MIT License\n\nCopyright (c) 2026 Halvane Audio\n"));
    EXPECT_EQ (PluginInfoOverlay::tavrinLicence(), tavrin.trimEnd());
    EXPECT_TRUE (PluginInfoOverlay::buildLibrariesText ({}).startsWith ("Tavrin (MIT)\n\n" + tavrin.trimEnd() + "\n\n"));

    // The notices: Halvane's own licence first, then each component the binaries are built from,
    // each with its licence text; Tavrin's is not repeated.
    const auto notices = PluginInfoOverlay::licenceNotices();
    EXPECT_TRUE (notices.startsWith (juce::File (HALVANE_TEST_DATA_DIR "/../resources/licenses/Halvane.txt").loadFileAsString().trim()));
    for (const auto* part : { "GNU General Public License", "JUCE\nCopyright (c) Raw Material Software Limited",
                              "VST3 SDK", "Steinberg Media Technologies", "LV2 (the plug-in interface's C headers",
                              "Permission to use, copy, modify, and/or distribute this software" })
        EXPECT_TRUE (notices.contains (part)) << part;
    EXPECT_FALSE (notices.contains ("Tavrin (Halvane's oversampling library"));
}

TEST (InfoOverlay, CloseButtonRunsTheCloseCallbackWhichMayDestroyTheOverlay)
{
    std::unique_ptr<PluginInfoOverlay> overlay;
    int closes = 0;
    overlay = makeOverlay ([&] {
        ++closes;
        overlay.reset();   // as the editor does
    });

    click (overlay->getCloseButton());
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (overlay == nullptr);

    // Without a callback a click does nothing.
    auto quiet = makeOverlay();
    click (quiet->getCloseButton());
    EXPECT_TRUE (quiet != nullptr);
}

TEST (InfoOverlay, CloseButtonColours)
{
    auto overlay = makeOverlay();
    auto& button = overlay->getCloseButton();

    const struct { juce::Button::ButtonState state; juce::uint32 colour; const char* name; } cases[] = {
        { juce::Button::buttonNormal, 0xffc8c4bc, "normal" },
        { juce::Button::buttonOver, 0xffd4a84b, "hovered" },
        { juce::Button::buttonDown, 0xffdd4433, "pressed" },
    };

    for (const auto& c : cases)
    {
        button.setState (c.state);
        const auto image = halvane::test::render (button, 3.0f);
        halvane::test::keepSnapshot (image, juce::String ("info-close-") + c.name);

        for (const auto& other : cases)
        {
            const auto pixels = halvane::test::countNear (image, image.getBounds(), juce::Colour (other.colour), 12);

            if (other.colour == c.colour)
            {
                EXPECT_GT (pixels, 40) << c.name;
            }
            else
            {
                EXPECT_EQ (pixels, 0) << c.name << " shows " << other.name;
            }
        }
    }
}

TEST (InfoOverlay, PanelAndUnderlineUnderTheActiveTab)
{
    auto overlay = makeOverlay();
    auto& tabs = overlay->getTabs();
    auto& bar = tabs.getTabbedButtonBar();
    auto* underline = childOf<PluginInfoOverlay::TabUnderlineOverlay> (&bar);
    ASSERT_NE (underline, nullptr);

    for (const auto index : { 0, 1, 0 })
    {
        tabs.setCurrentTabIndex (index);
        EXPECT_EQ (underline->getActiveIndex(), index);

        const auto image = halvane::test::render (*overlay);
        halvane::test::keepSnapshot (image, "info-overlay-tab" + juce::String (index));

        // The dark plate of the panel's palette with the panel's section line as its border.
        EXPECT_EQ (image.getPixelAt (720, 780), juce::Colour (0xff181c22));
        EXPECT_EQ (image.getPixelAt (0, 400), juce::Colour (0xff2a3040));

        // The accent band, 4 px high and 5 px above the tab bar's bottom, lies under the active
        // tab's button and not under the other. (Until the underline's timer brings it forward
        // again, the bar's shading behind a newly chosen tab darkens it slightly.)
        const auto barBottom = tabs.getY() + bar.getBottom();

        for (int i = 0; i < tabs.getNumTabs(); ++i)
        {
            const auto button = bar.getTabButton (i)->getBounds() + tabs.getPosition();
            const juce::Rectangle<int> band (button.getX() + 8, barBottom - 5, button.getWidth() - 16, 4);
            const auto accentPixels = halvane::test::countNear (image, band, kAccent, 16);

            if (i == index)
            {
                EXPECT_EQ (accentPixels, band.getWidth() * band.getHeight()) << "tab " << i;
            }
            else
            {
                EXPECT_EQ (accentPixels, 0) << "tab " << i << " while " << index << " is active";
            }
        }
    }

    // No active tab, no underline.
    tabs.setCurrentTabIndex (-1);
    EXPECT_EQ (underline->getActiveIndex(), -1);
}

TEST (InfoOverlay, LicenceTabShowsTheText)
{
    auto overlay = makeOverlay();
    overlay->getTabs().setCurrentTabIndex (1);
    const auto image = halvane::test::render (*overlay);
    halvane::test::keepSnapshot (image, "info-overlay-licences");

    // Light monospaced text in the panel's text colour on the dark plate (so a font was found).
    const auto textArea = overlay->getTabs().getTabContentComponent (1)->getBounds() + overlay->getTabs().getPosition();
    EXPECT_GT (halvane::test::countNear (image, textArea, juce::Colour (0xffc8c4bc), 60), 100);
}
