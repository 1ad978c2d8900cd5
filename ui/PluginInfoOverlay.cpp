/*
 * Builds the editor's about overlay: a panel-coloured plate holding a tab component with an info
 * page and a licences page, a drawn close button, and an accent underline over the tab bar that a
 * timer keeps current. Static helpers put the licences text together: first the embedded Tavrin
 * MIT licence, then libsodium's licence, taken from the first of a list of file-system locations
 * that yields one. The constructor takes that text as a parameter and appends the embedded
 * notices. The underline lives in the tab bar but is owned here through a unique_ptr, so the
 * destructor releases it before the tabs member goes. The close button only forwards clicks to the
 * callback given at construction.
 */
#include "ui/PluginInfoOverlay.h"

#include "plugin/RegularFiles.h"
#include "plugin/XmlText.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include "HalvaneNotices.h"

#include <filesystem>
#include <optional>
#include <string>

namespace
{

namespace fs = std::filesystem;

// The editor's own palette: the overlay is a dark plate like the panel it covers.
const juce::Colour kPanelFill = halvane::ui::kPanelColour;
const juce::Colour kPanelBorder = halvane::ui::kSectionLineCol;
const juce::Colour kOverlayText = halvane::ui::kTextColour;   // tab, version, licence text and the close X
// Selection highlight in the licence text box: the accent at alpha 0x2e, faint enough that
// selected text stays readable over it.
const juce::Colour kSelection = halvane::ui::kAccentColour.withAlpha (static_cast<juce::uint8> (0x2e));
const juce::Colour kPressed = halvane::ui::kLedRed;

// Height of the tab strip in pixels; the underline is drawn in the bottom 5 pixels of this strip.
constexpr int kTabBarDepth = 36;
// Polling period of the underline timer, about 15 checks a second; a new underline can appear up
// to this long after a tab change.
constexpr int kUnderlineTimerMs = 66;

/** An embedded text file (HalvaneNotices: built from tavrin/LICENSE and the composed notices). */
juce::String embeddedText (const char* data, int size)
{
    // The size is passed so the data need not end in a null byte; exactly that many bytes are
    // decoded as UTF-8.
    return juce::String::fromUTF8 (data, size);
}

/** Licence files are a few kilobytes; anything above this is not one and is not read. */
constexpr size_t kMaxLicenceBytes = 1u << 20;

// Takes the name by value so it can be lowercased in place. Only ASCII letters are folded, and any
// substring counts: "LICENSE.md" and "COPYING.LESSER" match, "NOTICE" does not.
bool isLicenceFileName (std::string name)
{
    for (auto& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');

    for (const auto* word : { "license", "copying", "licence" })
        if (name.find (word) != std::string::npos)
            return true;

    return false;
}

/** The path as text, when it is well-formed UTF-8 (the framework's file names must be). */
std::optional<juce::String> utf8Path (const fs::path& path)
{
    // A failed conversion comes back as an empty optional, and callers skip that path.
    const auto& bytes = path.native();
    return halvane::stringFromUtf8 (bytes.data(), bytes.size());
}

/** The licence file a location yields. A regular file (or a link to one) is taken as it is; a
    folder is listed recursively, without following links to folders (no loops), and its first
    regular file with a licence name is taken. Anything else (a device, a named pipe) yields
    nothing: reading it could block the message thread. Names are looked at as bytes; a path that
    is not UTF-8 is passed over. */
std::optional<juce::String> licenceFileIn (const fs::path& location)
{
    std::error_code error;
    // status follows symbolic links, so a link is judged by its target. A missing location yields
    // nothing, either through error or through the checks below.
    const auto status = fs::status (location, error);

    if (error)
        return std::nullopt;

    // A regular file given directly is taken whatever its name; only entries found inside a folder
    // must have a licence name.
    if (fs::is_regular_file (status))
        return utf8Path (location);

    if (! fs::is_directory (status))
        return std::nullopt;

    // skip_permission_denied passes over unreadable folders instead of ending the walk, and
    // without follow_directory_symlink links to folders are never entered. Any other error ends
    // the loop, and the location then yields nothing. "First" means first in the iterator's order,
    // which the standard leaves unspecified, so with several candidates the file picked may differ
    // between systems.
    for (fs::recursive_directory_iterator it (location, fs::directory_options::skip_permission_denied, error), end;
         ! error && it != end; it.increment (error))
    {
        // Kept apart from error, so a failed check on one entry only makes that entry not regular
        // and does not stop the walk.
        std::error_code entryError;

        // The name test runs first, so only candidate entries are examined on disk.
        // is_regular_file follows links, so a link named LICENSE that points to a file is
        // accepted.
        if (isLicenceFileName (it->path().filename().string()) && it->is_regular_file (entryError))
            if (auto path = utf8Path (it->path()))
                return path;
    }

    return std::nullopt;
}

/** The text of a licence file; empty when it cannot be read, is too large or is not text. */
juce::String readLicence (const juce::String& path)
{
    // The cap keeps an oversized file out of memory. A missing result, whatever its cause, becomes
    // empty text.
    const auto bytes = halvane::readRegularFile (juce::File (path), kMaxLicenceBytes);

    if (! bytes.has_value())
        return {};

    // Bytes that are not accepted as text also give empty text, so the tab shows the libsodium
    // heading with nothing under it.
    return halvane::stringFromTextFileBytes (bytes->getData(), bytes->getSize()).value_or (juce::String());
}

} // namespace

//==============================================================================
juce::StringArray PluginInfoOverlay::libsodiumLicenceLocations()
{
    // buildLibrariesText checks these in this order and stops at the first location that yields a
    // file. A location that does not exist costs one failed status call.
    return { "/opt/homebrew/Cellar/libsodium", "/usr/local/Cellar/libsodium",
             "/opt/homebrew/share/licenses/libsodium", "/usr/local/share/licenses/libsodium",
             "/usr/share/doc/libsodium" };
}

juce::String PluginInfoOverlay::tavrinLicence()
{
    // The file as published, without its final line break.
    return embeddedText (HalvaneNotices::LICENSE, HalvaneNotices::LICENSESize).trimEnd();
}

juce::String PluginInfoOverlay::licenceNotices()
{
    return embeddedText (HalvaneNotices::notices_txt, HalvaneNotices::notices_txtSize);
}

juce::String PluginInfoOverlay::buildLibrariesText (const juce::StringArray& libsodiumLocations)
{
    juce::String text;
    // The Tavrin section always comes first. Its trailing whitespace is trimmed, so these two
    // breaks leave exactly one blank line before the next heading.
    text << "Tavrin (MIT)\n\n" << tavrinLicence() << "\n\n";

    // Example: if only the third location exists, the first two fail their status call, and the
    // first licence-named regular file under the third ends the search.
    for (const auto& location : libsodiumLocations)
    {
        // u8path reads the text as UTF-8, so a location with non-ASCII characters maps to the
        // intended bytes.
        if (const auto file = licenceFileIn (fs::u8path (location.toStdString())))
            return text << "libsodium\n\n" << readLicence (*file) << "\n";
    }

    // Reached only when no location yields a file. A file that is found but cannot be read does
    // not come here; it gives an empty body instead.
    return text << "libsodium license not found on system.\n";
}

//==============================================================================
PluginInfoOverlay::PluginInfoOverlay (const Info& productInfo, const juce::String& libraries,
                                      std::function<void()> closeCallback, juce::Colour accentColour)
    : info (productInfo), librariesText (libraries), onClose (std::move (closeCallback)), accent (accentColour)
{
    // The overlay neither hides nor deletes itself. Because the callback may delete it, nothing
    // touches this after the call.
    closeButton.onClick = [this] {
        if (onClose != nullptr)
            onClose();
    };

    addAndMakeVisible (tabs);
    tabs.setTabBarDepth (kTabBarDepth);
    // Transparent, so the plate drawn in paint shows through the tab area.
    tabs.setColour (juce::TabbedComponent::backgroundColourId, juce::Colours::transparentBlack);
    tabs.setColour (juce::TabbedComponent::outlineColourId, kPanelBorder);

    auto& bar = tabs.getTabbedButtonBar();
    bar.setColour (juce::TabbedButtonBar::tabOutlineColourId, kPanelBorder);
    bar.setColour (juce::TabbedButtonBar::tabTextColourId, kOverlayText);
    bar.setColour (juce::TabbedButtonBar::frontOutlineColourId, accent);
    bar.setColour (juce::TabbedButtonBar::frontTextColourId, accent);

    // The true flag hands each page to the tabbed component, which deletes it. Pages are built
    // once here, so later changes to info do not reach them.
    tabs.addTab ("Info", juce::Colours::transparentBlack, new DetailsComponent (info, accent), true);
    // The notices are appended here after a line break, so callers pass only the libraries text.
    tabs.addTab ("Library Licenses", juce::Colours::transparentBlack, new LibsComponent (librariesText + "\n" + licenceNotices(), accent), true);

    // Created after both tabs exist, so lastIndex starts at the index the bar reports once it
    // holds them.
    underline = std::make_unique<TabUnderlineOverlay> (tabs, accent);
    // The underline covers the whole bar, so mouse events must pass through it to the tab buttons.
    underline->setInterceptsMouseClicks (false, false);
    // It becomes a child of the tab bar, so its bounds are in the bar's coordinates; the
    // unique_ptr still owns it.
    bar.addAndMakeVisible (*underline);

    addAndMakeVisible (closeButton);
    // The button overlaps the top right of the tab component, so it is added after it and brought
    // forward to stay clickable.
    closeButton.toFront (false);
}

PluginInfoOverlay::~PluginInfoOverlay()
{
    // The underline refers to the tab bar: it goes first.
    underline.reset();
}

juce::Button& PluginInfoOverlay::getCloseButton() noexcept { return closeButton; }

void PluginInfoOverlay::paint (juce::Graphics& g)
{
    g.fillAll (kPanelFill);
    g.setColour (kPanelBorder);
    g.drawRect (getLocalBounds(), 1);   // on whole pixels: one sharp line
}

void PluginInfoOverlay::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Example: at a width of 600 the button spans x 554 to 582 and y 8 to 36, inside the tab strip
    // (y 12 to 48) near its right end.
    closeButton.setBounds (w - 46, 8, 28, 28);
    // Clamped at zero, so a window smaller than the 24 pixels of margin gives an empty rectangle
    // instead of a negative one.
    tabs.setBounds (12, 12, std::max (w - 24, 0), std::max (h - 24, 0));
    // Setting the tabs' bounds has just laid out the bar, so the underline can take the bar's full
    // size. toFront puts it back above the tab buttons.
    underline->setBounds (tabs.getTabbedButtonBar().getLocalBounds());
    underline->toFront (false);
}

//==============================================================================
PluginInfoOverlay::ClosePathButton::ClosePathButton() : juce::Button ("closePath") {}

void PluginInfoOverlay::ClosePathButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The strokes run from 6 to 6 short of each edge; clamping makes a button under 12 pixels draw
    // a zero-length cross at 6. Example: 28 by 28 gives right and bottom of 22.
    const auto right = static_cast<float> (std::max (getWidth() - 12, 0) + 6);
    const auto bottom = static_cast<float> (std::max (getHeight() - 12, 0) + 6);

    juce::Path cross;
    cross.startNewSubPath (6.0f, 6.0f);
    cross.lineTo (right, bottom);
    cross.startNewSubPath (right, 6.0f);
    cross.lineTo (6.0f, bottom);
    // The whole cross moves 5 pixels right: at 28 wide its strokes run from x 11 to 27.
    cross.applyTransform (juce::AffineTransform::translation (5.0f, 0.0f));

    // Pressed takes precedence over hovered, and hovered over idle.
    g.setColour (down ? kPressed : highlighted ? hoverColour : kOverlayText);
    g.strokePath (cross, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
PluginInfoOverlay::TabUnderlineOverlay::TabUnderlineOverlay (juce::TabbedComponent& tabbedComponent,
                                                             juce::Colour accentColour)
    : tabs (tabbedComponent),
      tabBar (tabbedComponent.getTabbedButtonBar()),
      accent (accentColour),
      lastIndex (tabBar.getCurrentTabIndex())
{
    // It polls instead of listening to the bar, and runs from construction until destruction.
    startTimer (kUnderlineTimerMs);
}

// Stopped here, so no callback can arrive once destruction of this component has started.
PluginInfoOverlay::TabUnderlineOverlay::~TabUnderlineOverlay() { stopTimer(); }

int PluginInfoOverlay::TabUnderlineOverlay::getActiveIndex() const
{
    // Buttons are scanned in index order and the first one toggled on wins. When none is on, the
    // bar's current index is used, which is -1 for an empty bar.
    for (int i = 0; i < tabBar.getNumTabs(); ++i)
        if (auto* button = tabBar.getTabButton (i); button != nullptr && button->getToggleState())
            return i;

    return tabBar.getCurrentTabIndex();
}

void PluginInfoOverlay::TabUnderlineOverlay::paint (juce::Graphics& g)
{
    const auto index = getActiveIndex();
    const auto numTabs = tabs.getNumTabs();

    // Nothing is drawn when no tab is active or there are no tabs.
    if (index < 0 || numTabs == 0)
        return;

    float x, width;

    // When there is no button for the index, the bar's width is split evenly. Example: with 2 tabs
    // in a 400-wide bar, tab 1 is at x 200 with width 200.
    if (auto* button = tabBar.getTabButton (index))
    {
        x = static_cast<float> (button->getX());
        width = static_cast<float> (button->getWidth());
    }
    else
    {
        width = static_cast<float> (getWidth()) / static_cast<float> (numTabs);
        x = width * static_cast<float> (index);
    }

    g.setColour (accent);
    // The bar is inset 6 pixels on each side, 4 tall, and ends 1 pixel above the bar's bottom. A
    // tab narrower than 13 pixels gets zero width instead of a negative one. Example: a button at
    // x 0, 100 wide, draws from x 6 to 94.
    g.fillRoundedRectangle (x + 6.0f, static_cast<float> (getHeight() - 5), width < 13.0f ? 0.0f : width - 12.0f,
                            4.0f, 1.5f);
}

void PluginInfoOverlay::TabUnderlineOverlay::timerCallback()
{
    // It repaints only on a change, so each tick costs a single scan of the buttons.
    const auto index = getActiveIndex();

    if (index != lastIndex)
    {
        // The tab bar brings its front tab (and the shading behind it) forward on every change;
        // the underline goes back in front of them.
        lastIndex = index;
        toFront (false);
        repaint();
    }
}

//==============================================================================
PluginInfoOverlay::DetailsComponent::DetailsComponent (const Info& productInfo, juce::Colour accentColour)
{
    nameLabel.setText (productInfo.name, juce::dontSendNotification);
    nameLabel.setFont (halvane::ui::sansFont (18.0f, juce::Font::bold));
    nameLabel.setColour (juce::Label::textColourId, accentColour);
    addAndMakeVisible (nameLabel);

    versionLabel.setText ("Version : " + productInfo.version, juce::dontSendNotification);
    versionLabel.setFont (halvane::ui::sansFont (13.0f));
    versionLabel.setColour (juce::Label::textColourId, kOverlayText);
    versionLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (versionLabel);
}

void PluginInfoOverlay::DetailsComponent::resized()
{
    // Inset 12 on the left, right and top, with no bottom margin. The name sits at y 12 to 34,
    // then a 6-pixel gap, then the version at 40 to 62.
    auto column = juce::Rectangle<int> (12, 12, std::max (getWidth() - 24, 0), std::max (getHeight() - 12, 0));
    nameLabel.setBounds (column.removeFromTop (22));
    column.removeFromTop (6);
    versionLabel.setBounds (column.removeFromTop (22));
}

//==============================================================================
PluginInfoOverlay::LibsComponent::LibsComponent (const juce::String& libraries, juce::Colour accentColour)
{
    // The thumb colour comes from this private look-and-feel. The text box keeps a pointer to it,
    // so it is declared before text and detached in the destructor.
    textLookAndFeel.setColour (juce::ScrollBar::thumbColourId, accentColour);
    text.setLookAndFeel (&textLookAndFeel);

    text.setMultiLine (true);
    text.setReadOnly (true);
    text.setCaretVisible (false);
    text.setScrollbarsShown (true);
    text.setFont (halvane::ui::monospacedFont (14.0f));
    text.setColour (juce::TextEditor::textColourId, kOverlayText);
    text.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    text.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    text.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    text.setColour (juce::TextEditor::highlightColourId, kSelection);
    // Set after the font and colours so the whole text takes them on; false sends no change
    // message.
    text.setText (libraries, false);
    addAndMakeVisible (text);
}

// The text box is detached from the look-and-feel before either member is destroyed.
PluginInfoOverlay::LibsComponent::~LibsComponent() { text.setLookAndFeel (nullptr); }

void PluginInfoOverlay::LibsComponent::resized()
{
    // An 8-pixel margin all round, clamped at zero.
    text.setBounds (8, 8, std::max (getWidth() - 16, 0), std::max (getHeight() - 16, 0));
}
