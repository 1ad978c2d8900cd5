#pragma once

// What each parameter does, one sentence each, beside the parameter table: the text of the
// editor's tooltips (with the parameter's name and current value) and of the manual's control
// list. Rows are in host order, one per parameter.

#include "plugin/ParameterTable.h"

#include <array>

namespace halvane::params
{

struct HelpRow
{
    Index parameter;
    const char* sentence;
};

extern const std::array<HelpRow, Index::count> kHelp;

/** The sentence of a parameter. */
const char* helpFor (Index parameter) noexcept;

/** What the two painted lamps show. */
inline constexpr const char* kTubeGlowHelp =
    "Tube glow: lights up with the input tube's compression, brighter the harder the tube works.";
inline constexpr const char* kLimiterLampHelp =
    "Limiter lamp: red while the limiter is reducing the level to hold the ceiling.";

} // namespace halvane::params
