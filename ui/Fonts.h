#pragma once

// Fonts of the framework's default typefaces by height and style, built the way the framework
// version in use wants them (JUCE 8 builds fonts from FontOptions and deprecates the rest).

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace halvane::ui
{

/** The default sans-serif typeface; style is a juce::Font::FontStyleFlags combination. */
inline juce::Font sansFont (float height, int style = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, style));
#else
    return juce::Font (height, style);
#endif
}

/** The default monospaced typeface. */
inline juce::Font monospacedFont (float height, int style = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, style));
#else
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, style);
#endif
}

/** The width of a single line of text in a font (JUCE 8 measures through its glyph layout). */
inline float textWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}

/** Where the glyphs of a single line of text lie when Graphics::drawText draws it into a box with
    a justification and no ellipsis: the ink, not the font's line box. */
inline juce::Rectangle<float> inkBounds (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                                         juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, box.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification);
    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines.getBounds();
}

/** The smallest height, in pixels on screen, that the editor's texts are given at every zoom where
    they fit: a font of this height at the design size stays legible at half size only if raised. */
inline constexpr float kMinimumScreenTextHeight = 7.0f;

/** The design height of a text that is nominalHeight tall at the design size, for the editor at
    contentScale (screen pixels per design unit): raised towards kMinimumScreenTextHeight on
    screen, in quarter-pixel steps from that height down, as far as fits (a test of a candidate
    design height) allows; never below nominalHeight. */
template <typename Fits>
float legibleTextHeight (float nominalHeight, float contentScale, Fits&& fits)
{
    if (! (contentScale > 0.0f))
        return nominalHeight;
    const auto wanted = std::ceil (4.0f * kMinimumScreenTextHeight / contentScale) / 4.0f;
    for (auto height = wanted; height > nominalHeight; height -= 0.25f)
        if (fits (height))
            return height;
    return nominalHeight;
}

} // namespace halvane::ui
