#pragma once

// HistoryButton: the top band's undo and redo buttons. A text button of the panel's kind whose
// face is a hooked arrow (pointing back for undo, forwards for redo) drawn in the button's text
// colour, so it reads at every zoom without depending on a font's arrow glyphs.

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvane::ui
{

class HistoryButton : public juce::TextButton
{
public:
    explicit HistoryButton (bool pointsForwards) : forwards (pointsForwards) {}

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        auto& laf = getLookAndFeel();
        laf.drawButtonBackground (g, *this, findColour (buttonColourId), highlighted, down);

        const auto area = getLocalBounds().toFloat().reduced (getHeight() * 0.2f);
        const float size = std::min (area.getWidth(), area.getHeight());
        const auto box = juce::Rectangle<float> (size, size).withCentre (area.getCentre());

        // A half turn over the top, ending in a head that points down and outwards.
        juce::Path arc;
        arc.addCentredArc (box.getCentreX(), box.getCentreY() + size * 0.12f, size * 0.38f, size * 0.32f, 0.0f,
                           -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
        const float thickness = std::max (1.0f, size * 0.14f);
        juce::Path shape;
        juce::PathStrokeType (thickness).createStrokedPath (shape, arc);

        const auto tip = arc.getCurrentPosition();
        juce::Path head;
        head.addTriangle (tip.x - size * 0.2f, tip.y - size * 0.05f, tip.x + size * 0.2f, tip.y - size * 0.05f,
                          tip.x, tip.y + size * 0.25f);
        shape.addPath (head);

        if (! forwards)
            shape.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, box.getCentreX(), box.getCentreY()));

        const auto colour = findColour (getToggleState() ? textColourOnId : textColourOffId);
        g.setColour (isEnabled() ? colour : colour.withMultipliedAlpha (0.35f));
        g.fillPath (shape);
    }

private:
    bool forwards;
};

} // namespace halvane::ui
