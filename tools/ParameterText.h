#pragma once

// The parameters and programs as the command-line tools print them: in the units the panel shows
// (a compressor threshold in dB, a release in ms; KnobLaws.h) and the values --set accepts.

#include "plugin/ParameterTable.h"

#include <juce_core/juce_core.h>

namespace halvane::tools
{

/** The unit a parameter is shown and typed in ("dB", "Hz", "ms", ":1", "%", "°C"); "" for a
    bare number (a 0..10 drive, a Q), "choice" and "switch" for the other kinds. */
juce::String unitName (params::Index parameter);

/** A plain value as a number in the panel's unit, without the unit, as hosts see it
    (knoblaw::hostValue): "-20", "1.5", "off" for a make-up gain at its lowest; a choice's name,
    "on"/"off". */
juce::String shownValue (params::Index parameter, float plainValue);

/** What --set accepts for the parameter, for an error message ("a value in dB, e.g. -20 dB"). */
juce::String acceptedValues (params::Index parameter);

/** --list-parameters: a header, then per parameter its id, name, range, unit and default, in
    columns. */
juce::String parameterListing();

/** --list-programs: per factory program its index and name. */
juce::String programListing();

} // namespace halvane::tools
