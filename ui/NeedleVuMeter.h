#pragma once

// An analogue-style VU meter: a dark face with a scale from -20 to +3 VU and a red zone from
// 0 VU, a gold needle with its shadow and pivot cap, and a faint glass reflection, all drawn with
// vector graphics. The editor owns four ("IN L", "IN R", "OUT L", "OUT R") and its 33 ms timer
// feeds each with the processor's RMS level through advance(). Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace halvane::vu
{

/** The scale's end stops, in VU. */
inline constexpr float kMinVu = -20.0f;
inline constexpr float kMaxVu = 3.0f;

/** Half the needle's sweep: -20 VU lies this far left of vertical, +3 VU this far right. */
inline constexpr float kHalfSweepRadians = 0.8727f;

/** The needle's step towards its target per editor tick: 1 - exp(-(1/30) / 0.1), a 100 ms time
    constant at 30 ticks per second. */
inline constexpr float kNeedleStep = 0.28346872f;

/** Where the needle heads for an RMS level in dBFS: the level relative to the reference,
    clamped to the scale. A level that is not a number reads as silence. */
float targetVu (float levelDbfs, float referenceDb) noexcept;

/** Closer than this to its target, the needle lands on it: a hundredth of a VU moves the needle's
    tip by about a twentieth of a pixel, and the needle comes to rest within a second instead of
    creeping on in steps nobody can see (each of which would repaint the meter). */
inline constexpr float kSettledVu = 0.01f;

/** The needle after one tick: a one-pole step from where it is towards the target, or the target
    itself once within kSettledVu of it. */
float nextNeedleVu (float needleVu, float targetVu) noexcept;

/** The needle's angle for a VU value: radians clockwise from vertical, linear in dB from
    -kHalfSweepRadians at -20 VU to +kHalfSweepRadians at +3 VU, clamped to the scale. */
float needleAngle (float vu) noexcept;

/** Where the meter's parts sit in a component of a given size. */
struct MeterGeometry
{
    float faceHeight;   // the face; the label strip of 16 px lies below it
    float radius;       // the scale arc's radius
    float pivotX;
    float pivotY;
};

MeterGeometry meterGeometry (int width, int height) noexcept;

/** The font of the scale's numbers: at 9 px the "+" of "+1" and "+3" keeps its arms on screen
    (at 7.5 px it blurred into a dot). */
juce::Font scaleLabelFont();

/** One tick of the printed scale: its line, thickness and whether it lies in the red zone. */
struct ScaleTick
{
    juce::Line<float> line;
    float thickness;
    bool red;
};

/** The scale's ticks, from -20 to +3 VU. */
std::vector<ScaleTick> scaleTicks (const MeterGeometry& m);

/** A number of the printed scale and the whole-pixel box it is drawn centred in. */
struct ScaleLabel
{
    juce::String text;
    juce::Rectangle<int> box;
    bool red;
};

/** Clear space kept round the glyphs of a scale number: from another number's glyphs and from
    the arc (its outer edge, the red zone's, lies 3 px outside the radius), and from a tick's
    centre line. Two pixels at the design size keep one at half size. */
inline constexpr float kScaleLabelClearance = 2.0f;
inline constexpr float kScaleLabelTickClearance = 3.0f;

/** Where the scale's numbers are printed in a meter of the given size. Each lies outside the arc
    on its tick's radius, kScaleLabelClearance beyond the red zone's outer edge; where that would
    bring it within the clearances of a number placed before it or of a tick (0 and +1 lie 4 degrees
    apart), it is turned along the arc and, if need be, moved outwards by the least distance that
    clears them, staying inside the face. */
std::vector<ScaleLabel> scaleLabels (int width, int height);

} // namespace halvane::vu

class NeedleVuMeter : public juce::Component
{
public:
    NeedleVuMeter();

    /** One editor tick: takes the RMS level in dBFS (-100 when silent), sets targetDb from it and
        moves needleDb one step; repaints when the needle moved. */
    void advance (float rmsLevelDbfs);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The fonts of the "VU" legend and of the name under the face at the zoom the meter is shown
        at: bold 11 and 10 px at the design size, raised towards seven pixels on screen as far as
        they fit their boxes. */
    juce::Font legendFont() const;
    juce::Font nameFont() const;

    // Written by the editor: label and referenceDb at setup, targetDb and needleDb by advance().
    float targetDb = halvane::vu::kMinVu;   // where the needle is heading, in VU
    float needleDb = halvane::vu::kMinVu;   // where the needle is drawn, in VU
    float referenceDb = -18.0f;             // the RMS level in dBFS that reads 0 VU
    juce::String label;                     // the name drawn under the face

    juce::Colour faceColour { 0xff1a1e26 };
    juce::Colour scaleColour { 0xffc8c4bc };       // the scale arc
    juce::Colour tickColour { 0xffb0aca4 };        // ticks below 0 VU
    juce::Colour tickLabelColour { 0xff686460 };   // tick labels below 0 VU
    juce::Colour redZoneColour { 0xffdd5544 };     // the red zone, its ticks and labels from 0 VU
    juce::Colour needleColour { 0xffd4a84b };      // the needle and the pivot ring
    juce::Colour pivotColour { 0xff8a6e32 };       // the pivot cap
    juce::Colour vuTextColour { 0xff8a6e32 };      // the "VU" legend
    juce::Colour labelColour { 0xffc8c4bc };       // the name under the face
    juce::Colour borderColour { 0xff2a3040 };      // the face's outline

private:
    std::vector<halvane::vu::ScaleLabel> scaleNumbers;   // laid out once per size (resized)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleVuMeter)
};
