#pragma once

// The editor's about box: a light panel laid over the whole window with two tabs, "Info" (product
// name and version) and "Library Licenses" (the licence texts of the modelling library and of
// libsodium, then Halvane's own licence and the notices of what its binaries are built from, in a
// read-only text box), an accent underline under the active tab and a close button drawn as an X. The editor creates one when INFO is clicked and destroys it through the close
// callback or the next INFO click. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginInfoOverlay : public juce::Component
{
public:
    struct Info
    {
        juce::String name { "Halvane" };
        juce::String version { "1.0.1" };
    };

    /** onClose runs when the close button is clicked; it may destroy the overlay. */
    PluginInfoOverlay (const Info& productInfo, const juce::String& libraries, std::function<void()> closeCallback,
                       juce::Colour accentColour);
    ~PluginInfoOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Button& getCloseButton() noexcept;
    juce::TabbedComponent& getTabs() noexcept { return tabs; }

    //==============================================================================
    // The "Library Licenses" text.

    /** Where libsodium's licence is looked for, in order: Homebrew's cellars (Apple silicon,
        Intel), their licence folders, and the Debian documentation folder. */
    static juce::StringArray libsodiumLicenceLocations();

    /** The modelling library's MIT licence, then libsodium's licence: the first file found in the
        given locations (a location that is a regular file is taken as it is; a folder is searched
        recursively for a file whose name mentions "license", "licence" or "copying"), or a line
        saying it was not found. Reads the file system; the locations are a parameter so that tests
        can point the search at folders of their own. */
    static juce::String buildLibrariesText (const juce::StringArray& libsodiumLocations = libsodiumLicenceLocations());

    /** The modelling library's MIT licence (tavrin/LICENSE, embedded). */
    static juce::String tavrinLicence();

    /** Halvane's licence and the notices of JUCE, the VST3 SDK and the LV2 headers, as installed
        with the binaries (embedded; composed by cmake/HalvaneNotices.cmake). The licences tab shows
        them after the libraries text. */
    static juce::String licenceNotices();

    //==============================================================================
    /** The close button: an X in ff212121, ff1565c0 while hovered, ffff0000 while pressed. */
    class ClosePathButton : public juce::Button
    {
    public:
        ClosePathButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        juce::Colour hoverColour { 0xffd4a84b };   // the accent
    };

    /** The accent underline under the active tab: a child of the tab bar in front of the tab
        buttons that ignores the mouse and checks every 66 ms whether the active tab changed. The
        active tab's button is found by tab index, whatever the bar's child order. */
    class TabUnderlineOverlay : public juce::Component, private juce::Timer
    {
    public:
        TabUnderlineOverlay (juce::TabbedComponent& tabbedComponent, juce::Colour accentColour);
        ~TabUnderlineOverlay() override;

        void paint (juce::Graphics& g) override;

        /** The first tab whose button is on, else the tab bar's current tab (-1 for none). */
        int getActiveIndex() const;

    private:
        void timerCallback() override;

        juce::TabbedComponent& tabs;
        juce::TabbedButtonBar& tabBar;
        juce::Colour accent;
        int lastIndex;   // the active tab when the underline was last drawn
    };

    /** The "Info" tab: the product name and its version. */
    class DetailsComponent : public juce::Component
    {
    public:
        DetailsComponent (const Info& productInfo, juce::Colour accentColour);
        void resized() override;

    private:
        juce::Label nameLabel, versionLabel;
    };

    /** The "Library Licenses" tab: the licence texts in a read-only text box. */
    class LibsComponent : public juce::Component
    {
    public:
        LibsComponent (const juce::String& libraries, juce::Colour accentColour);
        ~LibsComponent() override;
        void resized() override;

    private:
        juce::LookAndFeel_V4 textLookAndFeel;   // gives the text box's scroll bar the accent colour
        juce::TextEditor text;
    };

private:
    Info info;
    juce::String librariesText;
    std::function<void()> onClose;
    juce::Colour accent;
    ClosePathButton closeButton;
    std::unique_ptr<TabUnderlineOverlay> underline;   // a child of the tab bar of tabs
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInfoOverlay)
};
