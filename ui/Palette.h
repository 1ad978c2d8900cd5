#pragma once

// The editor's colours and type, defined once: the panel, the controls, the look-and-feel and the
// painted panel all take their colours from here. Values are ARGB, alpha first.

#include <juce_graphics/juce_graphics.h>

namespace halvane::ui
{

inline const juce::Colour kBgColour { 0xff0e1114 };
inline const juce::Colour kPanelColour { 0xff181c22 };
inline const juce::Colour kSectionLineCol { 0xff2a3040 };
inline const juce::Colour kAccentColour { 0xffd4a84b };
inline const juce::Colour kAccentDimColour { 0xff8a6e32 };
inline const juce::Colour kTubeGlowColour { 0xffcc6633 };
inline const juce::Colour kTextColour { 0xffc8c4bc };
inline const juce::Colour kTextDimColour { 0xff787470 };
inline const juce::Colour kKnobOutline { 0xff3a3e44 };
inline const juce::Colour kGrMeterColour { 0xff44bb66 };
inline const juce::Colour kLedYellow { 0xffbbaa33 };
inline const juce::Colour kLedOff { 0xff141e14 };
inline const juce::Colour kGrMeterBgColour { 0xff1a2a1a };
inline const juce::Colour kToggleOnColour { 0xffd4a84b };
inline const juce::Colour kBevelHighlight { 0xff2e3444 };
inline const juce::Colour kBevelShadow { 0xff060810 };
inline const juce::Colour kRivetColour { 0xff3a4050 };
inline const juce::Colour kRivetHighlight { 0xff5a6070 };
inline const juce::Colour kEqCurveColour { 0xffd4a84b };
inline const juce::Colour kEqCurveFill { 0x18d4a84b };
inline const juce::Colour kEqGridColour { 0xff1e2230 };
inline const juce::Colour kLedGreen { 0xff44bb66 };
inline const juce::Colour kLedRed { 0xffdd4433 };

/** Body of the editor's buttons and boxes. */
inline const juce::Colour kButtonBodyColour { 0xff1a1e28 };

/** Body of a lit group or preset button: the accent at alpha 0x38. */
inline const juce::Colour kButtonOnBodyColour = kAccentColour.withAlpha (static_cast<juce::uint8> (0x38));

/** The default sans-serif typeface at a height, plain or bold (JUCE 8 builds fonts from options). */
inline juce::Font editorFont (float height, bool bold = false)
{
    const int style = bold ? juce::Font::bold : juce::Font::plain;
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, style));
#else
    return juce::Font (height, style);
#endif
}

} // namespace halvane::ui
