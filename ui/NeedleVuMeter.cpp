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

} // namespace halvane::vu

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
juce::Point<float> polar (const halvane::vu::MeterGeometry& m, float rho, float theta)
{
    return { m.pivotX + rho * std::sin (theta), m.pivotY - rho * std::cos (theta) };
}

/** An arc along the scale from one VU value to another, as straight segments. */
juce::Path scaleArc (const halvane::vu::MeterGeometry& m, float rho, float fromVu, float toVu, int segments)
{
    juce::Path arc;
    arc.startNewSubPath (polar (m, rho, halvane::vu::needleAngle (fromVu)));

    for (int i = 1; i <= segments; ++i)
    {
        const auto vu = fromVu + (toVu - fromVu) * static_cast<float> (i) / static_cast<float> (segments);
        arc.lineTo (polar (m, rho, halvane::vu::needleAngle (vu)));
    }

    return arc;
}

} // namespace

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

    // Ticks and their labels.
    g.setFont (halvane::ui::sansFont (7.5f));

    for (const auto& mark : kScale)
    {
        const auto theta = needleAngle (mark.vu);
        const auto red = mark.vu >= 0.0f;

        g.setColour (red ? redZoneColour : tickColour);
        g.drawLine ({ polar (m, r - 6.0f, theta), polar (m, r, theta) }, mark.major ? 1.5f : 1.0f);

        if (mark.major && mark.label != nullptr)
        {
            const auto at = polar (m, r + 14.0f, theta);
            g.setColour (red ? redZoneColour.withAlpha (static_cast<juce::uint8> (0xd9)) : tickLabelColour);
            g.drawText (mark.label, static_cast<int> (at.x - 14.0f), static_cast<int> (at.y - 6.0f), 28, 12,
                        juce::Justification::centred, false);
        }
    }

    // Legend.
    g.setColour (vuTextColour);
    g.setFont (halvane::ui::sansFont (11.0f, juce::Font::bold));
    g.drawText ("VU", static_cast<int> (m.pivotX - 14.0f), static_cast<int> (m.pivotY - 0.35f * r), 28, 14,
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
    g.setFont (halvane::ui::sansFont (10.0f, juce::Font::bold));
    g.drawText (label, 0, static_cast<int> (m.faceHeight + 1.0f), w, 16, juce::Justification::centred, false);
}
