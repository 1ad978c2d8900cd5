#pragma once

// Rendering components headless and reading their pixels. With HALVANE_UI_SNAPSHOT_DIR set, every
// rendered image is also written there as a PNG, for a person to look at.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace halvane::test
{

/** The component painted (with its children) into an ARGB image at the given scale. */
inline juce::Image render (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale)
        .convertedToFormat (juce::Image::ARGB);
}

/** Writes the image as <name>.png into HALVANE_UI_SNAPSHOT_DIR when that is set. */
inline void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto* folder = std::getenv ("HALVANE_UI_SNAPSHOT_DIR");

    if (folder == nullptr || *folder == 0)
        return;

    const auto file = juce::File (juce::String::fromUTF8 (folder)).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (out.openedOk())
        png.writeImageToStream (image, out);
}

/** Largest difference of the red, green and blue channels. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** The pixels in an area (clipped to the image) for which the predicate holds. */
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                        const std::function<bool (juce::Colour)>& predicate)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (pixels.getPixelColour (x, y)))
                ++count;

    return count;
}

/** Pixels within tolerance of a colour. */
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return countPixels (image, area, [&] (juce::Colour c) { return colourDistance (c, colour) <= tolerance; });
}

} // namespace halvane::test
