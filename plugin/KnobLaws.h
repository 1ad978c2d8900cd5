#pragma once

// The physical laws by which the 0..1 knobs show their values (a drive of 0..10, the compressor's
// dB, ms and ratio, the limiter's ceiling and release, percentages), each with its inverse, so
// that the readout shown while dragging, a value typed into a knob and what hosts show use one and
// the same law. Parameters with a unit of their own (dB trims and gains, Hz, Q, degrees) have no
// law here: their plain value is what is shown.
//
// Also the one text a float value is shown with (the panel's readouts and tooltips, and the texts
// hosts show for the parameters), and the values hosts that show a parameter's number itself (LV2
// control ports) see: the panel's units, not the 0..1 of the knobs. JUCE-free; pure functions.

#include "plugin/ParameterTable.h"

#include <optional>
#include <string>

namespace halvane::knoblaw
{

/** What a knob's shown value is measured in. */
enum class Unit
{
    scale,         // a bare number (a 0..10 drive, a Q)
    decibel,
    hertz,
    milliseconds,
    ratio,         // n in "n:1"
    percent,
    celsius
};

/** A 0..1 parameter's law: the shown value of a plain value, and back. Increasing in both ways. */
struct Law
{
    Unit unit;
    double (*toShown) (double plain);
    double (*toPlain) (double shown);
};

/** The law of a 0..1 knob; nothing for a parameter whose plain value is shown as it is. */
std::optional<Law> lawFor (params::Index parameter) noexcept;

/** The unit a knob's value is shown (and typed) in: the law's, else the parameter's own. */
Unit shownUnit (params::Index parameter) noexcept;

/** Below this make-up gain the compressor's output reads "off" (its law reaches minus infinity at
    0); hosts that show the number see this floor for it. */
inline constexpr double kCompOutputOffDb = -60.0;

/** A float parameter's value as text, with its unit: "-20.0 dB", "+4.80 dB", "4.0:1", "300 ms",
    "1.20 s", "42%", "3.00 kHz", "25.0 °C" (UTF-8), "off". The typed-value parser reads every one
    of them back. Not for choices and switches, which hosts name by their choices. */
std::string shownText (params::Index parameter, float plain);

/** A float parameter's plain value in the unit the panel shows: the law's shown value (the make-up
    gain no lower than kCompOutputOffDb), else the plain value itself. */
double hostValue (params::Index parameter, float plain) noexcept;

/** The plain value of a value in the panel's unit, clamped into the parameter's range (a make-up
    gain at or below kCompOutputOffDb is 0; not a number gives the default). The inverse of
    hostValue within the parameter's step. */
float plainFromHostValue (params::Index parameter, double value) noexcept;

/** A float parameter's range and default in the panel's unit (hostValue of the table's). */
struct HostRange
{
    double minimum, maximum, defaultValue;
};
HostRange hostRange (params::Index parameter) noexcept;

} // namespace halvane::knoblaw
