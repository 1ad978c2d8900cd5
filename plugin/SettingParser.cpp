/*
 * Turns the text given for one parameter into its plain value, choosing by the parameter's kind. A
 * knob's text goes to parseTypedValue untouched. A choice matches one of its names or a small
 * index. A switch matches a fixed list of words.
 */
#include "plugin/SettingParser.h"

#include "plugin/ValueParser.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace halvane
{
namespace
{
/** The text without white space at either end, in lower case. */
std::string trimmedLowerCase (std::string_view text)
{
    // The cast to unsigned char keeps bytes above 127 from reaching isspace and tolower as
    // negative values, which those functions do not accept.
    const auto isSpace = [] (char c) { return std::isspace (static_cast<unsigned char> (c)) != 0; };
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);

    std::string out (text);
    for (auto& c : out)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return out;
}

/** A small whole number written with digits only. */
std::optional<int> wholeNumber (const std::string& text)
{
    // At most three digits, so stoi can neither overflow nor throw; "", "-1" and "2a" all give
    // nothing.
    if (text.empty() || text.size() > 3 || ! std::all_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi (text);
}
} // namespace

std::optional<float> parseSettingValue (params::Index parameter, std::string_view text)
{
    if (parameter < 0 || parameter >= params::count)
        return std::nullopt;

    const auto& info = params::info (parameter);
    const auto typed = trimmedLowerCase (text);

    switch (info.kind)
    {
        case params::Kind::floating:
            // The raw text is passed on rather than the trimmed copy, because parseTypedValue
            // removes every white-space character itself.
            return parseTypedValue (parameter, text);

        case params::Kind::choice:
            for (int c = 0; c < info.numChoices; ++c)
                if (typed == trimmedLowerCase (info.choices[c]))
                    return static_cast<float> (c);
            // Names are tried before the index, so a choice whose name is a number matches by name
            // first; with three choices "2" gives 2.0 and "3" gives nothing.
            if (const auto index = wholeNumber (typed); index.has_value() && *index < info.numChoices)
                return static_cast<float> (*index);
            return std::nullopt;

        case params::Kind::boolean:
            for (const char* on : { "on", "true", "yes", "1" })
                if (typed == on)
                    return 1.0f;
            for (const char* off : { "off", "false", "no", "0" })
                if (typed == off)
                    return 0.0f;
            return std::nullopt;
    }
    // Reached only when info.kind holds none of the three listed kinds.
    return std::nullopt;
}

} // namespace halvane
