#pragma once

// Drawing the editor's painted panel: the section plates with their grain, bevels, rivets and
// titles, the title band and captions, the tube glow lamp, the equaliser display, the LED ladders,
// the knob wells and scales, the footer, the limiter lamp and the knob readout. Each function
// draws one element in the 1440 x 800 design coordinates from values it is given (the numbers
// come from PanelMath); the editor decides what to draw with which values. Message thread only.

#include "plugin/PanelMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvane::panel
{

/** The grain laid over every section plate: 256 x 256 opaque grey pixels, each 108 plus a random
    0 to 40. */
juce::Image makeNoiseImage (juce::Random& random);

/** A printed text as the panel places it at a zoom (contentScale: screen pixels per design unit):
    its font, raised where it fits towards kMinimumScreenTextHeight on screen (legibleTextHeight),
    and the box it is drawn into with its justification. */
struct PanelText
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<int> box;
    juce::Justification justification = juce::Justification::centred;
};

/** A plate's title, centred at its top between the rivets. */
PanelText sectionTitle (juce::Rectangle<int> plate, const juce::String& title, float contentScale);

/** The top band's printed texts, indexed by TitleBandText. */
enum class TitleBandText { input, output, product, subtitle, preset, peak, peakIn, peakOut, temperature, count };
std::vector<PanelText> titleBandTexts (float contentScale);

/** The equaliser's four band captions, left to right. */
std::vector<PanelText> eqBandCaptions (float contentScale);

/** The footer's model line and version text. */
std::vector<PanelText> footerTexts (const juce::String& version, float contentScale);

/** One section plate: drop shadow, shaded body, grain (noise at 5 %; not drawn when invalid),
    bevels, outline, four rivets, the title in the accent colour and its underline. */
void drawSectionPanel (juce::Graphics& g, const juce::Image& noise, juce::Rectangle<int> bounds,
                       const juce::String& title, juce::Colour accent, float contentScale = 1.0f);

/** The top band's printed texts: meter captions, product title and subtitle, the preset caption,
    the peak troughs with their captions and the temperature divider. */
void drawTitleBandTexts (juce::Graphics& g, float contentScale = 1.0f);

/** The tube glow lamp for a tube compression of 0 to 1: a faint idle dot, or a halo, core and
    (above 0.3) a white hot spot growing with the compression. */
void drawTubeGlow (juce::Graphics& g, float tubeCompression);

/** The equaliser display: frame, grid, dB and frequency labels and the response curve. */
void drawEqDisplay (juce::Graphics& g, const EqCurveSettings& settings);

/** The band captions and separators under the equaliser display. */
void drawEqBandCaptions (juce::Graphics& g, float contentScale = 1.0f);

/** The gain-reduction ladders (compressor left and right) with their captions. */
void drawGrLadder (juce::Graphics& g, float leftDb, float rightDb);

/** One gain-reduction ladder: twenty segments left to right at y. */
void drawGrLedBar (juce::Graphics& g, int y, float gainReductionDb);

/** One peak ladder: twenty segments bottom to top at x. */
void drawPeakLedBar (juce::Graphics& g, int x, float peakDb);

/** The recessed ring round a knob. */
void drawKnobWell (juce::Graphics& g, juce::Rectangle<int> knobBounds);

/** The font of the knobs' scale labels: kKnobScaleHeight at the design size, raised at smaller
    zooms where the scales still fit (HalvaneEditor::knobScaleFontOf). */
inline constexpr float kKnobScaleHeight = 9.0f;
juce::Font knobScaleFont (float height = kKnobScaleHeight);

/** A knob's scale as laid out (layoutKnobScales): a short tick and a shadowed label per mark, in
    knobScaleFont, at the knob's opacity (a dimmed knob has a dimmed scale). */
void drawKnobTicks (juce::Graphics& g, const std::vector<TickGeometry>& scale, TickTable ticks, const juce::Font& labelFont,
                    float opacity = 1.0f);

/** The hairline, the model line and the version text ("v" + version) at the bottom. */
void drawFooter (juce::Graphics& g, const juce::String& version, float contentScale = 1.0f);

/** The limiter's activity lamp, lit red with a glow while the limiter acts. */
void drawLimiterLamp (juce::Graphics& g, bool active);

/** The value readout above a knob that is being dragged. */
void drawReadout (juce::Graphics& g, juce::Rectangle<int> knobBounds, const juce::String& text);

/** Darkening of a switched-off section's plate. */
void drawDimming (juce::Graphics& g, juce::Rectangle<int> sectionBounds);

} // namespace halvane::panel
