/*
 * Paints the panel onto a juce::Graphics in the editor's design coordinates: the section plates
 * with their noise texture, rivets and embossed titles, the title band, the tube glow lamp, the
 * equaliser display, the LED ladders, the knob wells and scales, the footer, the limiter lamp, the
 * drag readout and the dimming of a section. The text layouts (sectionTitle, titleBandTexts,
 * eqBandCaptions, footerTexts) are returned as PanelText values. The draw routines fetch them
 * again each time they paint, so a layout can be checked without painting. Numbers come from
 * PanelMath: LED counts and colours, the curve points, the grid and the pixel snapping. The
 * snapping uses the context's physical pixel scale. Several routines narrow the clip inside a
 * ScopedSaveState, so the caller's clip and colour are back when they return.
 */
#include "plugin/PanelPainting.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace halvane::panel
{

using namespace halvane::ui;

namespace
{

// Sets c's alpha to the byte a (0x00 to 0xff) in place of any alpha c already had.
juce::Colour alpha (juce::Colour c, int a) { return c.withAlpha (static_cast<juce::uint8> (a)); }

juce::Font font (float height, bool bold, float kerning = 0.0f)
{
    const auto f = sansFont (height, bold ? juce::Font::bold : juce::Font::plain);
    // With zero kerning the font is returned as sansFont made it.
    return kerning != 0.0f ? f.withExtraKerningFactor (kerning) : f;
}

void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> box, juce::Colour colour,
           juce::Justification justification = juce::Justification::centred)
{
    g.setColour (colour);
    // Passing false means no ellipsis is added to text that does not fit the box.
    g.drawText (s, box, justification, false);
}

/** Printed text with a dark copy under it, one pixel down and right, or at its own box. */
void embossed (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> shadowBox, juce::Colour shadow,
               juce::Rectangle<int> box, juce::Colour colour)
{
    // The shadow is drawn first so that the coloured copy lies over it.
    text (g, s, shadowBox, shadow);
    text (g, s, box, colour);
}

void fillRounded (juce::Graphics& g, juce::Colour c, juce::Rectangle<float> r, float corner)
{
    g.setColour (c);
    g.fillRoundedRectangle (r, corner);
}

/** The scale from design coordinates to the pixels a context paints. */
float pixelScaleOf (juce::Graphics& g) { return g.getInternalContext().getPhysicalPixelScaleFactor(); }

/** A line one unit thick, on whole pixels at the context's scale where it runs along an axis. */
void drawHairline (juce::Graphics& g, juce::Line<float> line)
{
    // The pixel scale is read from the context, so the line snaps at whatever zoom is being
    // painted; one design unit becomes a whole number of pixels, at least one.
    const auto stroke = snappedHairline (line, 1.0f, pixelScaleOf (g));
    g.drawLine (stroke.line, stroke.thickness);
}

/** A filled rectangle on whole pixels at the context's scale: hairlines stay one sharp pixel. */
void fillRect (juce::Graphics& g, juce::Colour c, int x, int y, int w, int h)
{
    g.setColour (c);
    // Integer design coordinates can still fall between pixels at fractional zooms, so the
    // rectangle is snapped before filling.
    g.fillRect (snappedToPixels (juce::Rectangle<int> (x, y, w, h).toFloat(), pixelScaleOf (g)));
}

juce::Colour ledColour (LedColour c)
{
    switch (c)
    {
        case LedColour::green: return kLedGreen;
        case LedColour::yellow: return kLedYellow;
        case LedColour::red: return kLedRed;
        case LedColour::off: break;
    }
    // off breaks out of the switch and is painted in the unlit colour.
    return kLedOff;
}

/** One LED segment: a soft glow round it when lit, then the segment. */
void drawLed (juce::Graphics& g, LedColour colour, juce::Rectangle<float> segment, juce::Rectangle<float> glow)
{
    const auto c = ledColour (colour);
    // Only lit segments get the halo (alpha 0x2e, about 18 %); an unlit segment is drawn as the
    // plain off colour.
    if (colour != LedColour::off)
        fillRounded (g, alpha (c, 0x2e), glow, 2.0f);
    fillRounded (g, c, segment, 1.0f);
}

/** A lamp colour for a share 0..1 of full strength. */
juce::Colour glow (float share)
{
    // The share is clamped before scaling, e.g. 0.5 gives alpha round (127.5) = 128, and 1.3 gives
    // 255.
    return alpha (kTubeGlowColour, juce::roundToInt (255.0f * std::clamp (share, 0.0f, 1.0f)));
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

} // namespace

//==============================================================================
namespace
{
/** A text placed in box with a justification, its font raised for the zoom as far as its glyphs
    stay inside room (the free space round it) and it keeps its width unsqueezed. */
PanelText placed (const juce::String& s, float nominalHeight, bool bold, float kerning, juce::Rectangle<int> box,
                  juce::Rectangle<float> room, float contentScale, juce::Justification justification = juce::Justification::centred)
{
    // legibleTextHeight tries heights with this test: a height passes when the text's width in
    // that font fits the box unsqueezed and its glyphs' ink lies inside room.
    const auto height = legibleTextHeight (nominalHeight, contentScale, [&] (float h)
    {
        const auto f = font (h, bold, kerning);
        return textWidth (f, s) <= static_cast<float> (box.getWidth()) && room.contains (inkBounds (f, s, box.toFloat(), justification));
    });
    // The box and justification are kept; only the font changes with the zoom.
    return { s, font (height, bold, kerning), box, justification };
}
} // namespace

PanelText sectionTitle (juce::Rectangle<int> plate, const juce::String& title, float contentScale)
{
    // Between the rivets (10 in from the corners) and above the underline (23 down).
    const juce::Rectangle<int> box (plate.getX(), plate.getY() + 4, plate.getWidth(), 14);
    const auto room = juce::Rectangle<float> (static_cast<float> (plate.getX() + 15), static_cast<float> (plate.getY() + 2),
                                              static_cast<float> (plate.getWidth() - 30), 19.0f);
    return placed (title, 10.0f, true, 0.1f, box, room, contentScale);
}

std::vector<PanelText> titleBandTexts (float contentScale)
{
    // One slot per TitleBandText, so the draw code can index the vector by the enum.
    std::vector<PanelText> texts (static_cast<size_t> (TitleBandText::count));
    const auto set = [&] (TitleBandText which, PanelText t) { texts[static_cast<size_t> (which)] = std::move (t); };

    // Each caption's room runs up to its neighbours: the meters below INPUT and OUTPUT, the preset
    // row below PRESET, the peak troughs and the dividers round PEAK, In, Out and TEMP.
    set (TitleBandText::input, placed ("INPUT", 9.0f, true, 0.15f, { 368, 26, 332, 14 }, { 368.0f, 24.0f, 332.0f, 16.0f }, contentScale));
    set (TitleBandText::output, placed ("OUTPUT", 9.0f, true, 0.15f, { 740, 26, 332, 14 }, { 740.0f, 24.0f, 332.0f, 16.0f }, contentScale));
    set (TitleBandText::product, placed ("HALVANE", 22.0f, true, 0.12f, { 12, 177, 1416, 30 }, { 12.0f, 177.0f, 1416.0f, 30.0f }, contentScale));

    // The subtitle is centred on a box to the right of the product name, and keeps clear of it.
    const auto productInk = inkBounds (texts[static_cast<size_t> (TitleBandText::product)].font, "HALVANE",
                                       { 12.0f, 177.0f, 1416.0f, 30.0f }, juce::Justification::centred);
    // The product's ink is measured in the font placed chose for it, so a larger zoomed product
    // name pushes the subtitle's room right. The room's right edge stays at 1080, so the
    // subtitle's room narrows.
    const auto subtitleLeft = productInk.getRight() + 8.0f;
    // The subtitle's box is centred on x 900 (192 + 1416 / 2), right of the product name's centre
    // at 720.
    set (TitleBandText::subtitle, placed ("Analog Modeling Powered by Tavrin", 10.0f, true, 0.12f, { 192, 188, 1416, 14 },
                                          { subtitleLeft, 186.0f, 1080.0f - subtitleLeft, 22.0f }, contentScale));

    set (TitleBandText::preset, placed ("PRESET", 9.0f, true, 0.15f, { 66, 44, 240, 13 }, { 66.0f, 42.0f, 240.0f, 19.0f }, contentScale));
    // PEAK, In, Out and TEMP get rooms wider than their boxes, reaching toward the dividers at
    // 1085 and 1185.
    set (TitleBandText::peak, placed ("PEAK", 8.0f, true, 0.1f, { 1097, 24, 74, 12 }, { 1088.0f, 19.0f, 95.0f, 19.0f }, contentScale));
    set (TitleBandText::peakIn, placed ("In", 10.0f, false, 0.0f, { 1092, 163, 36, 12 }, { 1088.0f, 160.0f, 44.0f, 18.0f }, contentScale));
    set (TitleBandText::peakOut, placed ("Out", 10.0f, false, 0.0f, { 1138, 163, 36, 12 }, { 1134.0f, 160.0f, 49.0f, 18.0f }, contentScale));
    set (TitleBandText::temperature, placed ("TEMP", 8.0f, true, 0.1f, { 1185, 24, 243, 12 }, { 1188.0f, 19.0f, 238.0f, 19.0f }, contentScale));
    return texts;
}

std::vector<PanelText> eqBandCaptions (float contentScale)
{
    // Each within its band, between the display above and the band's knob scales below.
    std::vector<PanelText> captions;
    // Four bands each 243 wide from 454: the captions sit at 454, 697, 940 and 1183. Each room is
    // inset 4 on both sides.
    int x = 454;
    for (const auto* caption : { "LOW SHELF", "LOW-MID BELL", "HI-MID BELL", "HIGH SHELF" })
    {
        captions.push_back (placed (caption, 9.0f, false, 0.0f, { x, 320, 243, 12 },
                                    { static_cast<float> (x + 4), 318.0f, 235.0f, 15.0f }, contentScale));
        x += 243;
    }
    return captions;
}

std::vector<PanelText> footerTexts (const juce::String& version, float contentScale)
{
    // Built once and reused on every paint.
    static const juce::String line ("Variable-Mu 6386  |  GZ34 Rectifier Sag  |  Optical Leveler  |  "
                                    "12AX7 Tube Saturation  |  VCA Brickwall Limiter  -  Tavrin L1-L3");
    const auto versionText = "v" + version;
    // The line stays clear of the version at the right; both sit under the hairline at 778.
    auto versionPart = placed (versionText, 9.0f, false, 0.0f, { 0, 778, 1428, 22 }, { 1300.0f, 780.0f, 128.0f, 20.0f }, contentScale,
                               juce::Justification::centredRight);
    // The version is placed first because the line's room ends 20 units before the version's ink.
    // If the ink starts at 1390, the line may use x 12 to 1370.
    const auto versionInk = inkBounds (versionPart.font, versionText, versionPart.box.toFloat(), versionPart.justification);
    auto linePart = placed (line, 9.0f, false, 0.0f, { 0, 778, 1440, 22 },
                            { 12.0f, 780.0f, versionInk.getX() - 20.0f, 20.0f }, contentScale);
    // drawFooter relies on this order: the line first, the version second.
    return { linePart, versionPart };
}

juce::Image makeNoiseImage (juce::Random& random)
{
    // The image is not cleared on creation, but the loop below writes every pixel.
    juce::Image image (juce::Image::RGB, 256, 256, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            // nextInt (41) gives 0 to 40, so each grey level lies in 108 to 148.
            const auto v = static_cast<juce::uint8> (108 + random.nextInt (41));
            pixels.setPixelColour (x, y, juce::Colour (v, v, v));
        }

    return image;
}

void drawSectionPanel (juce::Graphics& g, const juce::Image& noise, juce::Rectangle<int> bounds,
                       const juce::String& title, juce::Colour accent, float contentScale)
{
    const auto x = static_cast<float> (bounds.getX()), y = static_cast<float> (bounds.getY());
    const auto w = static_cast<float> (bounds.getWidth()), h = static_cast<float> (bounds.getHeight());
    const auto area = bounds.toFloat();

    // A drop shadow one unit wider on each side and three down; std::max keeps the sizes from
    // going negative for degenerate bounds.
    fillRounded (g, alpha (juce::Colours::black, 0x40), { x - 1.0f, y + 3.0f, std::max (w + 2.0f, 0.0f), std::max (h, 0.0f) }, 6.0f);

    // A vertical gradient from a slightly brighter top to a darker bottom of the plate colour.
    g.setGradientFill (juce::ColourGradient (kPanelColour.brighter (0.06f), x, y, kPanelColour.darker (0.12f), x, y + h, false));
    g.fillRoundedRectangle (area, 6.0f);

    // The 256 x 256 noise is stretched over the plate. It is skipped when the image is invalid or
    // the plate is empty, which also avoids scaling by zero.
    if (noise.isValid() && w > 0.0f && h > 0.0f)
    {
        // The opacity is reset afterwards; otherwise every later fill would be drawn at 5 %.
        g.setOpacity (0.05f);
        g.drawImageTransformed (noise, juce::AffineTransform::scale (w / 256.0f, h / 256.0f).translated (x, y));
        g.setOpacity (1.0f);
    }

    g.setColour (alpha (kBevelHighlight, 0x80));
    // Bevel lines inset 8 from the rounded corners: a highlight one unit below the top edge, a
    // shadow one unit above the bottom.
    drawHairline (g, { x + 8.0f, y + 1.0f, x + w - 8.0f, y + 1.0f });
    g.setColour (alpha (kBevelShadow, 0x66));
    drawHairline (g, { x + 8.0f, y + h - 1.0f, x + w - 8.0f, y + h - 1.0f });

    g.setColour (kSectionLineCol);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);

    // Rivets 10 in from each corner; sectionTitle keeps the title's room 15 in, clear of them.
    for (const auto centre : { juce::Point<float> (x + 10.0f, y + 10.0f), juce::Point<float> (x + w - 10.0f, y + 10.0f),
                               juce::Point<float> (x + 10.0f, y + h - 10.0f), juce::Point<float> (x + w - 10.0f, y + h - 10.0f) })
    {
        g.setColour (kRivetColour);
        fillDisc (g, centre, 2.5f);
        g.setColour (alpha (kRivetHighlight, 0x66));
        // A small highlight offset up and left of the rivet's centre, then a thin ring round the
        // 2.5 radius disc.
        g.fillEllipse (centre.x - 1.2f, centre.y - 1.8f, 2.4f, 2.4f);
        g.setColour (alpha (kSectionLineCol, 0x99));
        g.drawEllipse (centre.x - 2.5f, centre.y - 2.5f, 5.0f, 5.0f, 0.5f);
    }

    // This local PanelText hides the helper named placed for the rest of the function.
    const auto placed = sectionTitle (bounds, title, contentScale);
    g.setFont (placed.font);
    embossed (g, title, placed.box.translated (1, 1), alpha (kBevelShadow, 0x66), placed.box, accent);

    // An 80-wide accent rule centred on the plate at y + 23, just below the title's room.
    fillRect (g, alpha (accent, 0x26), bounds.getX() + bounds.getWidth() / 2 - 40, bounds.getY() + 23, 80, 1);
}

void drawTitleBandTexts (juce::Graphics& g, float contentScale)
{
    const auto captionShadow = alpha (kBevelShadow, 0x59);
    // Recomputed on each paint so the fonts follow the current zoom.
    const auto texts = titleBandTexts (contentScale);
    const auto draw = [&] (TitleBandText which, juce::Colour colour, juce::Colour shadow, juce::Point<int> shadowOffset)
    {
        const auto& t = texts[static_cast<size_t> (which)];
        g.setFont (t.font);
        text (g, t.text, t.box + shadowOffset, shadow, t.justification);
        text (g, t.text, t.box, colour, t.justification);
    };

    draw (TitleBandText::input, kAccentDimColour, captionShadow, { 1, 1 });
    draw (TitleBandText::output, kAccentDimColour, captionShadow, { 1, 1 });
    draw (TitleBandText::product, kAccentColour, alpha (kBevelShadow, 0x99), { 1, 1 });
    // The subtitle's shadow has no offset, so it sits exactly under the text.
    draw (TitleBandText::subtitle, kAccentColour, alpha (kBevelShadow, 0x99), { 0, 0 });
    draw (TitleBandText::preset, kAccentDimColour, captionShadow, { 1, 1 });
    // A faint rule at y 40, just above the PRESET box, which starts at 44.
    fillRect (g, alpha (kAccentDimColour, 0x1f), 66, 40, 240, 1);

    // The peak troughs span y 39 to 159, matching the ladders: peakLedY (19) = 39, and segment 0
    // ends at 153 + 5 = 158. The x values hold the In pair at 1097 and 1115 and the Out pair at
    // 1143 and 1161.
    for (const int x : { 1097, 1115, 1143, 1161 })
        fillRounded (g, juce::Colour (0xff0a0d12), juce::Rectangle<int> (x, 39, 14, 120).toFloat(), 2.0f);

    for (const auto which : { TitleBandText::peak, TitleBandText::peakIn, TitleBandText::peakOut, TitleBandText::temperature })
    {
        const auto& t = texts[static_cast<size_t> (which)];
        g.setFont (t.font);
        // In and Out are drawn in the text colour, PEAK and TEMP in the dimmed accent; none of the
        // four has a shadow.
        text (g, t.text, t.box, which == TitleBandText::peakIn || which == TitleBandText::peakOut ? kTextColour : kAccentDimColour,
              t.justification);
    }

    // The two dividers flank the peak area, at the edges of the rooms PEAK and TEMP were placed
    // in.
    fillRect (g, kSectionLineCol, 1085, 30, 1, 160);
    fillRect (g, kSectionLineCol, 1185, 30, 1, 160);
}

void drawTubeGlow (juce::Graphics& g, float c)
{
    const juce::Point<float> centre (161.0f, 264.0f);
    // Saved so the narrowed clip is undone on every return below.
    const juce::Graphics::ScopedSaveState saved (g);
    // The clip is centre ± 26, the halo's largest radius (10 + 16 at full compression); nothing is
    // drawn when the lamp lies outside the current clip.
    if (! g.reduceClipRegion (135, 238, 52, 52))   // the largest halo, radius 26
        return;

    if (tubeGlowStep (c) == 0)   // idle (or not a number)
    {
        g.setColour (alpha (kTubeGlowColour, 0x0f));
        g.fillEllipse (155.0f, 258.0f, 12.0f, 12.0f);
        g.setColour (alpha (kTubeGlowColour, 0x1f));
        g.fillEllipse (158.0f, 261.0f, 6.0f, 6.0f);
        return;
    }

    // Stronger compression is capped at 1; the lower end is already above 0.001 once the step is
    // not zero.
    c = std::min (c, 1.0f);
    // At c = 0.5 the halo has radius 18, and the two inner discs have radii 10 and 5.
    const auto halo = 10.0f + 16.0f * c;
    // A radial gradient, fading from the glow colour at the centre to transparent at the halo's
    // radius.
    g.setGradientFill (juce::ColourGradient (glow (0.08f + 0.2f * c), centre.x, centre.y,
                                             juce::Colours::transparentBlack, centre.x + halo, centre.y, true));
    fillDisc (g, centre, halo);

    g.setColour (glow (0.15f + 0.55f * c));
    fillDisc (g, centre, 6.0f + 8.0f * c);
    g.setColour (glow (0.3f + 0.6f * c));
    fillDisc (g, centre, 3.0f + 4.0f * c);

    // The white-hot core appears above 0.3, its alpha rising from 0 to 0.5 at c = 1. At c = 0.65
    // it is 0.25, on a disc of radius 2.8.
    if (c > 0.3f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.5f * (c - 0.3f) / 0.7f));
        fillDisc (g, centre, 1.5f + 2.0f * c);
    }
}

void drawEqDisplay (juce::Graphics& g, const EqCurveSettings& settings)
{
    const juce::Rectangle<float> frame (579.0f, 236.0f, 784.0f, 82.0f);
    // When the frame lies outside the clip, the grid and the 200-point curve are not computed at
    // all.
    if (! g.clipRegionIntersects (frame.getSmallestIntegerContainer()))
        return;
    fillRounded (g, juce::Colour (0xff0a0d12), frame, 4.0f);
    fillRect (g, alpha (kBevelShadow, 0x80), 583, 237, 776, 1);
    fillRect (g, alpha (kBevelHighlight, 0x40), 583, 317, 776, 1);
    g.setColour (kSectionLineCol);
    g.drawRoundedRectangle (frame, 4.0f, 0.8f);

    const juce::Graphics::ScopedSaveState saved (g);
    // Everything after this is confined to the display's inside until the saved state restores the
    // clip.
    g.reduceClipRegion (eqDisplayClip());

    // Grid: the frequency lines and 0 dB, then +-3 and +-6 dB fainter.
    const auto grid = eqGridLines();
    // The first nine lines, the eight frequency lines and 0 dB, are drawn at full grid colour; the
    // last four are at half alpha. This relies on the order eqGridLines returns.
    for (size_t i = 0; i < grid.size(); ++i)
        fillRect (g, i < 9 ? kEqGridColour : alpha (kEqGridColour, 0x80), grid[i].getX(), grid[i].getY(), grid[i].getWidth(),
                  grid[i].getHeight());

    const auto points = eqCurvePoints (settings);
    juce::Path curve, fill;
    curve.preallocateSpace (3 * kEqCurvePoints);
    fill.preallocateSpace (3 * kEqCurvePoints + 6);
    curve.startNewSubPath (points.front());
    // The fill starts and ends on the 0 dB line at the display's edges, so it shades the area
    // between the curve and 0 dB: above for boosts, below for cuts.
    fill.startNewSubPath (583.0f, kEqZeroDbY);
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The curve's first point is its subpath start, so lineTo begins from the second point.
        if (i > 0)
            curve.lineTo (points[i]);
        fill.lineTo (points[i]);
    }
    fill.lineTo (1359.0f, kEqZeroDbY);
    fill.closeSubPath();

    g.setColour (kEqCurveFill);
    g.fillPath (fill);
    g.setColour (alpha (kEqCurveColour, 0x33));
    // A wide faint stroke first as a glow, then the thin bright line over it; butt caps keep both
    // from sticking out past the end points.
    g.strokePath (curve, juce::PathStrokeType (5.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (alpha (kEqCurveColour, 0xd9));
    g.strokePath (curve, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The legends over the curve.
    for (const auto& legend : eqDisplayTexts())
    {
        // The legends are drawn after the curve so they read on top of it.
        g.setFont (font (legend.fontHeight, false));
        text (g, legend.text, legend.box, alpha (kTextDimColour, 0x80), legend.justification);
    }
}

void drawEqBandCaptions (juce::Graphics& g, float contentScale)
{
    for (const auto& caption : eqBandCaptions (contentScale))
    {
        g.setFont (caption.font);
        text (g, caption.text, caption.box, kTextColour, caption.justification);
    }
    // Dividers on the band boundaries, matching eqBandCaptions' 243 step from 454.
    for (const int x : { 697, 940, 1183 })
        fillRect (g, alpha (kSectionLineCol, 0x99), x, 318, 1, 162);
}

void drawGrLadder (juce::Graphics& g, float leftDb, float rightDb)
{
    g.setFont (font (8.0f, false));
    text (g, "GR", { 448, 718, 22, 14 }, kTextDimColour, juce::Justification::centredRight);
    // The two bars are 8 apart; each segment is 6 tall, leaving a 2-unit gap.
    drawGrLedBar (g, 718, leftDb);
    drawGrLedBar (g, 726, rightDb);
    g.setFont (font (7.0f, false));
    text (g, "L", { 696, 717, 10, 8 }, kTextDimColour, juce::Justification::centredLeft);
    text (g, "R", { 696, 725, 10, 8 }, kTextDimColour, juce::Justification::centredLeft);
}

void drawGrLedBar (juce::Graphics& g, int y, float gainReductionDb)
{
    // Twenty small paths: clipped to the ladder first, they are not cut against every rectangle of
    // a window-wide clip.
    const juce::Graphics::ScopedSaveState saved (g);
    // The clip covers every segment's halo. Halos extend 1 left and 1 right of a segment, so x
    // runs 471 to 692 (width 221). Vertically it runs from y − 2 to y + 8, and the halo reaches y
    // + 7.5.
    if (! g.reduceClipRegion (grLedX (0) - 1, y - 2, grLedX (kLedSegments - 1) + 12 - grLedX (0), 10))
        return;

    const auto lit = grLitCount (gainReductionDb);
    const auto top = static_cast<float> (y);

    for (int i = 0; i < kLedSegments; ++i)
    {
        const auto x = static_cast<float> (grLedX (i));
        // Each halo is the 10 x 6 segment grown by 1 sideways and 1.5 up and down.
        drawLed (g, grLedColour (i, lit), { x, top, 10.0f, 6.0f }, { x - 1.0f, top - 1.5f, 12.0f, 9.0f });
    }
}

void drawPeakLedBar (juce::Graphics& g, int x, float peakDb)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // This spans y 38 to 159: one above the top halo at peakLedY (19) − 1, down to segment 0's
    // halo end at 153 + 6. It is 16 wide for the 14-wide segments' halos.
    if (! g.reduceClipRegion (x - 1, peakLedY (kLedSegments - 1) - 1, 16, peakLedY (0) + 7 - peakLedY (kLedSegments - 1)))
        return;

    const auto lit = peakLitCount (peakDb);
    const auto left = static_cast<float> (x);

    for (int i = 0; i < kLedSegments; ++i)
    {
        const auto y = static_cast<float> (peakLedY (i));
        drawLed (g, peakLedColour (i, lit), { left, y, 14.0f, 5.0f }, { left - 1.0f, y - 1.0f, 16.0f, 7.0f });
    }
}

void drawKnobWell (juce::Graphics& g, juce::Rectangle<int> knob)
{
    // Centred horizontally on the bounds and vertically on the square at their top, as
    // tickGeometry places the knob. The ring has a radius 2 beyond the knob's.
    const auto side = static_cast<float> (std::min (knob.getWidth(), knob.getHeight()));
    const auto cx = static_cast<float> (knob.getX()) + static_cast<float> (knob.getWidth()) / 2.0f;
    const auto cy = static_cast<float> (knob.getY()) + side / 2.0f;
    const auto r = side / 2.0f + 2.0f;

    g.setColour (alpha (kBevelShadow, 0x59));
    // A shadow ring one unit down and a fainter highlight half a unit up, so the well reads as lit
    // from above.
    g.drawEllipse (cx - r, cy - r + 1.0f, 2.0f * r, 2.0f * r, 1.5f);
    g.setColour (alpha (kBevelHighlight, 0x26));
    g.drawEllipse (cx - r, cy - r - 0.5f, 2.0f * r, 2.0f * r, 0.5f);
}

juce::Font knobScaleFont (float height) { return font (height, false); }

void drawKnobTicks (juce::Graphics& g, const std::vector<TickGeometry>& scale, TickTable ticks, const juce::Font& labelFont,
                    float opacity)
{
    g.setFont (labelFont);
    const auto faded = [opacity] (juce::Colour c) { return c.withMultipliedAlpha (opacity); };

    // The loop stops at the shorter of the layout and the table, so neither is read past its end.
    for (size_t i = 0; i < scale.size() && i < static_cast<size_t> (ticks.count); ++i)
    {
        const auto& tick = scale[i];
        g.setColour (faded (alpha (kTextColour, 0xcc)));
        drawHairline (g, tick.line);
        // Each label is embossed with a black copy one unit down and right. The opacity multiplies
        // the tick's, the label's and the shadow's alpha alike.
        embossed (g, ticks.marks[i].label, tick.labelBox.translated (1, 1), faded (alpha (juce::Colours::black, 0x80)),
                  tick.labelBox, faded (alpha (kTextColour, 0xbf)));
    }
}

void drawFooter (juce::Graphics& g, const juce::String& version, float contentScale)
{
    // The hairline at 778 that footerTexts keeps both texts below.
    fillRect (g, alpha (kSectionLineCol, 0x66), 12, 778, 1416, 1);
    const auto texts = footerTexts (version, contentScale);
    const auto& line = texts[0];
    const auto& versionText = texts[1];
    g.setFont (line.font);

    // The shadows' box is one to the right and down, and runs to the window's edge.
    const juce::Rectangle<int> shadowBox (1, 779, 1440, 22);
    const auto shadow = alpha (kBevelShadow, 0x4c);
    // Both shadows use the same box, offset by one from the line's box and running to the window's
    // edge.
    text (g, line.text, shadowBox, shadow);
    text (g, versionText.text, shadowBox, shadow, juce::Justification::centredRight);

    text (g, line.text, line.box, alpha (kAccentColour, 0xcc));
    text (g, versionText.text, versionText.box, alpha (kAccentDimColour, 0x99), versionText.justification);
}

void drawLimiterLamp (juce::Graphics& g, bool active)
{
    // The lamp is drawn in the off colour unless active. When active, a 16-wide translucent red
    // halo on the same centre (917, 600) is added beneath it.
    auto lamp = kLedOff;
    if (active)
    {
        g.setColour (alpha (kLedRed, 0x4c));
        g.fillEllipse (909.0f, 592.0f, 16.0f, 16.0f);
        lamp = kLedRed;
    }
    g.setColour (lamp);
    g.fillEllipse (913.0f, 596.0f, 8.0f, 8.0f);
    g.setColour (kSectionLineCol);
    g.drawEllipse (913.0f, 596.0f, 8.0f, 8.0f, 0.5f);
}

void drawReadout (juce::Graphics& g, juce::Rectangle<int> knob, const juce::String& readout)
{
    const auto f = font (10.0f, true);
    // The box is sized from the text's width in the same 10-unit bold font it is drawn in.
    const auto box = readoutBox (knob, textWidth (f, readout)).toFloat();

    fillRounded (g, juce::Colour (0xee1a1e28), box, 3.0f);
    g.setColour (alpha (kAccentColour, 0x80));
    g.drawRoundedRectangle (box, 3.0f, 0.8f);
    g.setFont (f);
    text (g, readout, box.toNearestInt(), kAccentColour);
}

void drawDimming (juce::Graphics& g, juce::Rectangle<int> section)
{
    // A translucent black layer with the plates' 6-unit corner radius, painted over the section.
    fillRounded (g, alpha (juce::Colours::black, 0x66), section.toFloat(), 6.0f);
}

} // namespace halvane::panel
