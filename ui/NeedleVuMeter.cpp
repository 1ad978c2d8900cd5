#include "ui/NeedleVuMeter.h"

#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>

namespace halvane::vu
{

namespace
{

float clampToScale (float vu) noexcept
{
    return std::isnan (vu) ? kMinVu : std::clamp (vu, kMinVu, kMaxVu);
}

} // namespace

float targetVu (float levelDbfs, float referenceDb) noexcept
{
    return clampToScale (levelDbfs - referenceDb);
}

float nextNeedleVu (float needleVu, float target) noexcept
{
    const auto next = needleVu + (target - needleVu) * kNeedleStep;
    return std::abs (target - next) < kSettledVu ? target : next;
}

float needleAngle (float vu) noexcept
{
    return (2.0f * (clampToScale (vu) - kMinVu) / (kMaxVu - kMinVu) - 1.0f) * kHalfSweepRadians;
}

MeterGeometry meterGeometry (int width, int height) noexcept
{
    const auto face = static_cast<float> (height - 16);
    return { face, 0.62f * face, static_cast<float> (width) / 2.0f, 0.88f * face };
}


namespace
{

/** The printed scale: value in VU, and the label of a major tick (nullptr for a minor one). */
struct ScaleMark
{
    float vu;
    bool major;
    const char* label;
};

constexpr ScaleMark kScale[] {
    { -20.0f, true, "-20" }, { -15.0f, false, nullptr }, { -10.0f, true, "-10" }, { -7.0f, true, "-7" },
    { -5.0f, true, "-5" },   { -3.0f, true, "-3" },      { -2.0f, false, nullptr }, { -1.0f, false, nullptr },
    { 0.0f, true, "0" },     { 1.0f, true, "+1" },       { 2.0f, false, nullptr },  { 3.0f, true, "+3" },
};

/** The point at radius rho and angle theta (clockwise from vertical) about the pivot. */
juce::Point<float> polar (const MeterGeometry& m, float rho, float theta)
{
    return { m.pivotX + rho * std::sin (theta), m.pivotY - rho * std::cos (theta) };
}

/** An arc along the scale from one VU value to another, as straight segments. */
juce::Path scaleArc (const MeterGeometry& m, float rho, float fromVu, float toVu, int segments)
{
    juce::Path arc;
    arc.startNewSubPath (polar (m, rho, needleAngle (fromVu)));

    for (int i = 1; i <= segments; ++i)
    {
        const auto vu = fromVu + (toVu - fromVu) * static_cast<float> (i) / static_cast<float> (segments);
        arc.lineTo (polar (m, rho, needleAngle (vu)));
    }

    return arc;
}


/** The gap between two rectangles: 0 when they touch or overlap. */
float gapBetween (juce::Rectangle<float> a, juce::Rectangle<float> b) noexcept
{
    const auto dx = std::max ({ 0.0f, b.getX() - a.getRight(), a.getX() - b.getRight() });
    const auto dy = std::max ({ 0.0f, b.getY() - a.getBottom(), a.getY() - b.getBottom() });
    return std::sqrt (dx * dx + dy * dy);
}

} // namespace

juce::Font scaleLabelFont()
{
    return ui::sansFont (9.0f);
}

std::vector<ScaleTick> scaleTicks (const MeterGeometry& m)
{
    std::vector<ScaleTick> ticks;
    for (const auto& mark : kScale)
    {
        const auto theta = needleAngle (mark.vu);
        ticks.push_back ({ { polar (m, m.radius - 6.0f, theta), polar (m, m.radius, theta) }, mark.major ? 1.5f : 1.0f,
                           mark.vu >= 0.0f });
    }
    return ticks;
}

std::vector<ScaleLabel> scaleLabels (int width, int height)
{
    const auto m = meterGeometry (width, height);
    const auto font = scaleLabelFont();
    const juce::Rectangle<float> face (2.0f, 2.0f, static_cast<float> (width) - 4.0f, m.faceHeight - 4.0f);

    // The moves tried, cheapest first: turns along the arc by whole degrees and steps outwards,
    // priced by how far they take the number from its place.
    struct Move
    {
        float turn;
        float out;
        float cost;
    };
    constexpr float degree = juce::MathConstants<float>::pi / 180.0f;
    const auto labelRadius = m.radius + 12.0f;
    std::vector<Move> moves;
    for (int turn = -12; turn <= 12; ++turn)
        for (int out = 0; out <= 12; ++out)
            moves.push_back ({ static_cast<float> (turn) * degree, static_cast<float> (out),
                               std::hypot (static_cast<float> (turn) * degree * labelRadius, static_cast<float> (out)) });
    std::stable_sort (moves.begin(), moves.end(), [] (const Move& a, const Move& b) { return a.cost < b.cost; });

    std::vector<ScaleLabel> labels;
    std::vector<juce::Rectangle<float>> placed;

    for (const auto& mark : kScale)
    {
        if (! mark.major || mark.label == nullptr)
            continue;

        // The glyphs centred about the origin: their extent and how far their middle lies from
        // the box's. Along a direction a box of half-sizes (w, h) reaches w |sin| + h |cos|.
        const juce::String text (mark.label);
        const auto ink = ui::inkBounds (font, text, { -50.0f, -50.0f, 100.0f, 100.0f }, juce::Justification::centred);
        const auto boxWidth = static_cast<int> (std::ceil (ink.getWidth())) + 6;
        const auto boxHeight = static_cast<int> (std::ceil (font.getHeight())) + 2;

        const auto boxFor = [&] (const Move& move)
        {
            const auto theta = needleAngle (mark.vu) + move.turn;
            const auto s = std::sin (theta);
            const auto c = std::cos (theta);
            // 0.75 px more, as the box on whole pixels may bring the glyphs that much nearer.
            const auto reach = m.radius + 3.0f + kScaleLabelClearance + 0.75f + move.out
                               + 0.5f * ink.getWidth() * std::abs (s) + 0.5f * ink.getHeight() * std::abs (c);
            const auto centre = polar (m, reach, theta) - ink.getCentre();
            return juce::Rectangle<int> (juce::roundToInt (centre.x - 0.5f * static_cast<float> (boxWidth)),
                                         juce::roundToInt (centre.y - 0.5f * static_cast<float> (boxHeight)), boxWidth, boxHeight);
        };
        const auto inkIn = [&] (juce::Rectangle<int> box)
        {
            return ui::inkBounds (font, text, box.toFloat(), juce::Justification::centred);
        };
        const auto clears = [&] (juce::Rectangle<float> glyphs)
        {
            return face.contains (glyphs)
                   && std::all_of (placed.begin(), placed.end(),
                                   [glyphs] (juce::Rectangle<float> other) { return gapBetween (glyphs, other) >= kScaleLabelClearance; });
        };

        auto box = boxFor (moves.front());
        for (const auto& move : moves)
            if (const auto candidate = boxFor (move); clears (inkIn (candidate)))
            {
                box = candidate;
                break;
            }

        placed.push_back (inkIn (box));
        labels.push_back ({ text, box, mark.vu >= 0.0f });
    }

    return labels;
}

} // namespace halvane::vu

NeedleVuMeter::NeedleVuMeter()
{
    setOpaque (true);
}

void NeedleVuMeter::advance (float rmsLevelDbfs)
{
    targetDb = halvane::vu::targetVu (rmsLevelDbfs, referenceDb);
    const auto next = halvane::vu::nextNeedleVu (needleDb, targetDb);

    if (next != needleDb)
    {
        needleDb = next;
        repaint();
    }
}

namespace
{
constexpr int kLegendBoxWidth = 28, kLegendBoxHeight = 14;   // the "VU" legend's box, centred under the pivot's arc
constexpr int kNameBoxHeight = 16;                           // the name's box under the face, the meter's width
} // namespace

void NeedleVuMeter::resized()
{
    scaleNumbers = halvane::vu::scaleLabels (getWidth(), getHeight());
}

void NeedleVuMeter::paint (juce::Graphics& g)
{
    using namespace halvane::vu;

    const auto w = getWidth();
    const auto h = getHeight();

    if (w < 30 || h < 30)
        return;

    const auto width = static_cast<float> (w);
    const auto m = meterGeometry (w, h);
    const auto r = m.radius;

    // Face.
    g.fillAll (faceColour);
    g.setColour (faceColour);
    g.fillRoundedRectangle (0.0f, 0.0f, width, m.faceHeight, 5.0f);
    g.setColour (borderColour);
    g.drawRoundedRectangle (0.0f, 0.0f, width, m.faceHeight, 5.0f, 1.0f);

    // Scale arc and red zone.
    g.setColour (scaleColour);
    g.strokePath (scaleArc (m, r, kMinVu, kMaxVu, 60),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (redZoneColour.withAlpha (static_cast<juce::uint8> (0x4c)));
    g.strokePath (scaleArc (m, r + 1.5f, 0.0f, kMaxVu, 20), juce::PathStrokeType (3.0f));

    // Ticks and their numbers.
    for (const auto& tick : scaleTicks (m))
    {
        g.setColour (tick.red ? redZoneColour : tickColour);
        g.drawLine (tick.line, tick.thickness);
    }

    g.setFont (scaleLabelFont());
    for (const auto& number : scaleNumbers)
    {
        g.setColour (number.red ? redZoneColour.withAlpha (static_cast<juce::uint8> (0xd9)) : tickLabelColour);
        g.drawText (number.text, number.box, juce::Justification::centred, false);
    }

    // Legend.
    g.setColour (vuTextColour);
    g.setFont (legendFont());
    g.drawText ("VU", static_cast<int> (m.pivotX - 14.0f), static_cast<int> (m.pivotY - 0.35f * r), kLegendBoxWidth, kLegendBoxHeight,
                juce::Justification::centred, false);

    // Needle: shadow, needle, brighter tip, pivot cap.
    const auto length = r - 2.0f;
    const auto theta = needleAngle (needleDb);
    const auto pivot = juce::Point<float> (m.pivotX, m.pivotY);
    const auto tip = polar (m, length, theta);
    const auto shadowOffset = juce::Point<float> (1.0f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x4c)));
    g.drawLine ({ pivot + shadowOffset, tip + shadowOffset }, 2.0f);
    g.setColour (needleColour);
    g.drawLine ({ pivot, tip }, 1.5f);
    g.setColour (needleColour.brighter (0.3f));
    g.drawLine ({ polar (m, 0.85f * length, theta), tip }, 1.5f);

    const auto cap = juce::Rectangle<float> (6.0f, 6.0f).withCentre (pivot);
    g.setColour (pivotColour);
    g.fillEllipse (cap);
    g.setColour (needleColour);
    g.drawEllipse (cap, 0.5f);

    // Glass: a faint sheen over the upper face and a short streak whose right half is clear.
    const auto glassWidth = std::max (width - 2.0f, 0.0f);
    const auto glassHeight = std::max (m.faceHeight - 2.0f, 0.0f) * 0.45f;
    const auto white = [] (int alpha) { return juce::Colours::white.withAlpha (static_cast<juce::uint8> (alpha)); };

    g.setGradientFill (juce::ColourGradient (white (0x12), 1.0f, 1.0f, white (0), 1.0f, glassHeight + 1.0f, false));
    g.fillRoundedRectangle (1.0f, 1.0f, glassWidth, glassHeight, 5.0f);

    const auto streakX = 1.0f + 0.15f * glassWidth;
    juce::ColourGradient streak (white (0), streakX, 5.0f, white (0x1a), 1.0f + 0.5f * glassWidth, 5.0f, false);
    streak.addColour (1.0, white (0));
    g.setGradientFill (streak);
    g.fillRoundedRectangle (streakX, 5.0f, 0.7f * glassWidth, 3.0f, 1.5f);

    // Name.
    g.setColour (labelColour);
    g.setFont (nameFont());
    g.drawText (label, 0, static_cast<int> (m.faceHeight + 1.0f), w, kNameBoxHeight, juce::Justification::centred, false);
}

namespace
{
/** A bold text's font at the zoom a component is shown at: nominal, raised towards seven pixels on
    screen as far as the text fits a box of the given size, less a pixel each way. */
juce::Font raisedBoldFont (const juce::Component& component, const juce::String& text, float nominal, int boxWidth, int boxHeight)
{
    const auto zoom = juce::Component::getApproximateScaleFactorForComponent (&component);
    const auto height = halvane::ui::legibleTextHeight (nominal, zoom, [&] (float h)
    {
        return h <= static_cast<float> (boxHeight - 2)
               && halvane::ui::textWidth (halvane::ui::sansFont (h, juce::Font::bold), text) <= static_cast<float> (boxWidth - 2);
    });
    return halvane::ui::sansFont (height, juce::Font::bold);
}
} // namespace

juce::Font NeedleVuMeter::legendFont() const { return raisedBoldFont (*this, "VU", 11.0f, kLegendBoxWidth, kLegendBoxHeight); }

juce::Font NeedleVuMeter::nameFont() const { return raisedBoldFont (*this, label, 10.0f, getWidth(), kNameBoxHeight); }
