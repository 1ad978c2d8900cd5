#include "plugin/ValueParser.h"

#include "plugin/KnobLaws.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace halvane
{
namespace
{
using knoblaw::Unit;

/** The text in lower case without any white space. */
std::string squeezed (std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (! std::isspace (static_cast<unsigned char> (c)))
            out.push_back (static_cast<char> (std::tolower (static_cast<unsigned char> (c))));
    return out;
}

/** A decimal number at the start of text: an optional sign, digits with at most one point (at
    least one digit). Returns the value and how many characters it took; no exponents, no "inf". */
std::optional<std::pair<double, size_t>> leadingNumber (const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    double value = 0.0, scale = 0.0;   // scale: 0 before the point, then the place value of the next digit
    int digits = 0;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
        {
            const auto digit = static_cast<double> (c - '0');
            if (scale == 0.0)
                value = value * 10.0 + digit;
            else
            {
                value += digit * scale;
                scale /= 10.0;
            }
            ++digits;
        }
        else if ((c == '.' || c == ',') && scale == 0.0)
            scale = 0.1;
        else
            break;
    }

    if (digits == 0)
        return std::nullopt;
    return std::make_pair (negative ? -value : value, i);
}

/** How a suffix converts a number into the knob's shown unit, or nothing if it does not belong. */
std::optional<double> suffixFactor (const std::string& suffix, Unit unit)
{
    if (suffix.empty())
        return 1.0;

    struct Suffix { const char* text; Unit unit; double factor; };
    static constexpr Suffix suffixes[] = {
        { "db", Unit::decibel, 1.0 },
        { "hz", Unit::hertz, 1.0 },       { "k", Unit::hertz, 1000.0 },   { "khz", Unit::hertz, 1000.0 },
        { "ms", Unit::milliseconds, 1.0 }, { "s", Unit::milliseconds, 1000.0 },
        { "sec", Unit::milliseconds, 1000.0 },
        { ":1", Unit::ratio, 1.0 },
        { "%", Unit::percent, 1.0 },
        { "c", Unit::celsius, 1.0 },      { "\xc2\xb0" "c", Unit::celsius, 1.0 }, { "\xc2\xb0", Unit::celsius, 1.0 },
    };

    for (const auto& s : suffixes)
        if (s.unit == unit && suffix == s.text)
            return s.factor;
    return std::nullopt;
}
} // namespace

std::optional<float> parseTypedValue (params::Index parameter, std::string_view text)
{
    if (parameter < 0 || parameter >= params::count)
        return std::nullopt;

    const auto& info = params::info (parameter);
    const auto unit = knoblaw::shownUnit (parameter);
    const auto law = knoblaw::lawFor (parameter);
    const auto typed = squeezed (text);

    double shown = 0.0;
    if (parameter == params::compOutput && typed == "off")
        shown = -std::numeric_limits<double>::infinity();   // the make-up gain's "off" end
    else
    {
        const auto number = leadingNumber (typed);
        if (! number.has_value())
            return std::nullopt;
        const auto factor = suffixFactor (typed.substr (number->second), unit);
        if (! factor.has_value())
            return std::nullopt;
        shown = number->first * *factor;
    }

    // Clamped where the law is defined (both ways increasing), then back to the plain value.
    const auto low = static_cast<double> (info.minimum), high = static_cast<double> (info.maximum);
    double plain = shown;
    if (law.has_value())
        plain = law->toPlain (std::clamp (shown, law->toShown (low), law->toShown (high)));

    return static_cast<float> (std::clamp (plain, low, high));
}

} // namespace halvane
