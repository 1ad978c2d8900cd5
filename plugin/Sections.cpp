/*
 * Holds the editor's fixed layout: a compile-time table that gives each component id a rectangle
 * in design coordinates, and two lookups that read only constants. designBounds searches the table
 * for an id and returns that entry's rectangle. contentScaleFor works out one uniform factor from
 * the editor's current size and the design size. That factor never exceeds 1 and never drops below
 * 0.5. Neither function keeps state, so they can be called in any order and any number of times.
 */
#include "plugin/Sections.h"

#include <algorithm>

namespace halvane::editor
{

namespace
{
// One table entry: a component id, then x and y of the rectangle's top-left corner, then its width
// and height, all in unscaled design pixels.
struct Placement
{
    // Compared with the looked-up id by exact, case-sensitive string equality. Each id must appear
    // only once, because a lookup returns only the first entry that matches.
    const char* componentId;
    // Used in this order to build the returned juce::Rectangle, so a new entry must give position
    // before size.
    int x, y, width, height;
};

// Section by section, as the panel reads from the top left.
constexpr Placement kPlacements[] = {
    // Top bar: presets, undo and redo, info, zoom, the loudness match, A/B, the four meters and the
    // temperature knob.
    { "presetBox", 66, 62, 240, 22 },
    { "previousPresetButton", 40, 62, 22, 22 },
    { "nextPresetButton", 310, 62, 22, 22 },
    { "savePresetButton", 66, 94, 116, 22 },
    { "initPresetButton", 190, 94, 116, 22 },
    { "infoButton", 66, 124, 116, 22 },
    // Areas over the painted tube-glow and limiter lamps, for their tooltips.
    { "tubeGlowLamp", 145, 248, 32, 32 },
    { "limiterLamp", 905, 588, 24, 24 },
    { "zoomButtons0", 190, 124, 36, 22 },
    { "zoomButtons1", 230, 124, 36, 22 },
    { "zoomButtons2", 270, 124, 36, 22 },
    { "matchButton", 66, 154, 64, 22 },
    { "matchGainLabel", 134, 154, 48, 22 },
    { "slotButtons0", 190, 154, 26, 22 },
    { "slotButtons1", 220, 154, 26, 22 },
    { "copySlotButton", 250, 154, 56, 22 },
    { "undoButton", 40, 94, 22, 22 },
    { "redoButton", 310, 94, 22, 22 },
    { "inputMeterL", 368, 40, 160, 135 },
    { "inputMeterR", 540, 40, 160, 135 },
    { "outputMeterL", 740, 40, 160, 135 },
    { "outputMeterR", 912, 40, 160, 135 },
    { "temperatureKnob", 1279, 70, 54, 54 },
    { "temperatureLabel", 1256, 138, 100, 16 },

    // Tube input.
    { "inputTrimKnob", 51, 279, 64, 64 },
    { "inputTrimLabel", 45, 357, 76, 16 },
    { "tubeDriveKnob", 160, 279, 64, 64 },
    { "tubeDriveLabel", 154, 357, 76, 16 },
    { "tubeAgeKnob", 238, 266, 40, 40 },
    { "tubeAgeLabel", 228, 310, 60, 16 },
    { "tubeVoltageButtons0", 40, 382, 80, 18 },
    { "tubeVoltageButtons1", 40, 404, 80, 18 },
    { "tubeVoltageButtons2", 40, 426, 80, 18 },
    { "tubeTypeButtons0", 188, 382, 80, 18 },
    { "tubeTypeButtons1", 188, 404, 80, 18 },
    { "tubeTypeButtons2", 188, 426, 80, 18 },
    { "hpfEnabledToggle", 122, 461, 110, 16 },

    // Optical leveler.
    { "optLevelerEnabledToggle", 333, 252, 110, 36 },
    { "optLevelerAmountKnob", 356, 366, 54, 54 },
    { "optLevelerAmountLabel", 350, 434, 66, 16 },

    // Equaliser.
    { "eqEnabledToggle", 469, 252, 80, 36 },
    { "eqLowFreqKnob", 497, 350, 54, 54 },
    { "eqLowFreqLabel", 491, 418, 66, 16 },
    { "eqLowGainKnob", 599, 350, 54, 54 },
    { "eqLowGainLabel", 593, 418, 66, 16 },
    { "eqLmFreqKnob", 740, 350, 54, 54 },
    { "eqLmFreqLabel", 734, 418, 66, 16 },
    { "eqLmGainKnob", 842, 350, 54, 54 },
    { "eqLmGainLabel", 836, 418, 66, 16 },
    { "eqLmQKnob", 796, 432, 44, 44 },
    { "eqLmQLabel", 790, 476, 56, 16 },
    { "eqHmFreqKnob", 983, 350, 54, 54 },
    { "eqHmFreqLabel", 977, 418, 66, 16 },
    { "eqHmGainKnob", 1085, 350, 54, 54 },
    { "eqHmGainLabel", 1079, 418, 66, 16 },
    { "eqHmQKnob", 1039, 432, 44, 44 },
    { "eqHmQLabel", 1033, 476, 56, 16 },
    { "eqHighFreqKnob", 1226, 350, 54, 54 },
    { "eqHighFreqLabel", 1220, 418, 66, 16 },
    { "eqHighGainKnob", 1328, 350, 54, 54 },
    { "eqHighGainLabel", 1322, 418, 66, 16 },

    // Compressor.
    { "compEnabledToggle", 27, 540, 110, 30 },
    { "compTypeToggle", 196, 540, 80, 30 },
    { "eqCompOrderToggle", 285, 540, 130, 30 },
    { "compScHpfToggle", 402, 540, 100, 30 },
    { "compStereoLinkToggle", 502, 540, 110, 30 },
    { "compInputKnob", 32, 628, 64, 64 },
    { "compInputLabel", 26, 706, 76, 16 },
    { "compThresholdKnob", 122, 628, 64, 64 },
    { "compThresholdLabel", 116, 706, 76, 16 },
    { "compOutputKnob", 212, 628, 64, 64 },
    { "compOutputLabel", 206, 706, 76, 16 },
    { "compMixKnob", 302, 628, 64, 64 },
    { "compMixLabel", 296, 706, 76, 16 },
    { "compTimeConstButtons0", 382, 624, 90, 22 },
    { "compTimeConstButtons1", 382, 650, 90, 22 },
    { "compTimeConstButtons2", 382, 676, 90, 22 },
    { "compTimeConstCaption", 382, 704, 90, 16 },
    { "compRatioKnob", 482, 638, 44, 44 },
    { "compRatioLabel", 476, 696, 56, 16 },
    { "compAttackKnob", 557, 638, 44, 44 },
    { "compAttackLabel", 551, 696, 56, 16 },
    { "compReleaseKnob", 632, 638, 44, 44 },
    { "compReleaseLabel", 626, 696, 56, 16 },

    // Tube saturation.
    { "tubeSatEnabledToggle", 733, 536, 130, 36 },
    { "tubeSatDriveKnob", 743, 628, 54, 54 },
    { "tubeSatDriveLabel", 737, 696, 66, 16 },
    { "tubeSatAgeKnob", 813, 618, 34, 34 },
    { "tubeSatAgeLabel", 801, 656, 58, 16 },

    // Limiter.
    { "limiterEnabledToggle", 889, 536, 130, 36 },
    { "limiterCeilingKnob", 892, 628, 50, 50 },
    { "limiterCeilingLabel", 886, 692, 62, 16 },
    { "limiterReleaseKnob", 967, 628, 50, 50 },
    { "limiterReleaseLabel", 961, 692, 62, 16 },

    // Mid/side.
    { "msEnabledToggle", 1055, 536, 130, 36 },
    { "msModeButtons0", 1048, 596, 68, 22 },
    { "msModeButtons1", 1120, 596, 68, 22 },
    { "msModeCaption", 1040, 580, 150, 16 },
    { "msMidGainKnob", 1056, 658, 44, 44 },
    { "msMidGainLabel", 1050, 716, 56, 16 },
    { "msSideGainKnob", 1126, 658, 44, 44 },
    { "msSideGainLabel", 1120, 716, 56, 16 },

    // Output.
    { "outputTrimKnob", 1280, 548, 64, 64 },
    { "outputTrimLabel", 1274, 626, 76, 16 },
    { "outTransformerButtons0", 1204, 669, 80, 22 },
    { "outTransformerButtons1", 1288, 669, 62, 22 },
    { "outTransformerButtons2", 1354, 669, 72, 22 },
    { "outTransformerCaption", 1196, 653, 232, 16 },
    { "oversampleButtons0", 1218, 725, 60, 22 },
    { "oversampleButtons1", 1282, 725, 60, 22 },
    { "oversampleButtons2", 1346, 725, 60, 22 },
    { "oversampleCaption", 1196, 709, 232, 16 },
};
} // namespace

float contentScaleFor (int editorWidth, int editorHeight) noexcept
{
    // Taking the smaller ratio keeps the aspect ratio and lets the whole design fit on both axes.
    // For example, an editor at 80% of the design width and 60% of its height gives s = 0.6.
    const float s = std::min (static_cast<float> (editorWidth) / static_cast<float> (kDesignWidth),
                              static_cast<float> (editorHeight) / static_cast<float> (kDesignHeight));
    // Clamped to [0.5, 1]. An editor larger than the design leaves the content at design size. An
    // editor smaller than half the design still scales by 0.5, so the content no longer fits; this
    // includes a zero or negative size, where s is 0 or below.
    return std::max (std::min (s, 1.0f), 0.5f);
}

juce::Rectangle<int> designBounds (const juce::String& componentId)
{
    // Linear scan in table order, converting each entry's const char* id in the comparison; the
    // first equal id wins.
    for (const auto& p : kPlacements)
        if (componentId == p.componentId)
            return { p.x, p.y, p.width, p.height };
    // An unknown id gives an empty rectangle at the origin, with zero width and height, rather
    // than any error.
    return {};
}

} // namespace halvane::editor
