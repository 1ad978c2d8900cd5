/*
 * Gives the editor's controls their look by overriding the JUCE V4 look-and-feel for buttons,
 * switches, combo boxes, popup menus, alert boxes, the corner resizer and rotary knobs. The
 * pictures are PNG files embedded in the binary and decoded once in the constructor into images
 * indexed by ImageIndex. They are drawn through drawFitted or drawStretched, which ask scaledImage
 * for a copy sized to the target's physical pixels. scaledImage caches those copies by picture and
 * size, halving large pictures before one final high-quality resample. Button text sizes come from
 * buttonTextFont, which both the button and toggle painters call, and which measures the free
 * room, neighbouring siblings included.
 */
#include "ui/QelLookAndFeel.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include "HalvaneImages.h"

#include <algorithm>
#include <utility>

namespace halvane::ui
{

namespace
{
using juce::Colour;
using juce::Rectangle;

// The pointer and byte count of one embedded file; the pointer is not owned.
struct EmbeddedImage
{
    const char* data;
    int size;
};

/** The embedded PNG files in picture order (see ImageIndex). */
const std::array<EmbeddedImage, QelLookAndFeel::numImages> kEmbeddedImages {{
    { HalvaneImages::knob_cap_png, HalvaneImages::knob_cap_pngSize },
    { HalvaneImages::knob_sheen_png, HalvaneImages::knob_sheen_pngSize },
    { HalvaneImages::knob_shadow_png, HalvaneImages::knob_shadow_pngSize },
    { HalvaneImages::knob_dome_png, HalvaneImages::knob_dome_pngSize },
    { HalvaneImages::toggle_off_png, HalvaneImages::toggle_off_pngSize },
    { HalvaneImages::toggle_on_png, HalvaneImages::toggle_on_pngSize },
    { HalvaneImages::toggle_lamp_lit_png, HalvaneImages::toggle_lamp_lit_pngSize },
    { HalvaneImages::toggle_lamp_unlit_png, HalvaneImages::toggle_lamp_unlit_pngSize },
    { HalvaneImages::panel_background_png, HalvaneImages::panel_background_pngSize },
    { HalvaneImages::group_button_plate_png, HalvaneImages::group_button_plate_pngSize },
    { HalvaneImages::group_lamp_unlit_png, HalvaneImages::group_lamp_unlit_pngSize },
    { HalvaneImages::group_lamp_lit_png, HalvaneImages::group_lamp_lit_pngSize },
}};

/** A square of a side centred on a point. */
/** A picture at half its size, each pixel the mean of a 2 x 2 block (premultiplied ARGB; an odd
    last row or column is averaged with itself). */
juce::Image halved (const juce::Image& source)
{
    // Each side is halved by integer division but never drops below 1. Five wide becomes 2,
    // reading columns 0 to 3; a 1-pixel side reads its only row or column twice.
    const auto w = std::max (1, source.getWidth() / 2);
    const auto h = std::max (1, source.getHeight() / 2);
    // Not cleared, since every pixel is written below.
    juce::Image result (juce::Image::ARGB, w, h, false);
    // Pixels are read as PixelARGB, so the source must already be ARGB; scaledImage converts
    // before calling.
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        const int y0 = 2 * y, y1 = std::min (2 * y + 1, source.getHeight() - 1);
        for (int x = 0; x < w; ++x)
        {
            const int x0 = 2 * x, x1 = std::min (2 * x + 1, source.getWidth() - 1);
            int a = 0, r = 0, gr = 0, b = 0;
            // The four corners of the block. When x1 or y1 was clamped, one pixel is counted
            // twice.
            for (const auto& [px, py] : { std::pair (x0, y0), std::pair (x1, y0), std::pair (x0, y1), std::pair (x1, y1) })
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (px, py));
                a += p->getAlpha();
                r += p->getRed();
                gr += p->getGreen();
                b += p->getBlue();
            }
            // Adding 2 before dividing by 4 rounds to the nearest value: sums of 0 to 1 give 0, 2
            // to 5 give 1, 6 gives 2. Because every sample is premultiplied, each mean colour
            // channel stays no higher than the mean alpha.
            const auto mean = [] (int sum) { return static_cast<juce::uint8> ((sum + 2) / 4); };
            *reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (x, y)) = juce::PixelARGB (mean (a), mean (r), mean (gr), mean (b));
        }
    }
    return result;
}

Rectangle<float> squareAround (float cx, float cy, float side)
{
    // Example: a centre of (50, 50) with side 20 gives x and y from 40 to 60.
    return { cx - side * 0.5f, cy - side * 0.5f, side, side };
}

/** The body of alert windows and popup menus: a vertical gradient from ff1e2430 down to a colour,
    a thin outline, and an accent line along the top edge when the body is wide enough for it. */
struct FramedBody
{
    Colour bottomColour;
    float cornerRadius;
    float outlineThickness;
    // Colour of the 1-pixel line along the top, drawn 8 pixels in from each side.
    Colour accentLine;
};

void drawFramedBody (juce::Graphics& g, float w, float h, const FramedBody& body)
{
    // The gradient runs from the top edge down to h; the top colour is fixed and only the bottom
    // one varies by caller.
    g.setGradientFill (juce::ColourGradient (Colour (0xff1e2430), 0.0f, 0.0f, body.bottomColour, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, body.cornerRadius);

    g.setColour (Colour (0xe62a3040));
    // Inset half a pixel so a 1-pixel stroke falls on whole pixels; clamped so a tiny body gets no
    // negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), body.cornerRadius,
                            body.outlineThickness);

    // The line needs more than 8 pixels left after 8-pixel insets, so bodies 16 wide or less get
    // none. Example: w of 100 draws from x 8 to 92 at y 1.
    if (w - 8.0f > 8.0f)
    {
        g.setColour (body.accentLine);
        g.fillRect (8.0f, 1.0f, w - 16.0f, 1.0f);
    }
}

/** Group buttons (radio group id set) are drawn as a lamp and a plate; other buttons as plain bodies. */
bool isGroupButton (const juce::Button& button)
{
    // Any nonzero radio group id switches both the background and text painters to the
    // lamp-and-plate style.
    return button.getRadioGroupId() != 0;
}
/** Where a group button's text starts: right of its lamp and plate. */
float groupTextLeft (float height) noexcept { return 1.2f * (height - 2.0f) + 14.0f; }

/** The side of a switch's picture in a toggle of a height. */
float toggleSwitchSide (float height) noexcept { return std::min (height, 36.0f); }
} // namespace

QelLookAndFeel::QelLookAndFeel()
{
    // The order of kEmbeddedImages must match ImageIndex. A file that fails to decode gives an
    // invalid image, which the drawing helpers skip.
    for (size_t i = 0; i < images.size(); ++i)
        images[i] = juce::ImageFileFormat::loadFrom (kEmbeddedImages[i].data, static_cast<size_t> (kEmbeddedImages[i].size));

    setColour (juce::AlertWindow::backgroundColourId, kPanelColour);
    setColour (juce::AlertWindow::textColourId, kAccentColour);
    setColour (juce::AlertWindow::outlineColourId, kSectionLineCol);
    setColour (juce::TextEditor::backgroundColourId, kBgColour);
    setColour (juce::TextEditor::textColourId, kTextColour);
    setColour (juce::TextEditor::highlightColourId, Colour (0x808a6e32));
    setColour (juce::TextEditor::highlightedTextColourId, Colour (0xffc8c4bc));
    setColour (juce::TextEditor::outlineColourId, kKnobOutline);
    setColour (juce::TextEditor::focusedOutlineColourId, Colour (0xb2d4a84b));
    // Fully transparent, so text editors draw no inner shadow.
    setColour (juce::TextEditor::shadowColourId, Colour (0x00000000));
    setColour (juce::CaretComponent::caretColourId, Colour (0xffd4a84b));
    setColour (juce::PopupMenu::backgroundColourId, Colour (0xff181c22));
    setColour (juce::PopupMenu::textColourId, Colour (0xffc8c4bc));
    setColour (juce::PopupMenu::headerTextColourId, Colour (0xffd4a84b));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colour (0x26d4a84b));
    setColour (juce::PopupMenu::highlightedTextColourId, Colour (0xffd4a84b));
    setColour (juce::Label::textColourId, Colour (0xffc8c4bc));
    setColour (juce::Label::backgroundColourId, Colour (0x00000000));
    setColour (juce::Label::outlineColourId, Colour (0x00000000));
    setColour (juce::ScrollBar::thumbColourId, Colour (0xff3a3e44));
    setColour (juce::ScrollBar::trackColourId, Colour (0xff0e1114));
    setColour (juce::ComboBox::textColourId, Colour (0xffc8c4bc));
    setColour (juce::ComboBox::backgroundColourId, Colour (0xff181c22));
    setColour (juce::ComboBox::outlineColourId, Colour (0xff2a3040));
    setColour (juce::ComboBox::arrowColourId, kTextDimColour);
    setColour (juce::ComboBox::focusedOutlineColourId, Colour (0x80d4a84b));
    // Tooltips as a small dark plate like the value readout.
    setColour (juce::TooltipWindow::backgroundColourId, Colour (0xf21a1e28));
    setColour (juce::TooltipWindow::textColourId, kTextColour);
    setColour (juce::TooltipWindow::outlineColourId, kSectionLineCol);
}

QelLookAndFeel::~QelLookAndFeel() = default;

// Returns a reference either to the source picture or to an entry in scaledCopies. A cached entry
// lasts only until the cache is next cleared, so callers draw with it at once instead of keeping
// it.
const juce::Image& QelLookAndFeel::scaledImage (ImageIndex index, int width, int height) const
{
    const auto& image = getImage (index);
    // The source comes back unchanged when it is invalid, when a requested side is zero or
    // negative, or when it already has the requested size.
    if (! image.isValid() || width <= 0 || height <= 0 || (width == image.getWidth() && height == image.getHeight()))
        return image;

    // The key combines picture, width and height, so one picture at two sizes takes two entries.
    const auto key = std::make_tuple (static_cast<int> (index), width, height);
    if (const auto found = scaledCopies.find (key); found != scaledCopies.end())
        return found->second;

    // Zoom steps and knob sizes give a few dozen sizes; a size no longer drawn is not kept forever.
    if (scaledCopies.size() > 96)
        scaledCopies.clear();

    // Converted first so that halved can read its pixels as ARGB.
    auto copy = image.convertedToFormat (juce::Image::ARGB);
    // Halves while the copy is at least twice the target on both sides, so the final resample
    // shrinks by less than 2. Example: 1024 to 200 halves to 512, then 256, and 256 is then
    // resampled to 200.
    while (copy.getWidth() >= 2 * width && copy.getHeight() >= 2 * height)
        copy = halved (copy);

    // Cleared to transparent, since the picture may have transparent edges.
    juce::Image sized (juce::Image::ARGB, width, height, true);
    {
        // The Graphics is scoped so it finishes writing into sized before the image is stored.
        juce::Graphics g (sized);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (copy, 0, 0, width, height, 0, 0, copy.getWidth(), copy.getHeight());
    }
    // The key was just found absent, so emplace inserts it; the reference returned points at the
    // stored copy.
    return scaledCopies.emplace (key, sized).first->second;
}

void QelLookAndFeel::drawFitted (juce::Graphics& g, ImageIndex index, Rectangle<float> area, float opacity) const
{
    const auto& image = getImage (index);
    if (! image.isValid())
        return;
    // The opacity stays in the Graphics state, so it is set back to 1 after the drawing.
    g.setOpacity (opacity);
    // Centred placement scales the picture to fit inside area while keeping its aspect ratio, up
    // or down; the fitted rectangle is then drawn stretched.
    drawStretched (g, index, juce::RectanglePlacement (juce::RectanglePlacement::centred).appliedTo (image.getBounds().toFloat(), area));
    g.setOpacity (1.0f);
}

void QelLookAndFeel::drawStretched (juce::Graphics& g, ImageIndex index, Rectangle<float> area) const
{
    // The physical scale makes the cached copy match device pixels. Example: a 40-pixel knob on a
    // 2x display asks for an 80 by 80 copy.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& copy = scaledImage (index, juce::roundToInt (area.getWidth() * scale), juce::roundToInt (area.getHeight() * scale));
    if (copy.isValid())
        g.drawImage (copy, area, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
void QelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const Colour&,
                                           bool highlighted, bool down)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());

    if (isGroupButton (button))
    {
        // Lamp at the left (lit over unlit when on), then the plate; hover and press change nothing.
        const Rectangle<float> lampArea { 0.0f, h * 0.5f - 5.0f, 10.0f, 10.0f };
        drawFitted (g, groupLampUnlit, lampArea);
        if (button.getToggleState())
            drawFitted (g, groupLampLit, lampArea);

        // The plate starts at x 12, 1 pixel in from top and bottom, and is 1.2 times its height
        // wide; the group text starts 2 pixels past it. Example: h of 22 gives a plate 24 wide,
        // from x 12 to 36, with text from 38.
        drawStretched (g, groupButtonPlate, { 12.0f, 1.0f, 1.2f * (h - 2.0f), h - 2.0f });
        return;
    }

    // A plain button that is on (a zoom button showing the window's size) stays lit as if held
    // down: gold-tinted body, gold outline and text.
    const bool lit = down || button.getToggleState();

    // A dark copy 1.5 pixels lower, drawn first, shows as a drop shadow under the face.
    g.setColour (Colour (0x66060810));
    g.fillRoundedRectangle (0.0f, 1.5f, w, h, 4.0f);

    // Lit takes precedence over hovered, and hovered over idle.
    g.setColour (lit ? Colour (0x598a6e32) : highlighted ? Colour (0xff282e39) : Colour (0xff181c22));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    g.setColour ((highlighted || lit) ? Colour (0x99d4a84b) : Colour (0xcc3a3e44));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 4.0f, 0.9f);

    // The top highlight needs more than 4 pixels left after 4-pixel insets, so only buttons over 8
    // wide get it.
    if (w - 4.0f > 4.0f)
    {
        g.setColour (Colour (0x662e3444));
        g.fillRect (4.0f, 1.0f, w - 8.0f, 1.0f);
    }
}

void QelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());

    if (isGroupButton (button))
    {
        const float x0 = groupTextLeft (h);
        g.setColour (button.getToggleState() ? Colour (0xffd4a84b) : Colour (0xff787470));
        // One line, no ellipsis; a word wider than the room beside the lamp and plate ("PRCSN")
        // is set a little smaller rather than narrowed.
        g.setFont (buttonTextFont (button));
        g.drawText (button.getButtonText(), Rectangle<float> (x0, 0.0f, w - x0, h), juce::Justification::centredLeft, false);
        return;
    }

    g.setColour ((highlighted || button.getToggleState()) ? Colour (0xffd4a84b) : Colour (0xffc8c4bc));
    g.setFont (buttonTextFont (button));
    g.drawText (button.getButtonText(), Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, false);
}

// Static, and called by both drawButtonText and drawToggleButton, so the text is drawn at the
// height computed for the room found here.
juce::Font QelLookAndFeel::buttonTextFont (const juce::Button& button)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    const auto text = button.getButtonText();

    // The room the text has: beside the lamp and plate of a group button, beside the switch of a
    // switch, the whole face of any other button; less a margin, so that a raised text keeps clear
    // of the face's edge and of the next control.
    float roomWidth = w - 8.0f;
    juce::Font nominal = editorFont (11.0f, true);
    if (dynamic_cast<const juce::ToggleButton*> (&button) != nullptr)
    {
        // The toggle's text starts at the switch side plus 24, and 4 more is kept as margin.
        // Example: h of 24 and w of 120 give 120 - 48 - 4 = 68.
        roomWidth = w - (toggleSwitchSide (h) + 24.0f) - 4.0f;
        nominal = editorFont (10.0f, true);
    }
    else if (isGroupButton (button))
    {
        roomWidth = w - groupTextLeft (h) - 4.0f;
        // groupButtonFont picks a starting height that fits the full width beside the plate; the
        // fit test below can still lower it.
        nominal = groupButtonFont (text, w - groupTextLeft (h));
    }

    // A neighbour that starts within the button's bounds (a switch's bounds may run under the next
    // switch) ends the room.
    if (const auto* parent = button.getParentComponent())
    {
        // Where the room begins, in the parent's coordinates, worked back from the right so it
        // agrees with the room chosen above. Example: a plain button at x 100 gives 104.
        const auto textLeft = static_cast<float> (button.getX()) + w - 4.0f - roomWidth;
        // A visible sibling that shares rows with the button and starts past textLeft but before
        // the button's right edge cuts the room to 4 pixels short of it. With several such
        // siblings, the nearest one sets the limit.
        for (const auto* sibling : parent->getChildren())
            if (sibling != &button && sibling->isVisible() && sibling->getY() < button.getBottom() && sibling->getBottom() > button.getY()
                && static_cast<float> (sibling->getX()) > textLeft && sibling->getX() < button.getRight())
                roomWidth = std::min (roomWidth, static_cast<float> (sibling->getX()) - textLeft - 4.0f);
    }

    // legibleTextHeight gets the nominal height, the zoom and a fit test: a candidate fits when it
    // is at most the button height less 2 and its bold text fits in the room.
    const auto zoom = juce::Component::getApproximateScaleFactorForComponent (&button);
    const auto height = legibleTextHeight (nominal.getHeight(), zoom, [&] (float candidate)
                                           { return candidate <= h - 2.0f && textWidth (editorFont (candidate, true), text) <= roomWidth; });
    return editorFont (height, true);
}

void QelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    const bool on = button.getToggleState();
    const float s = toggleSwitchSide (h);

    // A 16-pixel lamp at x 0 and the switch at x 20, both centred vertically; the text starts 4
    // pixels after the switch ends.
    drawFitted (g, on ? toggleLampLit : toggleLampUnlit, { 0.0f, h * 0.5f - 8.0f, 16.0f, 16.0f });
    drawFitted (g, on ? toggleOn : toggleOff, { 20.0f, h * 0.5f - s * 0.5f, s, s });

    g.setColour (on ? kAccentColour : kTextDimColour);
    g.setFont (buttonTextFont (button));
    g.drawText (button.getButtonText(), Rectangle<float> (s + 24.0f, 0.0f, w - (s + 24.0f), h),
                juce::Justification::centredLeft, false);
}

void QelLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const Rectangle<int>& textArea,
                                   juce::TextLayout& textLayout)
{
    const auto w = static_cast<float> (alert.getWidth());
    const auto h = static_cast<float> (alert.getHeight());

    // The alert body fades down to the background colour, with 8-pixel corners and an accent line
    // at half alpha.
    drawFramedBody (g, w, h, { Colour (0xff0e1114), 8.0f, 1.0f, Colour (0x80d4a84b) });

    textLayout.draw (g, textArea.toFloat());

    // The divider needs more than 16 pixels left after 16-pixel insets, so alerts 32 wide or less
    // get none.
    if (w - 16.0f > 16.0f)
    {
        g.setColour (Colour (0x662a3040));
        // Placed 58 pixels above the bottom and truncated to a whole pixel, so the 1-pixel line
        // stays sharp.
        g.fillRect (16.0f, static_cast<float> (static_cast<int> (h - 58.0f)), w - 32.0f, 1.0f);
    }
}

//==============================================================================
void QelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setColour (Colour (0x80060810));
    // Drawn first so the body lies over it; it extends 2 pixels past the top and the bottom edge.
    g.fillRoundedRectangle (0.0f, -2.0f, std::max (w, 0.0f), std::max (h + 4.0f, 0.0f), 5.0f);

    drawFramedBody (g, w, h, { Colour (0xff181c22), 4.0f, 0.9f, Colour (0x2ed4a84b) });
}

void QelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const Rectangle<int>& area,
                                        bool isSeparator, bool isActive, bool isHighlighted, bool, bool hasSubMenu,
                                        const juce::String& text, const juce::String&,
                                        const juce::Drawable*, const Colour*)
{
    const int ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();

    if (isSeparator)
    {
        // True only when aw is over 12, so narrow separators draw nothing.
        if (ax + 6 < ax + aw - 6)
        {
            g.setColour (Colour (0x992a3040));
            // The line sits at the item's vertical middle, 6 pixels in from each side.
            g.fillRect (ax + 6, ay + ah / 2, aw - 12, 1);
        }
        return;
    }

    const auto fx = static_cast<float> (ax), fy = static_cast<float> (ay);
    const auto fw = static_cast<float> (aw), fh = static_cast<float> (ah);

    // Only enabled items get the highlight; a disabled item under the mouse looks like any other
    // disabled item.
    if (isActive && isHighlighted)
    {
        g.setGradientFill (juce::ColourGradient (Colour (0x24d4a84b), fx, 0.0f, Colour (0x0fd4a84b), fx + fw, 0.0f, false));
        g.fillRoundedRectangle (fx + 2.0f, fy + 1.0f, std::max (fw - 4.0f, 0.0f), std::max (fh - 2.0f, 0.0f), 3.0f);
        g.setColour (Colour (0xb2d4a84b));
        // A narrow accent bar at the left edge marks the highlighted item, 3 pixels in from its
        // top and bottom.
        g.fillRoundedRectangle (fx + 2.0f, fy + 3.0f, 2.5f, fh - 6.0f, 1.0f);
    }

    // Disabled text is dimmed to half alpha whatever the highlight.
    g.setColour (! isActive ? Colour (0x80787470) : isHighlighted ? Colour (0xffd4a84b) : Colour (0xffc8c4bc));
    g.setFont (editorFont (11.0f));

    if (hasSubMenu)
    {
        // Submenu items leave 30 pixels on the right for the marker drawn next; true lets a long
        // label end with an ellipsis.
        g.drawText (text, Rectangle<int> (ax + 12, ay, std::max (aw - 30, 0), ah), juce::Justification::centredLeft, true);
        g.setColour (isHighlighted ? Colour (0xffd4a84b) : Colour (0xff8a6e32));
        g.setFont (editorFont (9.0f));
        // The marker is right-aligned 4 pixels from the edge in a 9-point font, gold when
        // highlighted and dim gold otherwise.
        g.drawText (juce::String::fromUTF8 ("\xe2\x96\xb6"), Rectangle<int> (ax, ay, std::max (aw - 4, 0), ah),
                    juce::Justification::centredRight, false);
    }
    else
    {
        // Without a submenu, the label keeps an 18-pixel right margin.
        g.drawText (text, Rectangle<int> (ax + 12, ay, std::max (aw - 18, 0), ah), juce::Justification::centredLeft, true);
    }
}

void QelLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const Rectangle<int>& area,
                                                 const juce::String& sectionName)
{
    const int ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();

    // The rule is drawn only when the header is over 8 wide.
    if (ax + 4 < ax + aw - 4)
    {
        g.setColour (Colour (0xcc2a3040));
        g.fillRect (ax + 4, ay + 3, aw - 8, 1);
    }

    g.setColour (kAccentDimColour);
    g.setFont (editorFont (9.5f, true));
    // The text starts 8 pixels in and 4 down, below the rule at y + 3.
    g.drawText (sectionName, Rectangle<int> (ax + 8, ay + 4, std::max (aw - 8, 0), std::max (ah - 4, 0)),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void QelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                   int, int, int, int, juce::ComboBox&)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    // A pressed box is a shade darker.
    const Colour body = isButtonDown ? Colour (0xff15191e) : Colour (0xff181c22);
    g.fillAll (body);
    g.setColour (body);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.5f);

    g.setColour (Colour (0xe63a3e44));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 3.5f, 0.9f);

    g.setColour (Colour (0xff3a3e44));
    // A divider 18 pixels from the right marks off the arrow zone; the arrow is centred 9 pixels
    // from the right, halfway across it.
    g.drawLine (w - 18.0f, 3.0f, w - 18.0f, h - 3.0f, 0.8f);

    const float ax = w - 9.0f, ay = h / 2.0f;
    juce::Path arrow;
    // A flat, downward-pointing triangle 9 wide and 3 tall, its top edge 1.2 pixels above the
    // centre line.
    arrow.addTriangle (ax - 4.5f, ay - 1.2f, ax + 4.5f, ay - 1.2f, ax, ay + 1.8f);
    g.setColour (Colour (0xff787470));
    g.fillPath (arrow);
}

void QelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The base class places and sizes the label; only its backgrounds are cleared here, so the
    // painted body shows through, including while editing.
    LookAndFeel_V4::positionComboBoxText (box, label);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
}

juce::Font QelLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // The preset name in the size of the panel's other texts and of the menu's items.
    return editorFont (11.0f);
}

void QelLookAndFeel::drawCornerResizer (juce::Graphics& g, int width, int height, bool isMouseOver, bool isMouseDragging)
{
    // A grip of six dots in the very corner, dim gold, brighter under the mouse; the rest of the
    // corner stays clear so the footer shows through.
    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    g.setColour ((isMouseOver || isMouseDragging) ? kAccentColour : kAccentDimColour.withAlpha (static_cast<juce::uint8> (0xb0)));
    // Rows shrink from 3 dots at the bottom to 1 at the top, six dots in all. Each dot is 2 pixels
    // on a 4-pixel pitch, with the bottom-right one at (w - 4, h - 4).
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3 - row; ++column)
            g.fillRect (w - 4.0f - 4.0f * static_cast<float> (column), h - 4.0f - 4.0f * static_cast<float> (row), 2.0f, 2.0f);
}

// Steps the bold font down by half a point from 10 while the text is wider than width, stopping at
// 7 even if the text still does not fit.
juce::Font QelLookAndFeel::groupButtonFont (const juce::String& text, float width)
{
    auto height = 10.0f;
    auto font = editorFont (height, true);
    while (height > 7.0f && textWidth (font, text) > width)
    {
        height -= 0.5f;
        font = editorFont (height, true);
    }
    return font;
}

void QelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float position, float startAngle, float endAngle, juce::Slider&)
{
    // The knob sits at the top of its box: a box taller than wide keeps the knob's centre size/2
    // below the top.
    const auto size = static_cast<float> (std::min (width, height));
    // Centred across the box but only size/2 below its top, so in a tall box the spare height
    // falls below the knob. Example: a 60 by 80 box at (0, 0) gives a knob centred at (30, 30)
    // with radius 30.
    const float cx = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
    const float cy = static_cast<float> (y) + size * 0.5f;
    const float r = size * 0.5f;
    const Rectangle<float> knobArea { cx - r, cy - r, size, size };

    // The shadow is 13% larger, 2% lower and at 70% opacity; it is drawn first so everything else
    // lies on it.
    drawFitted (g, knobShadow, squareAround (cx, cy + 0.02f * size, 1.13f * size), 0.7f);

    // position runs from 0 to 1 across the slider's range and maps linearly between the start and
    // end angles.
    const float angle = startAngle + position * (endAngle - startAngle);
    {
        // The saved state is restored at the end of this block, so only the cap is rotated.
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, cx, cy));
        drawFitted (g, knobCap, knobArea);
    }

    // Sheen and dome stay put while the cap turns, so the highlights do not rotate with it.
    drawFitted (g, knobSheen, squareAround (cx, cy, 0.72f * size), 0.45f);
    // The dome covers the whole knob at 35% opacity and is drawn last, over the cap and the sheen.
    drawFitted (g, knobDome, knobArea, 0.35f);
}

} // namespace halvane::ui
