#pragma once

// Fonts of the framework's default typefaces by height and style, built the way the framework
// version in use wants them (JUCE 8 builds fonts from FontOptions and deprecates the rest).

#include <juce_graphics/juce_graphics.h>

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

} // namespace halvane::ui
