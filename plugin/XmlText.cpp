#include "plugin/XmlText.h"

#include <climits>
#include <cstring>
#include <set>
#include <string_view>

namespace halvane
{

namespace
{

bool isWellFormedUtf8 (const unsigned char* s, size_t n) noexcept
{
    for (size_t i = 0; i < n;)
    {
        const auto lead = s[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 code = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; code = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; code = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; code = lead & 0x07u; smallest = 0x10000; }
        else return false;   // a continuation byte without a lead, or a 5/6-byte form

        if (n - i <= extra)
            return false;   // cut short

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = s[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }

        if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;   // overlong, beyond Unicode, or a surrogate

        i += extra + 1;
    }

    return true;
}

bool isValidCharacter (juce::int64 code) noexcept
{
    return code >= 1 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
}

bool isXmlSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/** Every "&#" starts a well-formed reference to a character. */
bool hasOnlyValidCharacterReferences (const char* s, size_t n) noexcept
{
    for (const char* p = s; (p = static_cast<const char*> (std::memchr (p, '&', static_cast<size_t> (s + n - p)))) != nullptr; ++p)
    {
        if (p + 1 >= s + n || p[1] != '#')
            continue;

        const char* q = p + 2;
        const bool hex = q < s + n && (*q == 'x' || *q == 'X');
        q += hex ? 1 : 0;

        juce::int64 code = 0;
        int digits = 0;

        for (; q < s + n; ++q, ++digits)
        {
            const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*q))
                                   : (*q >= '0' && *q <= '9' ? *q - '0' : -1);
            if (value < 0 || digits >= (hex ? 6 : 7))
                break;
            code = code * (hex ? 16 : 10) + value;
        }

        if (digits == 0 || q >= s + n || *q != ';' || ! isValidCharacter (code))
            return false;
    }

    return true;
}

/** The constructs the framework's parser cannot take safely, found by plain substring search:
    the parser itself looks for "<?xml" and "<!DOCTYPE" anywhere in the text, so no context
    (comments, attribute values) may be assumed to hide them. */
bool hasSafeStructure (std::string_view text) noexcept
{
    size_t firstContent = 0;
    while (firstContent < text.size() && isXmlSpace (text[firstContent]))
        ++firstContent;

    size_t elementStarts = 0;

    for (auto i = text.find ('<'); i != std::string_view::npos; i = text.find ('<', i + 1))
    {
        const auto rest = text.substr (i);

        // Every element the parser creates starts at a '<' of its own, so their number bounds
        // the nesting depth, and with it the parser's and the tree conversions' recursion.
        if (++elementStarts > static_cast<size_t> (kMaxXmlElements))
            return false;

        // DOCTYPE, ENTITY and the like: no DTD, so no external entities and no entity expansion.
        if (rest.rfind ("<!", 0) == 0 && rest.rfind ("<!--", 0) != 0 && rest.rfind ("<![CDATA[", 0) != 0)
            return false;

        // Only the XML declaration, and only at the start: a processing instruction inside an
        // element followed by text makes JUCE 7's parser loop forever.
        if (rest.rfind ("<?", 0) == 0 && i != firstContent)
            return false;
    }

    return true;
}

/** XML allows an attribute only once per element; the framework keeps repeats, and its tree
    conversions then disagree about which one counts. */
bool hasUniqueAttributes (const juce::XmlElement& element)
{
    std::set<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.insert (element.getAttributeName (i)).second)
            return false;

    for (const auto* child : element.getChildIterator())
        if (! hasUniqueAttributes (*child))
            return false;

    return true;
}

} // namespace

std::optional<juce::String> stringFromUtf8 (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return juce::String();

    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto* zero = static_cast<const unsigned char*> (std::memchr (bytes, 0, numBytes));
    const auto length = zero != nullptr ? static_cast<size_t> (zero - bytes) : numBytes;

    if (length > static_cast<size_t> (INT_MAX) || ! isWellFormedUtf8 (bytes, length))
        return std::nullopt;

    return juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (length));
}

std::optional<juce::String> stringFromTextFileBytes (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        if (numBytes > static_cast<size_t> (INT_MAX) - 4)
            return std::nullopt;

        // The framework converts UTF-16 unit by unit; the result is checked like any other text
        // (pairs of surrogates do not survive that conversion, so such files are refused).
        juce::MemoryBlock padded (numBytes + 4, true);
        padded.copyFrom (data, 0, numBytes);
        const auto text = juce::String::createStringFromData (padded.getData(), static_cast<int> (numBytes));
        return stringFromUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return stringFromUtf8 (bytes + 3, numBytes - 3);

    return stringFromUtf8 (data, numBytes);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    const std::string_view raw (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (! hasOnlyValidCharacterReferences (raw.data(), raw.size()) || ! hasSafeStructure (raw))
        return nullptr;

    auto root = juce::parseXML (text);

    if (root == nullptr || ! hasUniqueAttributes (*root))
        return nullptr;

    return root;
}

} // namespace halvane
