#pragma once

// The editor's face in design coordinates: a fixed 1440 x 800 space (origin at the top left, y
// downwards) that the content component scales to the window. Every child of the content component
// has a fixed place here, found by its component id, which is the editor member's name (a group's
// buttons add their choice index: "compTimeConstButtons1").
//
// The section plates, titles, scales and dimming are painted by the editor (PanelPainting.h).

#include <juce_graphics/juce_graphics.h>

namespace halvane::editor
{

inline constexpr int kDesignWidth = 1440;
inline constexpr int kDesignHeight = 800;

/** The window keeps the design's aspect ratio, between half size and the design size. */
inline constexpr double kAspectRatio = 1.8;
inline constexpr int kMinWidth = 720;
inline constexpr int kMinHeight = 400;

/** Content scale for an editor size: the largest that fits the whole design inside it (the smaller
    of width / 1440 and height / 800), never above 1, never below 0.5. A host that sizes the window
    off the design's shape gets the whole panel, with the rest of the window left plain. */
float contentScaleFor (int editorWidth, int editorHeight) noexcept;

/** Where the component with this id sits in design coordinates; empty for an unknown id. */
juce::Rectangle<int> designBounds (const juce::String& componentId);

} // namespace halvane::editor
