#pragma once

// A parameter's value as the command-line tools take it (--set ID=VALUE): a knob reads what the
// editor's value entry reads (parseTypedValue, ValueParser.h: "-20 dB", "1.5k", "300 ms", "4:1",
// in the unit the panel shows, clamped to the knob's range), a choice its name (any case) or its
// index, a switch on/off (also true/false, yes/no, 1/0). JUCE-free; a pure function.

#include "plugin/ParameterTable.h"

#include <optional>
#include <string_view>

namespace halvane
{

/** The plain value text sets the parameter to (the parameter's own unit, 0..1 for a knob with a
    law, the index of a choice, 0 or 1 for a switch); nothing when the text is no value for it. */
std::optional<float> parseSettingValue (params::Index parameter, std::string_view text);

} // namespace halvane
