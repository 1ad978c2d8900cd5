#pragma once

// The physical laws by which the 0..1 knobs show their values (a drive of 0..10, the compressor's
// dB, ms and ratio, the limiter's ceiling and release, percentages), each with its inverse, so
// that the readout shown while dragging and a value typed into a knob use one and the same law.
// Parameters with a unit of their own (dB trims and gains, Hz, Q, degrees) have no law here: their
// plain value is what is shown. JUCE-free; pure functions.

#include "plugin/ParameterTable.h"

#include <optional>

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

} // namespace halvane::knoblaw
