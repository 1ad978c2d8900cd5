#pragma once

// Reading XML that comes from outside: a host's saved state, a preset file someone sent.
//
// The framework's text and XML classes assume well-formed input. With malformed UTF-8, JUCE 7's
// string construction can write past its buffer; its XML parser loops forever on a processing
// instruction inside an element followed by text, recurses once per nesting level (a deeply
// nested document overflows the stack), reads files named by a DTD's external entities, and
// turns numeric character references beyond Unicode into broken UTF-8. Everything from outside
// therefore passes through these checks first, and what fails them counts as unparsable.
// Pure functions; any thread (they are used on the message thread).

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace halvane
{

/** Most elements accepted in one document (counted as '<' characters, which bound them). The
    plug-in's documents have about fifty; the limit keeps the framework's recursive parser and
    tree conversions, which recurse once per nesting level, far from any stack limit. */
inline constexpr int kMaxXmlElements = 1024;

/** The bytes up to the first zero byte (or all of them) as a String, when they are well-formed
    UTF-8: no truncated or stray sequences, no overlong forms, nothing above U+10FFFF. */
std::optional<juce::String> stringFromUtf8 (const void* data, size_t numBytes);

/** The contents of a text file: UTF-8 with or without a byte-order mark, or UTF-16 with one. */
std::optional<juce::String> stringFromTextFileBytes (const void* data, size_t numBytes);

/** Parses the text with the framework's parser after refusing what that parser cannot take
    safely: "<!" other than a comment or CDATA (a DOCTYPE, an entity declaration), a processing
    instruction other than a leading XML declaration, a numeric character reference that is not
    1 to 7 decimal or 1 to 6 hexadecimal digits naming a character from U+0001 to U+10FFFF, and
    more than kMaxXmlElements '<' characters; and, once parsed, an element that repeats an
    attribute. Returns the root element, or nullptr. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

} // namespace halvane
