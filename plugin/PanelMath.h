#pragma once

// The numbers behind the painted panel: the knobs' scale ticks, the value readout shown while a
// knob is dragged, the gain-reduction and peak LED ladders, and the equaliser display's response
// curve. Pure functions of their arguments, so that they can be checked without painting; the
// editor's paint routines turn them into pixels. Everything is in the editor's 1440 x 800 design
// coordinates. Called on the message thread.

#include "plugin/ParameterTable.h"
#include "ui/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace halvane::panel
{

//==============================================================================
// Knob scales

/** One labelled tick of a knob's scale: where it sits along the knob's rotary arc (0 at the
    start angle, 1 at the end angle) and the text printed beside it. */
struct TickMark
{
    float position;
    const char* label;
};

/** A knob's scale: its ticks in order. Points into static storage. */
struct TickTable
{
    const TickMark* marks = nullptr;
    int count = 0;
};

/** The scale printed round the knob of a parameter; empty for a parameter without a knob. */
TickTable ticksFor (params::Index parameter) noexcept;

/** Where one tick is drawn: the short radial line and the box its label is centred in. */
struct TickGeometry
{
    juce::Line<float> line;
    juce::Rectangle<int> labelBox;
};

/** Clear space between the outer end of a tick and the glyphs of its label, along the tick's
    direction: enough that a tick beside a number at three o'clock does not read as a minus sign. */
inline constexpr float kTickLabelGap = 4.0f;

/** A tick's geometry round a knob with the given bounds and rotary arc (radians, clockwise from
    twelve o'clock). The knob is the square of side min(width, height) at the top of its bounds;
    the tick runs from 3 to 8 px outside it, and the label, in the given font, lies beyond it on
    the same radius with kTickLabelGap between the tick's end and the nearest side of its glyphs
    (so a wide label at the side of the knob sits further out than a short one at the top). */
TickGeometry tickGeometry (juce::Rectangle<int> knobBounds, float startAngle, float endAngle, float position,
                           const juce::Font& labelFont, const juce::String& label, float labelTurn = 0.0f);

/** A knob as its scale is laid out: its bounds, rotary arc and scale. */
struct KnobScaleInput
{
    juce::Rectangle<int> bounds;
    float startAngle;
    float endAngle;
    TickTable ticks;
};

/** How close things may come to a scale label's glyphs: another label's glyphs, a tick line
    (measured from its centre line) and a knob's well. */
inline constexpr float kLabelClearance = 2.0f;
inline constexpr float kLabelTickClearance = 3.0f;

/** The scales of knobs that share a panel, laid out together: each label on its tick's radius
    (tickGeometry), or, where that would bring it within the clearances of a label laid out before
    it, of any tick, of any knob's well or of a keepClear area (the captions' glyphs), turned about
    its knob's centre by the smallest angle, up to maxTurnDegrees either way, that clears them all.
    The result holds one TickGeometry per mark, knob by knob. */
std::vector<std::vector<TickGeometry>> layoutKnobScales (const std::vector<KnobScaleInput>& knobs, const juce::Font& labelFont,
                                                         const std::vector<juce::Rectangle<float>>& keepClear,
                                                         float labelClearance = kLabelClearance, int maxTurnDegrees = 30);

/** Whether a layout of layoutKnobScales keeps every label's glyphs within the clearances of every
    other label (labelClearance), tick, well and keepClear area, and inside one of the plates (the
    panel's sections). */
bool knobScalesClear (const std::vector<KnobScaleInput>& knobs, const std::vector<std::vector<TickGeometry>>& layout,
                      const juce::Font& labelFont, const std::vector<juce::Rectangle<float>>& keepClear,
                      const std::vector<juce::Rectangle<float>>& plates, float labelClearance = kLabelClearance);

/** How far a raised scale label may be turned from its tick: further, it would read as another
    knob's. */
inline constexpr int kRaisedLabelMaxTurnDegrees = 12;

/** The clearance between raised texts' glyphs at a zoom: two pixels on screen, never less than
    kLabelClearance in design units. */
inline float raisedTextClearance (float contentScale) noexcept
{
    return contentScale > 0.0f ? std::max (kLabelClearance, 2.0f / contentScale) : kLabelClearance;
}

//==============================================================================
// Text sizes at every zoom

using ui::kMinimumScreenTextHeight;
using ui::legibleTextHeight;

/** Whether a single line of text in a font, drawn into box with a justification, keeps its glyphs
    inside the box without being squeezed. */
bool textFitsBox (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                  juce::Justification justification);

/** The gap between two rectangles: 0 or less when they touch or overlap. */
float gapBetween (juce::Rectangle<float> a, juce::Rectangle<float> b) noexcept;

/** The distance from a line segment to a rectangle (0 when it runs into it). */
float gapBetween (juce::Line<float> line, juce::Rectangle<float> r) noexcept;

//==============================================================================
// Hairlines on the pixel grid

/** A rectangle in design coordinates moved onto whole device pixels at a scale from design
    coordinates to pixels (the content's origin lies on a pixel corner): each edge goes to the
    nearest pixel edge, keeping at least one pixel across. A 1-unit line at 50 % is one full pixel,
    not two half-bright ones. */
juce::Rectangle<float> snappedToPixels (juce::Rectangle<float> r, float scale) noexcept;

/** A line to stroke: where it runs and how thick. */
struct Stroke
{
    juce::Line<float> line;
    float thickness;
};

/** A thin line on whole pixels at a scale: its thickness made a whole number of pixels (at least
    one) and, when it runs straight along an axis, its centre moved across so that it covers whole
    columns or rows of pixels. A slanted line keeps its place. */
Stroke snappedHairline (juce::Line<float> line, float thickness, float scale) noexcept;

//==============================================================================
// Value readout

/** The readout of a 0..1 knob, by the physical law of its parameter (dB, ms, ratio, percent);
    nothing for a parameter without such a law. value is the parameter's plain value, 0 to 1.
    The text is knoblaw::shownText's, as hosts show it too. */
std::optional<juce::String> unitKnobReadout (params::Index parameter, float value);

/** The text shown above a knob while it is dragged: a float parameter's value with its unit
    (knoblaw::shownText), any other parameter's own text for its current value, and unboundText
    (the knob's own text) when the parameter is missing. */
juce::String knobReadout (const juce::RangedAudioParameter* parameter, const juce::String& unboundText);

/** The readout box above a knob, for a text of the given width in the readout's font. */
juce::Rectangle<int> readoutBox (juce::Rectangle<int> knobBounds, float textWidth) noexcept;

//==============================================================================
// LED ladders

inline constexpr int kLedSegments = 20;

enum class LedColour
{
    off,
    green,
    yellow,
    red
};

/** Segments lit on a gain-reduction ladder for a gain reduction in dB (0 = none, negative = more):
    one segment per 1.5 dB, all twenty from -30 dB. */
int grLitCount (float gainReductionDb) noexcept;

/** Colour of segment i (0 = leftmost) of a gain-reduction ladder with litCount segments lit:
    green, yellow from segment 12, red from segment 16. */
LedColour grLedColour (int segment, int litCount) noexcept;

/** Left edge of gain-reduction segment i; each is 10 x 6 at the ladder's y. */
inline constexpr int grLedX (int segment) noexcept { return 472 + 11 * segment; }

/** Segments lit on a peak ladder for a peak level in dBFS: one per 3 dB above -60 dBFS. */
int peakLitCount (float peakDb) noexcept;

/** Colour of segment i (0 = bottom) of a peak ladder with litCount segments lit: green, yellow
    from segment 15, red from segment 18. */
LedColour peakLedColour (int segment, int litCount) noexcept;

/** Top edge of peak segment i (0 = bottom); each is 14 x 5 at the ladder's x. */
inline constexpr int peakLedY (int segment) noexcept { return 159 - 6 * (segment + 1); }

//==============================================================================
// Tube glow

/** The tube glow lamp's brightness in the steps it is drawn in: 0 while idle (a tube compression
    of 0.001 or less, or not a number: the faint idle dot), else 1 to 256 in even steps up to a
    compression of 1 (the glow's colours change by about one 8-bit level per step). */
int tubeGlowStep (float tubeCompression) noexcept;

//==============================================================================
// Equaliser display

/** The ten equaliser band settings in their own units (Hz, dB, Q); the parameters' defaults
    unless set. */
struct EqCurveSettings
{
    static constexpr double defaultOf (params::Index index) noexcept { return params::info (index).defaultValue; }

    double lowFreq = defaultOf (params::eqLowFreq);
    double lowGainDb = defaultOf (params::eqLowGain);
    double lmFreq = defaultOf (params::eqLmFreq);
    double lmGainDb = defaultOf (params::eqLmGain);
    double lmQ = defaultOf (params::eqLmQ);
    double hmFreq = defaultOf (params::eqHmFreq);
    double hmGainDb = defaultOf (params::eqHmGain);
    double hmQ = defaultOf (params::eqHmQ);
    double highFreq = defaultOf (params::eqHighFreq);
    double highGainDb = defaultOf (params::eqHighGain);
};

/** The band settings from the current parameter values (the display follows the knobs, not the
    audio state; eqEnabled and temperature play no part). */
EqCurveSettings eqCurveSettings (const juce::AudioProcessorValueTreeState& state);

/** The display's level in dB at a frequency: the four bands' closed-form magnitudes summed as
    1 + sum (gain - 1) * shape, floored at -60 dB. */
double eqResponseDb (const EqCurveSettings& settings, double frequency) noexcept;

inline constexpr int kEqCurvePoints = 200;

/** The response curve across the display, 20 Hz to 20 kHz on a logarithmic axis: x from 583 to
    1359, y = 277 at 0 dB and 4.1625 px per dB, levels clamped to +-18 dB. */
std::array<juce::Point<float>, kEqCurvePoints> eqCurvePoints (const EqCurveSettings& settings);

/** The display's y of 0 dB, and the area the curve is clipped to (the display's inside). */
inline constexpr float kEqZeroDbY = 277.0f;
juce::Rectangle<int> eqDisplayClip() noexcept;

/** The display's grid: eight 1-pixel lines at 50, 100, 200, 500 Hz, 1, 2, 5 and 10 kHz, the 0 dB
    line, then the fainter lines at -6, -3, +3 and +6 dB. */
std::array<juce::Rectangle<int>, 13> eqGridLines() noexcept;

/** A legend printed in the equaliser display, drawn in its box with its justification. */
struct EqDisplayText
{
    const char* text;
    float fontHeight;
    juce::Rectangle<int> box;
    juce::Justification justification;
};

/** The display's legends: "+6", "0dB" and "-6" at its left edge, each in the band just above its
    grid line so that neither a grid line nor the flat curve runs through it; "100", "1k" and
    "10k" along its bottom, each starting just right of its grid line. */
std::array<EqDisplayText, 6> eqDisplayTexts() noexcept;

} // namespace halvane::panel
