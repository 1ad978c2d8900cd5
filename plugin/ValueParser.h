#pragma once

// What an engineer types into a knob, turned into the parameter's plain value: "-3", "-3 dB",
// "1.5k", "1500 Hz", "300 ms", "1.2 s", "4:1", "50 %", in any case and with spaces anywhere. The
// number is read in the unit the knob shows (KnobLaws.h: a compressor's threshold in dB, its
// release in ms, the mix in percent), converted back through the knob's law and clamped to the
// parameter's range. A unit that does not belong to the knob ("300 ms" on a gain) or text that is
// not a number gives nothing, and the caller changes nothing. JUCE-free; a pure function.

#include "plugin/ParameterTable.h"

#include <optional>
#include <string_view>

namespace halvane
{

/** The plain value (the parameter's own unit, or 0..1 for a knob with a law) that text asks for,
    clamped to the parameter's range; nothing when the text is not a value for this parameter. */
std::optional<float> parseTypedValue (params::Index parameter, std::string_view text);

} // namespace halvane
