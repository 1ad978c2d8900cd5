/*
 * Holds the panel's drawing arithmetic, with no component state of its own. It covers the tick
 * scales of each knob and the placement of their labels clear of other labels, ticks, knob wells
 * and given areas. It also snaps boxes and hairlines to device pixels, builds the knob readouts,
 * and gives the LED ladders' lit counts and colours, the tube glow step, and the EQ display's
 * curve, grid and legends. layoutKnobScales places labels through tickGeometry and the gap
 * measures, and knobScalesClear checks a finished layout against the same rules plus the plates.
 */
#include "plugin/PanelMath.h"

#include "plugin/KnobLaws.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvane::panel
{

namespace
{

//==============================================================================
// The scales. Positions along the arc; for the frequency knobs the position of a labelled
// frequency is its normalised value under the parameter's skewed range (below).

constexpr TickMark trimT[] { { 0.0f, "-12" }, { 0.5f, "0dB" }, { 1.0f, "+12" } };
// Positions are fractions of the arc from startAngle (0) to endAngle (1). These tables give them
// directly, while the frequency tables below derive theirs from each parameter's range.
constexpr TickMark scaleT[] { { 0.0f, "0" }, { 0.5f, "5" }, { 1.0f, "10" } };
constexpr TickMark gainT[] { { 0.0f, "-12" }, { 0.5f, "0dB" }, { 1.0f, "+12" } };
constexpr TickMark qT[] { { 0.0f, ".3" }, { 0.44f, "1" }, { 1.0f, "4" } };
constexpr TickMark compInT[] { { 0.0f, "0dB" }, { 0.45f, "+12" }, { 1.0f, "+24" } };
constexpr TickMark threshT[] { { 0.0f, "-40" }, { 0.5f, "-20" }, { 1.0f, "0dB" } };
constexpr TickMark compOutT[] { { 0.0f, "off" }, { 0.5f, "0dB" }, { 1.0f, "+12" } };
constexpr TickMark mixT[] { { 0.0f, "0%" }, { 0.5f, "50" }, { 1.0f, "100%" } };
constexpr TickMark ratioT[] { { 0.0f, "1.5:1" }, { 0.227f, "4:1" }, { 0.419f, "10:1" }, { 0.617f, "20:1" }, { 1.0f, "50:1" } };
constexpr TickMark cAttT[] { { 0.0f, ".1ms" }, { 1.0f, "80" } };
constexpr TickMark cRelT[] { { 0.0f, "50ms" }, { 1.0f, "1.2s" } };
constexpr TickMark ceilT[] { { 0.0f, "-20dB" }, { 1.0f, "0dB" } };
constexpr TickMark lRelT[] { { 0.0f, "10ms" }, { 1.0f, "500ms" } };
constexpr TickMark msGainT[] { { 0.0f, "-12" }, { 0.5f, "0dB" }, { 1.0f, "+12" } };
constexpr TickMark optT[] { { 0.0f, "0" }, { 0.5f, "50" }, { 1.0f, "100" } };
constexpr TickMark tempT[] { { 0.0f, "0" }, { 0.313f, "25" }, { 0.5f, "40" }, { 1.0f, "80C" } };

struct FrequencyLabel
{
    float hz;
    const char* label;
};

using FrequencyTable = std::array<TickMark, 6>;

/** The normalised value of a frequency under the parameter's skewed range (the framework's skew:
    normalised = proportion^skew). */
float normalisedFrequency (params::Index parameter, float hz)
{
    const auto& p = params::info (parameter);
    const auto proportion = (static_cast<double> (hz) - p.minimum) / (static_cast<double> (p.maximum) - p.minimum);
    // The proportion is clamped first, so a label outside the parameter's range sits at an arc
    // end. With a proportion of 0.25 and a skew of 0.5, the mark goes at 0.5.
    return static_cast<float> (std::pow (std::clamp (proportion, 0.0, 1.0), static_cast<double> (p.skew)));
}

FrequencyTable frequencyTable (params::Index parameter, const std::array<FrequencyLabel, 6>& labels)
{
    FrequencyTable table {};

    for (size_t i = 0; i < labels.size(); ++i)
        table[i] = { normalisedFrequency (parameter, labels[i].hz), labels[i].label };

    return table;
}

// Built once during static initialisation from the parameters' ranges, so each frequency mark
// follows the range and skew of its knob.
const FrequencyTable lowFT = frequencyTable (params::eqLowFreq,
    {{ { 40.0f, "40" }, { 50.0f, "50" }, { 80.0f, "80" }, { 150.0f, "150" }, { 300.0f, "300" }, { 500.0f, "500Hz" } }});
const FrequencyTable lmFT = frequencyTable (params::eqLmFreq,
    {{ { 200.0f, "200" }, { 260.0f, "260" }, { 400.0f, "400" }, { 800.0f, "800" }, { 1200.0f, "1.2k" }, { 2000.0f, "2kHz" } }});
const FrequencyTable hmFT = frequencyTable (params::eqHmFreq,
    {{ { 800.0f, "800" }, { 1000.0f, "1.0k" }, { 1500.0f, "1.5k" }, { 3000.0f, "3k" }, { 6000.0f, "6k" }, { 12000.0f, "12kHz" } }});
const FrequencyTable hiFT = frequencyTable (params::eqHighFreq,
    {{ { 2000.0f, "2k" }, { 2500.0f, "2.5k" }, { 4000.0f, "4k" }, { 8000.0f, "8k" }, { 14000.0f, "14k" }, { 20000.0f, "20kHz" } }});

// N is deduced from the array, so the count always matches the marks it points at.
template <size_t N>
TickTable table (const TickMark (&marks)[N]) noexcept { return { marks, static_cast<int> (N) }; }

TickTable table (const FrequencyTable& marks) noexcept { return { marks.data(), static_cast<int> (marks.size()) }; }

} // namespace

//==============================================================================
TickTable ticksFor (params::Index parameter) noexcept
{
    // Built on the first call and searched in order. Several knobs share one table, as input and
    // output trim do, and a parameter with no entry gets an empty TickTable.
    static const struct { params::Index knob; TickTable ticks; } scales[] = {
        { params::inputTrim, table (trimT) },        { params::outputTrim, table (trimT) },
        { params::tubeDrive, table (scaleT) },       { params::tubeAge, table (scaleT) },
        { params::tubeSatDrive, table (scaleT) },    { params::tubeSatAge, table (scaleT) },
        { params::eqLowFreq, table (lowFT) },        { params::eqLmFreq, table (lmFT) },
        { params::eqHmFreq, table (hmFT) },          { params::eqHighFreq, table (hiFT) },
        { params::eqLowGain, table (gainT) },        { params::eqLmGain, table (gainT) },
        { params::eqHmGain, table (gainT) },         { params::eqHighGain, table (gainT) },
        { params::eqLmQ, table (qT) },               { params::eqHmQ, table (qT) },
        { params::compInput, table (compInT) },      { params::compThreshold, table (threshT) },
        { params::compOutput, table (compOutT) },    { params::compMix, table (mixT) },
        { params::compRatio, table (ratioT) },       { params::compAttack, table (cAttT) },
        { params::compRelease, table (cRelT) },      { params::limiterCeiling, table (ceilT) },
        { params::limiterRelease, table (lRelT) },   { params::msMidGain, table (msGainT) },
        { params::msSideGain, table (msGainT) },     { params::optLevelerAmount, table (optT) },
        { params::temperature, table (tempT) },
    };

    for (const auto& scale : scales)
        if (scale.knob == parameter)
            return scale.ticks;

    return {};
}

TickGeometry tickGeometry (juce::Rectangle<int> knobBounds, float startAngle, float endAngle, float position,
                           const juce::Font& labelFont, const juce::String& label, float labelTurn)
{
    // The knob is the square of the smaller side, centred horizontally in the bounds but placed at
    // their top, so in a tall box the well sits at cy = y + width / 2.
    const auto side = static_cast<float> (std::min (knobBounds.getWidth(), knobBounds.getHeight()));
    const auto cx = static_cast<float> (knobBounds.getX()) + static_cast<float> (knobBounds.getWidth()) / 2.0f;
    const auto cy = static_cast<float> (knobBounds.getY()) + side / 2.0f;
    const auto r = side / 2.0f;

    // Angles run clockwise from straight up, hence x from sin and y from minus cos on a screen
    // whose y grows downwards. Position 0.5 on an arc from -2.4 to 2.4 gives angle 0 and a tick
    // pointing up.
    const auto angle = startAngle + position * (endAngle - startAngle);
    const auto s = std::sin (angle);
    const auto c = std::cos (angle);

    const juce::Line<float> line (cx + (r + 3.0f) * s, cy - (r + 3.0f) * c,
                                  cx + (r + 8.0f) * s, cy - (r + 8.0f) * c);

    // The glyphs as drawn centred in a box about the origin: their extent and how far their middle
    // lies from the box's. Along the tick's direction a box of half-sizes (w, h) reaches
    // w |sin| + h |cos| from its centre.
    const auto ink = ui::inkBounds (labelFont, label, { -100.0f, -50.0f, 200.0f, 100.0f }, juce::Justification::centred);
    // labelTurn swings only the label about the knob centre; the tick keeps its angle.
    const auto ls = std::sin (angle + labelTurn);
    const auto lc = std::cos (angle + labelTurn);
    // At an unturned angle of 0 (ls 0, lc 1), the reach is r + 8 + kTickLabelGap + half the ink
    // height, so the glyphs' lower edge ends kTickLabelGap above the tick's outer end.
    const auto reach = r + 8.0f + kTickLabelGap + 0.5f * ink.getWidth() * std::abs (ls) + 0.5f * ink.getHeight() * std::abs (lc);
    const auto boxCentre = juce::Point<float> (cx + reach * ls, cy - reach * lc) - ink.getCentre();

    // A box with room round the glyphs, on whole pixels so that the glyphs are placed the same way
    // on every knob.
    const auto width = static_cast<int> (std::ceil (ink.getWidth())) + 6;
    const auto height = static_cast<int> (std::ceil (labelFont.getHeight())) + 2;
    const juce::Rectangle<int> box (juce::roundToInt (boxCentre.x - 0.5f * static_cast<float> (width)),
                                    juce::roundToInt (boxCentre.y - 0.5f * static_cast<float> (height)), width, height);

    return { line, box };
}

float gapBetween (juce::Rectangle<float> a, juce::Rectangle<float> b) noexcept
{
    // Zero when the rectangles overlap or touch, otherwise the straight distance between their
    // nearest edges: a at (0, 0, 10, 10) and b at (13, 14, 5, 5) give dx 3, dy 4 and a gap of 5.
    const auto dx = std::max ({ 0.0f, b.getX() - a.getRight(), a.getX() - b.getRight() });
    const auto dy = std::max ({ 0.0f, b.getY() - a.getBottom(), a.getY() - b.getBottom() });
    return std::sqrt (dx * dx + dy * dy);
}

float gapBetween (juce::Line<float> line, juce::Rectangle<float> r) noexcept
{
    // Fine steps along the segment: ticks are a few pixels long.
    constexpr int steps = 64;
    // 65 points are taken from start to end inclusive. The result is the least distance of any of
    // them to the rectangle, zero if one lies inside it.
    auto nearest = std::numeric_limits<float>::max();
    for (int i = 0; i <= steps; ++i)
    {
        const auto p = line.getPointAlongLineProportionally (static_cast<float> (i) / steps);
        const auto dx = std::max ({ 0.0f, r.getX() - p.x, p.x - r.getRight() });
        const auto dy = std::max ({ 0.0f, r.getY() - p.y, p.y - r.getBottom() });
        nearest = std::min (nearest, std::sqrt (dx * dx + dy * dy));
    }
    return nearest;
}

juce::Rectangle<float> snappedToPixels (juce::Rectangle<float> r, float scale) noexcept
{
    // scale is device pixels per logical unit; a zero, negative or NaN scale leaves the rectangle
    // as it is.
    if (! (scale > 0.0f))
        return r;
    const auto x0 = std::round (r.getX() * scale);
    const auto y0 = std::round (r.getY() * scale);
    // Each snapped side spans at least one device pixel: x 10.3 and width 0.2 at scale 2 give x0
    // 21 and x1 22, so x 10.5 and width 0.5.
    const auto x1 = std::max (x0 + 1.0f, std::round (r.getRight() * scale));
    const auto y1 = std::max (y0 + 1.0f, std::round (r.getBottom() * scale));
    return { x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale };
}

Stroke snappedHairline (juce::Line<float> line, float thickness, float scale) noexcept
{
    if (! (scale > 0.0f))
        return { line, thickness };
    // The thickness is rounded to whole device pixels, at least one: 1 at scale 1.5 becomes 2
    // pixels, drawn 4/3 units thick.
    const auto pixels = std::max (1.0f, std::round (thickness * scale));
    // An odd number of pixels is centred on a pixel's middle, an even number on a pixel edge.
    const auto odd = static_cast<int> (pixels) % 2 == 1;
    // At scale 1, a one-pixel line at x 10.2 moves to 10.5 and covers exactly one pixel, while a
    // two-pixel line there moves to 10 and covers pixels 9 and 10.
    const auto centred = [scale, odd] (float v) { return (odd ? std::floor (v * scale) + 0.5f : std::round (v * scale)) / scale; };
    constexpr float straight = 1.0e-3f;
    // Only lines within 1e-3 of vertical or horizontal are moved; any other line keeps its ends
    // and gets only the snapped thickness.
    if (std::abs (line.getStartX() - line.getEndX()) < straight)
    {
        const auto x = centred (0.5f * (line.getStartX() + line.getEndX()));
        line = { x, line.getStartY(), x, line.getEndY() };
    }
    else if (std::abs (line.getStartY() - line.getEndY()) < straight)
    {
        const auto y = centred (0.5f * (line.getStartY() + line.getEndY()));
        line = { line.getStartX(), y, line.getEndX(), y };
    }
    return { line, pixels / scale };
}

std::vector<std::vector<TickGeometry>> layoutKnobScales (const std::vector<KnobScaleInput>& knobs, const juce::Font& labelFont,
                                                         const std::vector<juce::Rectangle<float>>& keepClear, float labelClearance,
                                                         int maxTurnDegrees)
{
    // Every tick and well, whatever the order the labels are placed in.
    std::vector<juce::Line<float>> lines;
    struct Well { juce::Point<float> centre; float radius; };
    std::vector<Well> wells;
    for (const auto& knob : knobs)
    {
        // Each well is found the same way tickGeometry places the knob, with 2 px added to the
        // radius.
        const auto side = static_cast<float> (std::min (knob.bounds.getWidth(), knob.bounds.getHeight()));
        wells.push_back ({ { static_cast<float> (knob.bounds.getX()) + static_cast<float> (knob.bounds.getWidth()) / 2.0f,
                             static_cast<float> (knob.bounds.getY()) + side / 2.0f }, side / 2.0f + 2.0f });
        for (int i = 0; i < knob.ticks.count; ++i)
            lines.push_back (tickGeometry (knob.bounds, knob.startAngle, knob.endAngle, knob.ticks.marks[i].position,
                                           labelFont, knob.ticks.marks[i].label).line);
    }

    // placed starts as the caller's keepClear areas and grows by each placed label's ink. Each
    // label therefore avoids all labels placed before it, and the result depends on the order of
    // knobs and marks.
    auto placed = keepClear;
    const auto clears = [&] (juce::Rectangle<float> ink)
    {
        for (const auto& other : placed)
            if (gapBetween (ink, other) < labelClearance)
                return false;
        for (const auto& line : lines)
            if (gapBetween (line, ink) < kLabelTickClearance)
                return false;
        // The well test treats the centre as a point: the ink must lie at least radius + 1, that
        // is side / 2 + 3, from it, the same distance knobScalesClear demands.
        for (const auto& well : wells)
            if (gapBetween (ink, juce::Rectangle<float> (well.centre, well.centre)) < well.radius + 1.0f)
                return false;
        return true;
    };

    constexpr float degree = juce::MathConstants<float>::pi / 180.0f;
    std::vector<std::vector<TickGeometry>> layout;

    for (const auto& knob : knobs)
    {
        auto& scale = layout.emplace_back();
        for (int i = 0; i < knob.ticks.count; ++i)
        {
            const auto& mark = knob.ticks.marks[i];
            const auto place = [&] (float turn)
            {
                return tickGeometry (knob.bounds, knob.startAngle, knob.endAngle, mark.position, labelFont, mark.label, turn);
            };
            // The clearance tests use the ink inside the rounded whole-pixel box, where the glyphs
            // will actually be drawn.
            const auto inkOf = [&] (const TickGeometry& tick)
            {
                return ui::inkBounds (labelFont, mark.label, tick.labelBox.toFloat(), juce::Justification::centred);
            };

            auto tick = place (0.0f);
            // If the unturned label does not clear, turns of ±2°, ±4° and so on up to
            // maxTurnDegrees are tried, positive first; with 10 that is five steps. The first turn
            // that clears is kept, and if none does, the label stays unturned.
            for (int step = 1; 2 * step <= maxTurnDegrees && ! clears (inkOf (tick)); ++step)
                for (const auto turn : { 2.0f * degree * static_cast<float> (step), -2.0f * degree * static_cast<float> (step) })
                    if (const auto turned = place (turn); clears (inkOf (turned)))
                    {
                        tick = turned;
                        break;
                    }

            // The label is recorded and kept even when no turn cleared it; knobScalesClear is what
            // reports such a layout.
            placed.push_back (inkOf (tick));
            scale.push_back (tick);
        }
    }

    return layout;
}

bool knobScalesClear (const std::vector<KnobScaleInput>& knobs, const std::vector<std::vector<TickGeometry>>& layout,
                      const juce::Font& labelFont, const std::vector<juce::Rectangle<float>>& keepClear,
                      const std::vector<juce::Rectangle<float>>& plates, float labelClearance)
{
    std::vector<juce::Rectangle<float>> inks;
    std::vector<juce::Line<float>> lines;
    for (size_t k = 0; k < knobs.size() && k < layout.size(); ++k)
        for (size_t i = 0; i < layout[k].size() && i < static_cast<size_t> (knobs[k].ticks.count); ++i)
        {
            inks.push_back (ui::inkBounds (labelFont, knobs[k].ticks.marks[i].label, layout[k][i].labelBox.toFloat(),
                                           juce::Justification::centred));
            lines.push_back (layout[k][i].line);
        }

    for (size_t i = 0; i < inks.size(); ++i)
    {
        const auto& ink = inks[i];
        // Each ink must lie inside some plate inset by 2 px. layoutKnobScales does not test this,
        // so it is checked only here.
        if (std::none_of (plates.begin(), plates.end(), [&] (juce::Rectangle<float> plate) { return plate.reduced (2.0f).contains (ink); }))
            return false;
        for (size_t j = 0; j < inks.size(); ++j)
            if (j != i && gapBetween (ink, inks[j]) < labelClearance)
                return false;
        for (const auto& other : keepClear)
            if (gapBetween (ink, other) < labelClearance)
                return false;
        for (const auto& line : lines)
            if (gapBetween (line, ink) < kLabelTickClearance)
                return false;
        // Knob circles are recomputed from the bounds; a label closer than side / 2 + 3 to a
        // knob's centre fails.
        for (const auto& knob : knobs)
        {
            const auto side = static_cast<float> (std::min (knob.bounds.getWidth(), knob.bounds.getHeight()));
            const juce::Point<float> centre (static_cast<float> (knob.bounds.getX()) + static_cast<float> (knob.bounds.getWidth()) / 2.0f,
                                             static_cast<float> (knob.bounds.getY()) + side / 2.0f);
            if (gapBetween (ink, { centre, centre }) < side / 2.0f + 3.0f)
                return false;
        }
    }
    return true;
}

//==============================================================================
bool textFitsBox (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification)
{
    // The advance width must fit first. Then the glyphs' ink, laid out in the box with the given
    // justification, must lie wholly inside it.
    if (ui::textWidth (font, text) > box.getWidth())
        return false;
    return box.contains (ui::inkBounds (font, text, box, justification));
}

//==============================================================================
std::optional<juce::String> unitKnobReadout (params::Index parameter, float value)
{
    // Only parameters with a knob law get text here; for the rest the caller receives nullopt.
    if (! knoblaw::lawFor (parameter).has_value())
        return std::nullopt;
    return juce::String::fromUTF8 (knoblaw::shownText (parameter, value).c_str());
}

juce::String knobReadout (const juce::RangedAudioParameter* parameter, const juce::String& unboundText)
{
    if (parameter == nullptr)
        return unboundText;

    // Float parameters whose ID indexOf finds show their plain value through the knob law. Other
    // parameter types, and IDs giving a negative index, fall back to the framework's own text.
    if (const auto* floating = dynamic_cast<const juce::AudioParameterFloat*> (parameter))
    {
        const auto index = params::indexOf (parameter->getParameterID().toRawUTF8());
        if (index >= 0)
            return juce::String::fromUTF8 (knoblaw::shownText (static_cast<params::Index> (index), floating->get()).c_str());
    }

    return parameter->getCurrentValueAsText();
}

juce::Rectangle<int> readoutBox (juce::Rectangle<int> knobBounds, float textWidth) noexcept
{
    // The box is the text width plus 14, at least 44 px, centred over the knob and 22 px above its
    // top. Text 50.7 px wide gives width 64, starting 32 px left of the knob's middle.
    const auto width = std::max (static_cast<int> (textWidth), 30) + 14;
    return { knobBounds.getX() + knobBounds.getWidth() / 2 - width / 2, knobBounds.getY() - 22, width, 16 };
}

//==============================================================================
int grLitCount (float gainReductionDb) noexcept
{
    if (! (gainReductionDb <= 0.0f)) // no reduction, or not a number
        return 0;

    // Reduction is clamped at 30 dB, scaled over kLedSegments and truncated. So 7.5 dB lights a
    // quarter of the segments rounded down, and 30 dB or more lights them all.
    return static_cast<int> (std::min (-gainReductionDb, 30.0f) / 30.0f * static_cast<float> (kLedSegments));
}

LedColour grLedColour (int segment, int litCount) noexcept
{
    if (segment >= litCount)
        return LedColour::off;

    // Segments count from 0; lit ones are green below 12, yellow from 12 to 15 and red from 16.
    return segment >= 16 ? LedColour::red : segment >= 12 ? LedColour::yellow : LedColour::green;
}

int peakLitCount (float peakDb) noexcept
{
    if (! (peakDb >= -60.0f)) // below the ladder, or not a number
        return 0;

    // The ladder maps -60..0 dBFS onto the segments, truncated, and anything above 0 lights them
    // all; -15 dB gives three quarters of kLedSegments rounded down.
    return static_cast<int> ((std::min (peakDb, 0.0f) + 60.0f) / 60.0f * static_cast<float> (kLedSegments));
}

LedColour peakLedColour (int segment, int litCount) noexcept
{
    if (segment >= litCount)
        return LedColour::off;

    // The thresholds differ from the reduction ladder: green below 15, yellow from 15 to 17, red
    // from 18.
    return segment >= 18 ? LedColour::red : segment >= 15 ? LedColour::yellow : LedColour::green;
}

//==============================================================================
int tubeGlowStep (float tubeCompression) noexcept
{
    if (! (tubeCompression > 0.001f))   // idle, or not a number
        return 0;

    // Active values map to 1..256: 0.5 gives 1 + 127 = 128, and 1 or more gives 256, so 0 always
    // means idle.
    return 1 + static_cast<int> (std::min (tubeCompression, 1.0f) * 255.0f);
}

//==============================================================================
EqCurveSettings eqCurveSettings (const juce::AudioProcessorValueTreeState& state)
{
    const auto plain = [&state] (params::Index index) {
        // Raw parameter values are in plain units and read relaxed; a missing ID falls back to the
        // parameter's default.
        const auto* value = state.getRawParameterValue (params::id (index));
        return value != nullptr ? static_cast<double> (value->load (std::memory_order_relaxed))
                                : static_cast<double> (params::info (index).defaultValue);
    };

    EqCurveSettings s;
    s.lowFreq = plain (params::eqLowFreq);
    s.lowGainDb = plain (params::eqLowGain);
    s.lmFreq = plain (params::eqLmFreq);
    s.lmGainDb = plain (params::eqLmGain);
    s.lmQ = plain (params::eqLmQ);
    s.hmFreq = plain (params::eqHmFreq);
    s.hmGainDb = plain (params::eqHmGain);
    s.hmQ = plain (params::eqHmQ);
    s.highFreq = plain (params::eqHighFreq);
    s.highGainDb = plain (params::eqHighGain);
    return s;
}

namespace
{

/** 1/Q^2 of the shelves' second-order shapes (Q^2 = 0.4998490214, Q of about 0.707). */
constexpr double kShelfInverseQSquared = 1.0 / 0.4998490214;

double gainOf (double db) noexcept { return std::pow (10.0, db / 20.0); }

/** |1 - x^2 + j x/Q| of a second-order section at x = f / corner, kept off zero. */
double denominator (double x, double inverseQSquared) noexcept
{
    const auto a = 1.0 - x * x;
    // The floor of 1e-12 under the root keeps the result at least 1e-6, so the shapes below never
    // divide by zero.
    return std::sqrt (std::max (a * a + x * x * inverseQSquared, 1.0e-12));
}

double lowShelfShape (double f, double corner) noexcept
{
    // The shape is 1 at DC and falls as 1 / x^2 well above the corner; at the corner it equals Q,
    // about 0.707.
    const auto x = f / corner;
    return 1.0 / denominator (x, kShelfInverseQSquared);
}

double highShelfShape (double f, double corner) noexcept
{
    const auto x = f / corner;
    // The mirror of the low shelf: 0 at DC, tending to 1 well above the corner, and about 0.707 at
    // it.
    return x * x / denominator (x, kShelfInverseQSquared);
}

double bellShape (double f, double centre, double q) noexcept
{
    const auto x = f / centre;
    // The shape is exactly 1 at the centre, since (1/q) / sqrt(1/q^2) = 1, and falls towards 0 on
    // both sides, faster for a larger q.
    return (x / q) / denominator (x, 1.0 / (q * q));
}

} // namespace

double eqResponseDb (const EqCurveSettings& s, double frequency) noexcept
{
    // Each band adds its linear gain minus one, weighted by its shape, to a flat 1, so a band at 0
    // dB adds nothing. A +6 dB low shelf (about 1.995) far below its corner, with the other bands
    // flat, gives about 1.995, that is +6 dB.
    const auto magnitude = 1.0
                           + (gainOf (s.lowGainDb) - 1.0) * lowShelfShape (frequency, s.lowFreq)
                           + (gainOf (s.lmGainDb) - 1.0) * bellShape (frequency, s.lmFreq, s.lmQ)
                           + (gainOf (s.hmGainDb) - 1.0) * bellShape (frequency, s.hmFreq, s.hmQ)
                           + (gainOf (s.highGainDb) - 1.0) * highShelfShape (frequency, s.highFreq);

    // The magnitude is floored at 0.001 before the log, so the curve never goes below -60 dB.
    return 20.0 * std::log10 (std::max (magnitude, 0.001));
}

std::array<juce::Point<float>, kEqCurvePoints> eqCurvePoints (const EqCurveSettings& settings)
{
    // x spans the display from 583 to 1359 px, and 33.3 / 8 is about 4.16 px per dB.
    constexpr double left = 583.0, width = 776.0, pixelsPerDb = 33.3 / 8.0;
    constexpr double last = kEqCurvePoints - 1;

    std::array<juce::Point<float>, kEqCurvePoints> points;

    for (int i = 0; i < kEqCurvePoints; ++i)
    {
        const auto t = i / last;
        // The sweep is logarithmic, from 20 Hz at t 0 to 20 kHz at t 1; t 0.5 gives about 632 Hz
        // at x 971. The dB value is clamped to ±18 before it becomes a height.
        const auto db = std::clamp (eqResponseDb (settings, 20.0 * std::pow (1000.0, t)), -18.0, 18.0);
        points[static_cast<size_t> (i)] = { static_cast<float> (left + width * t),
                                            static_cast<float> (kEqZeroDbY - pixelsPerDb * db) };
    }

    return points;
}

juce::Rectangle<int> eqDisplayClip() noexcept { return { 583, 240, 776, 74 }; }

std::array<juce::Rectangle<int>, 13> eqGridLines() noexcept
{
    // The eight vertical lines fall where the curve's mapping puts 50, 100, 200, 500, 1k, 2k, 5k
    // and 10k Hz. For example, 100 Hz is t = log10(5) / 3 ≈ 0.233, giving x ≈ 583 + 181 ≈ 764, and
    // the line is drawn at 763.
    const auto vertical = [] (int x) { return juce::Rectangle<int> (x, 240, 1, 74); };
    const auto horizontal = [] (int y) { return juce::Rectangle<int> (583, y, 776, 1); };
    return { vertical (685), vertical (763), vertical (841), vertical (944), vertical (1022), vertical (1100),
             vertical (1203), vertical (1281), horizontal (static_cast<int> (kEqZeroDbY)), horizontal (301),
             horizontal (289), horizontal (264), horizontal (252) };
}

std::array<EqDisplayText, 6> eqDisplayTexts() noexcept
{
    // The dB legends sit between their line and the next one up (the +6 one under the display's
    // top edge); the frequency legends start 2 px right of their line, under the -6 dB line.
    const auto left = juce::Justification (juce::Justification::centredLeft);
    return { { { "+6", 7.0f, { 585, 241, 22, 10 }, left },
               { "0dB", 7.0f, { 585, 265, 22, 10 }, left },
               { "-6", 7.0f, { 585, 290, 22, 10 }, left },
               { "100", 7.5f, { 766, 304, 24, 10 }, left },
               { "1k", 7.5f, { 1025, 304, 24, 10 }, left },
               { "10k", 7.5f, { 1284, 304, 24, 10 }, left } } };
}

} // namespace halvane::panel
