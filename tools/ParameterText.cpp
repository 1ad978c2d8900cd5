/*
 * Builds the text the tools print about parameters and programs. unitName, shownValue and
 * acceptedValues each branch on the parameter's kind: choices and switches are read from the
 * table, and floating values go through knoblaw's host value and shown unit. parameterListing
 * builds one row per parameter from those same functions, widens each column to its longest entry,
 * and pads. programListing numbers the factory presets.
 */
#include "tools/ParameterText.h"

#include "plugin/FactoryPresets.h"
#include "plugin/KnobLaws.h"

#include <cmath>
#include <vector>

namespace halvane::tools
{
namespace
{
/** A number with at most two decimals and no trailing zeros: "-40", "1.5", "12.04". */
juce::String compactNumber (double value)
{
    // Rounding to hundredths before printing two decimals gives, for example, 12.0449 → "12.04"
    // and 1.5 → "1.50".
    auto text = juce::String (std::round (value * 100.0) / 100.0, 2);
    // Only text with a point is trimmed, so a whole number such as "100" keeps its zeros. "1.50"
    // becomes "1.5", and "-40.00" becomes "-40." and then "-40".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // When the trimmed text reads "-0", as a tiny negative value rounded to zero can, it is shown
    // as plain "0".
    return text == "-0" ? juce::String ("0") : text;
}

juce::String choiceNames (const params::ParameterInfo& info)
{
    juce::StringArray names;
    for (int c = 0; c < info.numChoices; ++c)
        names.add (info.choices[c]);
    return names.joinIntoString (", ");
}

/** Text padded with spaces to a width in characters (not bytes: "°C" is one wide). */
juce::String padded (const juce::String& text, int width)
{
    // Text that is already as wide as the column gets no padding, because a negative count is
    // clamped to zero.
    return text + juce::String::repeatedString (" ", std::max (0, width - text.length()));
}
} // namespace

juce::String unitName (params::Index parameter)
{
    using knoblaw::Unit;
    const auto& info = params::info (parameter);
    if (info.kind == params::Kind::choice)
        return "choice";
    if (info.kind == params::Kind::boolean)
        return "switch";

    switch (knoblaw::shownUnit (parameter))
    {
        case Unit::decibel:      return "dB";
        case Unit::hertz:        return "Hz";
        case Unit::milliseconds: return "ms";
        case Unit::ratio:        return ":1";
        case Unit::percent:      return "%";
        case Unit::celsius:      return juce::String::fromUTF8 ("\xc2\xb0" "C");
        case Unit::scale:        break;
    }
    return {};
}

juce::String shownValue (params::Index parameter, float plainValue)
{
    const auto& info = params::info (parameter);
    if (info.kind == params::Kind::choice)
    {
        // The plain value is truncated to an index and clamped to 0..numChoices-1. So 1.7 shows
        // choice 1, and an out-of-range value shows the first or the last name.
        const auto index = juce::jlimit (0, info.numChoices - 1, static_cast<int> (plainValue));
        return info.choices[index];
    }
    if (info.kind == params::Kind::boolean)
        return plainValue >= 0.5f ? "on" : "off";

    // The number hosts see for it, in the panel's unit (the make-up gain's lowest end reads "off").
    const double shown = knoblaw::hostValue (parameter, plainValue);
    // Of all the parameters, only the make-up gain has this floor: at or below kCompOutputOffDb it
    // reads "off" instead of a number.
    if (parameter == params::compOutput && shown <= knoblaw::kCompOutputOffDb)
        return "off";
    return compactNumber (shown);
}

juce::String acceptedValues (params::Index parameter)
{
    const auto& info = params::info (parameter);
    if (info.kind == params::Kind::choice)
        return "one of " + choiceNames (info) + ", or 0 to " + juce::String (info.numChoices - 1);
    if (info.kind == params::Kind::boolean)
        return "on or off";

    const auto unit = unitName (parameter);
    // The ends go through shownValue, so they use the same unit and rounding as listed values.
    const auto low = shownValue (parameter, info.minimum), high = shownValue (parameter, info.maximum);
    return "a value from " + low + " to " + high + (unit.isEmpty() ? juce::String() : " " + unit)
           + ", as typed into the knob";
}

juce::String parameterListing()
{
    struct Row { juce::String id, name, range, unit, defaultValue; };
    std::vector<Row> rows { { "id", "name", "range", "unit", "default" } };
    for (int p = 0; p < params::count; ++p)
    {
        const auto index = static_cast<params::Index> (p);
        const auto& info = params::info (index);
        const auto range = info.kind == params::Kind::floating
                               ? shownValue (index, info.minimum) + " .. " + shownValue (index, info.maximum)
                               : info.kind == params::Kind::choice ? choiceNames (info) : juce::String ("off, on");
        rows.push_back ({ info.id, info.name, range, unitName (index), shownValue (index, info.defaultValue) });
    }

    // Each width grows to its column's longest entry, header included. Every column gets two
    // spaces beyond that, except the default, which is last and unpadded.
    int widths[4] = {};
    for (const auto& row : rows)
    {
        widths[0] = std::max (widths[0], row.id.length());
        widths[1] = std::max (widths[1], row.name.length());
        widths[2] = std::max (widths[2], row.range.length());
        widths[3] = std::max (widths[3], row.unit.length());
    }

    juce::String text;
    for (const auto& row : rows)
        text << padded (row.id, widths[0] + 2) << padded (row.name, widths[1] + 2) << padded (row.range, widths[2] + 2)
             << padded (row.unit, widths[3] + 2) << row.defaultValue << "\n";
    return text;
}

juce::String programListing()
{
    juce::String text;
    for (int i = 0; i < kNumFactoryPresets; ++i)
        text << juce::String (i).paddedLeft (' ', 2) << "  " << juce::String::fromUTF8 (kFactoryPresets[static_cast<size_t> (i)].name) << "\n";
    return text;
}

} // namespace halvane::tools
