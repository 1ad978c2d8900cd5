#pragma once

// QelLookAndFeel: the editor's one look-and-feel. It owns the twelve embedded pictures (knob layers,
// switch, lamps, group-button plate, panel background), sets the framework colours of the text
// fields, labels, menus, scroll bars, combo boxes and alert windows, and draws the buttons, toggle
// switches, knobs, the preset box, popup menus and alert windows with fixed colours (it ignores
// the colours set on the components it draws).
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <tuple>

namespace halvane::ui
{

class QelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The embedded pictures, in the order the plug-in embeds them. */
    enum ImageIndex
    {
        knobCap,           // rotated with the knob; its pointer points up
        knobSheen,         // translucent, stays put while the cap turns
        knobShadow,
        knobDome,
        toggleOff,         // lever thrown to the left
        toggleOn,          // lever thrown to the right
        toggleLampLit,
        toggleLampUnlit,
        panelBackground,
        groupButtonPlate,
        groupLampUnlit,
        groupLampLit,
        numImages
    };

    QelLookAndFeel();
    ~QelLookAndFeel() override;

    /** A decoded picture; invalid (null) if its resource did not decode. */
    const juce::Image& getImage (ImageIndex index) const noexcept { return images[static_cast<size_t> (index)]; }

    /** A picture resampled to a size in pixels, made on first request and kept: drawing it at about
        that size shows no aliasing (the framework scales pictures down without averaging). Each
        step halves the picture by averaging 2 x 2 pixels, down to less than twice the size asked
        for; a last smooth step reaches the size. Invalid if the picture did not decode. */
    const juce::Image& scaledImage (ImageIndex index, int width, int height) const;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawCornerResizer (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDragging) override;

    /** The font of a group button's text with a width to fit in: bold 10 px, or the largest
        half-pixel size down to 7 px at which the text fits (never narrowed). */
    static juce::Font groupButtonFont (const juce::String& text, float width);

    /** The font of a button's or switch's text as drawn at the zoom the button is shown at: its
        size at the design size (a group button's as groupButtonFont gives it), raised towards
        kMinimumScreenTextHeight on screen as far as the text fits its room unsqueezed. */
    static juce::Font buttonTextFont (const juce::Button& button);
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

private:
    /** Draws a picture fitted (one scale, centred) into an area at an opacity; skips an invalid one. */
    void drawFitted (juce::Graphics&, ImageIndex, juce::Rectangle<float> area, float opacity = 1.0f) const;

    /** Draws a picture stretched onto an area from its copy at the area's size in pixels. */
    void drawStretched (juce::Graphics&, ImageIndex, juce::Rectangle<float> area) const;

    std::array<juce::Image, numImages> images;

    // Resampled copies by (picture, width, height), made once per size the editor draws at.
    mutable std::map<std::tuple<int, int, int>, juce::Image> scaledCopies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QelLookAndFeel)
};

} // namespace halvane::ui
