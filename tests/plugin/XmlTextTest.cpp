// The guards in front of the framework's text and XML parsing for data from outside.
#include "plugin/XmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Passes the pointer and size rather than a C string, so bytes after an embedded zero still reach
// the decoder.
std::optional<juce::String> fromBytes (const std::string& bytes)
{
    return halvane::stringFromUtf8 (bytes.data(), bytes.size());
}

} // namespace

TEST (XmlText, Utf8IsAcceptedOnlyWhenWellFormed)
{
    // Each case pairs a byte sequence with whether it must decode; `what` labels the case in a
    // failure message.
    const struct { const char* what; std::string bytes; bool valid; } cases[] = {
        { "ASCII", "plain", true },
        { "two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8", true },
        { "highest code point", "\xf4\x8f\xbf\xbf", true },
        { "stops at a zero byte", std::string ("ok\0\xff", 4), true },
        { "stray continuation byte", "a\x80", false },
        { "truncated sequence at the end", "a\xe2\x82", false },
        { "lead byte followed by a lead byte", "\xc3\xc3", false },
        { "overlong zero", "\xc0\x80", false },
        { "overlong slash", "\xe0\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "five-byte form", "\xf8\x88\x80\x80\x80", false },
        { "0xff", "\xff", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fromBytes (c.bytes).has_value(), c.valid) << c.what;

    // Decoding ends at the zero byte, so the invalid byte after it is never checked and only the
    // text before it is returned.
    EXPECT_EQ (*fromBytes (std::string ("ok\0\xff", 4)), "ok");
    // A valid two-byte sequence must come back as one character, not as two separate bytes.
    EXPECT_EQ (*fromBytes ("\xc3\xa9"), juce::String::charToString (0xe9));
}

TEST (XmlText, TextFilesMayCarryAByteOrderMarkOrBeUtf16)
{
    const std::string utf8Bom = "\xef\xbb\xbf<A/>";
    // The leading byte-order mark is dropped and the rest is decoded as UTF-8.
    EXPECT_EQ (*halvane::stringFromTextFileBytes (utf8Bom.data(), utf8Bom.size()), "<A/>");

    // Little-endian UTF-16: the mark, then each ASCII character followed by a zero byte; the
    // braced array has no terminator, so sizeof gives all ten bytes.
    const char utf16le[] = { '\xff', '\xfe', '<', 0, 'A', 0, '/', 0, '>', 0 };
    EXPECT_EQ (*halvane::stringFromTextFileBytes (utf16le, sizeof (utf16le)), "<A/>");

    // Big-endian puts the zero byte first; a different element name shows this is decoded, not
    // reused from the previous case.
    const char utf16be[] = { '\xfe', '\xff', 0, '<', 0, 'B', 0, '/', 0, '>' };
    EXPECT_EQ (*halvane::stringFromTextFileBytes (utf16be, sizeof (utf16be)), "<B/>");

    // A byte-order mark does not exempt the rest from the UTF-8 check: one invalid sequence in an
    // attribute empties the whole result.
    const std::string badUtf8 = "\xef\xbb\xbf<A x=\"\xc0\xaf\"/>";
    EXPECT_FALSE (halvane::stringFromTextFileBytes (badUtf8.data(), badUtf8.size()).has_value());
}

TEST (XmlText, ParsesOrdinaryDocuments)
{
    // Each document must parse despite a declaration, CR LF line ends and leading whitespace,
    // entities, comments or CDATA.
    for (const auto* text : {
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS><PARAM id=\"a\" value=\"1\"/></PARAMETERS>",
             "\r\n  <?xml version=\"1.0\"?>\r\n\r\n<PARAMETERS>\r\n  <PARAM id=\"a\" value=\"1\"/>\r\n</PARAMETERS>\r\n",
             "<P name=\"a &amp; b &lt; &#233; &#x1F3B8;\"><!-- a comment --><![CDATA[<raw>]]></P>",
         })
        EXPECT_NE (halvane::parseUntrustedXml (text), nullptr) << text;

    const auto root = halvane::parseUntrustedXml ("<P name=\"&#233;&#x1F3B8;\"/>");
    ASSERT_NE (root, nullptr);
    // Decimal and hexadecimal character references must expand to the same text as their UTF-8
    // form.
    EXPECT_EQ (root->getStringAttribute ("name"), juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\x8e\xb8"));
}

TEST (XmlText, RefusesWhatTheParserCannotTakeSafely)
{
    // With kMaxXmlElements children, the '<' count is kMaxXmlElements + 2: one for "<P>", one per
    // child, one for "</P>".
    const juce::String manyElements = "<P>" + juce::String::repeatedString ("<C/>", halvane::kMaxXmlElements) + "</P>";

    const struct { const char* what; juce::String text; } cases[] = {
        // JUCE 7.0.5's parser loops forever on these two.
        { "processing instruction inside an element", "<S><?" "?>>" },
        { "processing instruction then text", "<P><?pi x?>text</P>" },
        { "processing instruction after the root", "<P/><?pi?>" },
        { "second declaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><P/>" },
        { "DOCTYPE", "<!DOCTYPE P [<!ENTITY e SYSTEM \"/etc/passwd\">]><P>&e;</P>" },
        { "DOCTYPE inside a comment", "<P><!-- <!DOCTYPE P> --></P>" },
        { "entity declaration", "<P><!ENTITY e \"x\"></P>" },
        { "character reference beyond Unicode", "<P a=\"&#x110000;\"/>" },
        { "character reference to zero", "<P a=\"&#0;\"/>" },
        { "character reference to a surrogate", "<P a=\"&#xD800;\"/>" },
        { "character reference too long", "<P a=\"&#99999999;\"/>" },
        { "character reference without digits", "<P a=\"&#;\"/>" },
        { "character reference without semicolon", "<P a=\"&#65\"/>" },
        { "repeated attribute", "<P><C id=\"a\" value=\"1\" id=\"b\"/></P>" },
        { "deep nesting", juce::String::repeatedString ("<a>", 2000) + juce::String::repeatedString ("</a>", 2000) },
        { "too many elements", manyElements },
        { "not XML at all", "just text" },
        { "empty", "" },
    };

    // Refusal is reported as a null pointer, whatever the cause.
    for (const auto& c : cases)
        EXPECT_EQ (halvane::parseUntrustedXml (c.text), nullptr) << c.what;

    // The limit counts '<' characters, closing tags included.
    const juce::String justEnough = "<P>" + juce::String::repeatedString ("<C/>", halvane::kMaxXmlElements - 2) + "</P>";
    // Here the count is 1 + (kMaxXmlElements - 2) + 1 = kMaxXmlElements, so a document exactly at
    // the limit is accepted.
    EXPECT_NE (halvane::parseUntrustedXml (justEnough), nullptr);
}
