// The saved state: its bytes, what a restore accepts and what it ignores.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Copies the state block into a byte vector, so states can be compared with == and edited byte by
// byte.
Bytes saveState (HalvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return { data, data + block.getSize() };
}

// setStateInformation reports nothing; tests that need to know whether a restore was accepted call
// processor.restoreState directly.
void restoreState (HalvaneProcessor& processor, const Bytes& bytes)
{
    processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
}

// Writes the low byte first into offset..offset+3, and the vector must already hold those bytes.
// 0x21324356 becomes 56 43 32 21, the four bytes the first test expects.
void putLittleEndian32 (Bytes& bytes, size_t offset, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<unsigned char> (value >> (8 * i));
}

/** The wrapping written out by hand: magic, length, text, zero byte. */
Bytes wrap (const std::string& text, juce::uint32 magic = 0x21324356)
{
    // Eight header bytes, the text, then one byte. The vector starts zero-filled, so the trailing
    // zero needs no write. The length field excludes it: "<a/>" gives 13 bytes with a length of 4.
    Bytes bytes (8 + text.size() + 1, 0);
    putLittleEndian32 (bytes, 0, magic);
    putLittleEndian32 (bytes, 4, static_cast<juce::uint32> (text.size()));
    std::copy (text.begin(), text.end(), bytes.begin() + 8);
    return bytes;
}

std::string textOf (const Bytes& state)
{
    // Assumes wrap's layout: skips the 8-byte header and drops the last byte. The state must
    // therefore hold at least 9 bytes.
    return { state.begin() + 8, state.end() - 1 };
}

std::unique_ptr<juce::XmlElement> rootOf (const Bytes& state)
{
    // Returns null when the text is not XML, which is why callers assert the root before using it.
    return juce::parseXML (juce::String::fromUTF8 (textOf (state).c_str()));
}

float plainValue (HalvaneProcessor& processor, const char* id)
{
    // Callers pass only ids from the parameter table, so indexOf never yields -1 here.
    return processor.getPlainValue (static_cast<halvane::params::Index> (halvane::params::indexOf (id)));
}

void setPlain (HalvaneProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    // Plain to normalised before setting: oversample 2.0 becomes 1.0, and outputTrim -7 becomes a
    // fraction of the -12..12 range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The trailing space matters: the saved text is one line, with the declaration and the root
// element separated by exactly one space.
constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

} // namespace

TEST (PluginState, BytesAreMagicLengthSingleLineXmlAndZero)
{
    HalvaneProcessor processor;
    const auto state = saveState (processor);

    // More than 9 bytes guarantees at least one text byte beyond the header and the trailing zero.
    ASSERT_GT (state.size(), 9u);
    EXPECT_EQ (Bytes (state.begin(), state.begin() + 4), (Bytes { 0x56, 0x43, 0x32, 0x21 }));   // "VC2!"
    const auto length = juce::ByteOrder::littleEndianInt (state.data() + 4);
    // Length counts the text only, so it is the total minus the 8 header bytes minus the final
    // zero.
    EXPECT_EQ (length, state.size() - 9);
    EXPECT_EQ (state.back(), 0);

    const auto text = textOf (state);
    EXPECT_EQ (text.rfind (std::string (kHeader) + "<PARAMETERS", 0), 0u) << text.substr (0, 80);
    // No CR or LF and no embedded zero: the text is a single line, and the only zero byte is the
    // terminator.
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.back(), '>');
}

TEST (PluginState, RootCarriesProgramIndexAndPresetName)
{
    HalvaneProcessor processor;
    auto root = rootOf (saveState (processor));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("programIndex"), "0");
    // With no preset loaded, the name attribute is left out altogether rather than written empty.
    EXPECT_FALSE (root->hasAttribute ("presetName"));
    // One "PARAM" per parameter, then the other A/B slot.
    EXPECT_EQ (root->getNumChildElements(), halvane::params::count + 1);
    // The SLOT element is checked at index count, so it must come after every PARAM, not between
    // them.
    EXPECT_EQ (root->getChildElement (halvane::params::count)->getTagName(), "SLOT");

    processor.loadFactoryPreset (12);
    root = rootOf (saveState (processor));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("presetName"), "Electric Crunch");
    EXPECT_EQ (root->getStringAttribute ("programIndex"), "12");
    // Loading a preset also writes its programIndex and its name into the next save.
    EXPECT_EQ (root->getChildByAttribute ("id", "tubeDrive")->getStringAttribute ("value").getFloatValue(), 0.4f);
}

TEST (PluginState, RestoreAcceptsWhatTheRulesAllow)
{
    HalvaneProcessor processor;

    // No programIndex: the program becomes 0; the lower-case root tag is accepted.
    processor.loadFactoryPreset (5);
    restoreState (processor, wrap (std::string (kHeader) + "<parameters><PARAM id=\"inputTrim\" value=\"3.5\"/></parameters>"));
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // A root without presetName clears the previous preset's name instead of keeping it.
    EXPECT_EQ (processor.getPresetName(), "");
    EXPECT_FLOAT_EQ (plainValue (processor, "inputTrim"), 3.5f);

    // A missing parameter takes its default (outputTrim: +2 dB), not its previous value.
    setPlain (processor, "outputTrim", -7.0f);
    // A root with no PARAM children resets every parameter: the 3.5 set by the previous restore
    // returns to 0.
    restoreState (processor, wrap ("<PARAMETERS presetName=\"Mine\" programIndex=\"57\"/>"));
    EXPECT_FLOAT_EQ (plainValue (processor, "outputTrim"), 2.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "inputTrim"), 0.0f);
    EXPECT_EQ (processor.getPresetName(), "Mine");

    // The program index is kept as given, without a range check.
    EXPECT_EQ (processor.getCurrentProgram(), 57);
    // Program 57 lies beyond the 40 factory programs, so it has no name even though it is stored
    // as current.
    EXPECT_EQ (processor.getProgramName (57), "");

    // A length beyond the data is cut to the data.
    auto longer = wrap ("<PARAMETERS programIndex=\"3\"/>");
    putLittleEndian32 (longer, 4, 100000);
    restoreState (processor, longer);
    // Despite the oversized length field, the text up to the end of the data is read and
    // programIndex 3 is applied.
    EXPECT_EQ (processor.getCurrentProgram(), 3);

    // A value that is not a number counts as absent.
    setPlain (processor, "tubeBias", 0.9f);
    restoreState (processor, wrap ("<PARAMETERS><PARAM id=\"tubeBias\" value=\"nan\"/></PARAMETERS>"));
    // tubeBias falls back to its default of 0.5, not to the 0.9 set just before.
    EXPECT_FLOAT_EQ (plainValue (processor, "tubeBias"), 0.5f);
}

TEST (PluginState, ProgramIndexReadsLeadingDigitsAfterAnOptionalSign)
{
    // Reading stops at the first non-digit ("12abc" and "1.9" give 12 and 1), and leading spaces
    // are not skipped (" 5" gives 0). Values past int saturate at the int limits.
    const struct { const char* text; int expected; } cases[] = {
        { "12", 12 }, { "-3", -3 }, { "+7", 7 }, { "12abc", 12 }, { "007", 7 }, { "abc", 0 },
        { "", 0 }, { "-", 0 }, { " 5", 0 }, { "1.9", 1 },
        { "99999999999", std::numeric_limits<int>::max() }, { "-99999999999", std::numeric_limits<int>::min() },
    };

    HalvaneProcessor processor;
    for (const auto& c : cases)
    {
        // Program 9 is reloaded each time, so an expected 0 must come from the restore and not be
        // left over from the previous case.
        processor.loadFactoryPreset (9);
        restoreState (processor, wrap (std::string ("<PARAMETERS programIndex=\"") + c.text + "\"/>"));
        EXPECT_EQ (processor.getCurrentProgram(), c.expected) << '"' << c.text << '"';
    }
}

TEST (PluginState, UnknownChildrenAndAttributesStayInTheTree)
{
    HalvaneProcessor processor;
    // An unknown PARAM id, a foreign element and an extra root attribute do not block the restore,
    // and the known tubeDrive beside them still applies.
    restoreState (processor, wrap ("<PARAMETERS extra=\"kept\"><PARAM id=\"notAParameter\" value=\"1\"/>"
                                   "<Other a=\"b\"/><PARAM id=\"tubeDrive\" value=\"0.25\"/></PARAMETERS>"));
    EXPECT_FLOAT_EQ (plainValue (processor, "tubeDrive"), 0.25f);

    const auto root = rootOf (saveState (processor));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("extra"), "kept");
    EXPECT_NE (root->getChildByAttribute ("id", "notAParameter"), nullptr);
    EXPECT_NE (root->getChildByName ("Other"), nullptr);
    // A save writes a PARAM for every parameter, even though the restored tree listed only
    // tubeDrive.
    for (const auto& info : halvane::params::kParameters)
        EXPECT_NE (root->getChildByAttribute ("id", info.id), nullptr) << info.id;
}

TEST (PluginState, MalformedDataLeavesTheStateByteIdentical)
{
    // On its own this text would restore; each case below breaks it in one way, so a rejection
    // points at that one change.
    const std::string valid = std::string (kHeader) + "<PARAMETERS programIndex=\"4\"><PARAM id=\"inputTrim\" value=\"5\"/></PARAMETERS>";

    auto zeroLength = wrap (valid);
    putLittleEndian32 (zeroLength, 4, 0);
    auto negativeLength = wrap (valid);
    // Read as a signed 32-bit length, 0xffffffff is -1.
    putLittleEndian32 (negativeLength, 4, 0xffffffffu);
    auto truncated = wrap (valid);
    truncated.resize (truncated.size() - 20);   // the length now runs past the data: cut, unparsable
    auto shortLength = wrap (valid);
    // 13 is the length of "</PARAMETERS>", so the length field ends exactly before the closing
    // tag.
    putLittleEndian32 (shortLength, 4, static_cast<juce::uint32> (valid.size() - 13));   // cuts the closing tag
    const std::string plain = valid;
    const auto full = wrap (valid);

    const struct { const char* what; Bytes bytes; } cases[] = {
        { "empty", {} },
        { "eight bytes", Bytes (full.begin(), full.begin() + 8) },
        { "wrong magic", wrap (valid, 0x21324357) },
        { "zero length", zeroLength },
        { "negative length", negativeLength },
        { "garbage text", wrap ("<<<not xml>>>") },
        { "no root element", wrap (kHeader) },
        { "foreign root", wrap ("<FOREIGN programIndex=\"4\"><PARAM id=\"inputTrim\" value=\"5\"/></FOREIGN>") },
        { "plain XML without header", Bytes (plain.begin(), plain.end()) },
        { "data shorter than the length", truncated },
        { "length shorter than the text", shortLength },
        { "malformed UTF-8", wrap ("<PARAMETERS presetName=\"\xc0\xaf\" programIndex=\"4\"/>") },
        { "processing instruction in the root (hangs JUCE 7's parser)", wrap ("<PARAMETERS><?pi?>4</PARAMETERS>") },
        { "DOCTYPE", wrap ("<!DOCTYPE PARAMETERS><PARAMETERS programIndex=\"4\"/>") },
        { "repeated attribute", wrap ("<PARAMETERS programIndex=\"4\" programIndex=\"5\"/>") },
    };

    HalvaneProcessor processor;
    processor.loadFactoryPreset (12);
    setPlain (processor, "outputTrim", -3.0f);
    // The baseline is a loaded preset plus an edited outputTrim, so a failed restore that fell
    // back to defaults or to a program would change the bytes.
    const auto before = saveState (processor);

    for (const auto& c : cases)
    {
        // Each bad input must be rejected through restoreState and must then also leave the saved
        // bytes unchanged through the host's setStateInformation path.
        EXPECT_FALSE (processor.restoreState (c.bytes.data(), static_cast<int> (c.bytes.size()))) << c.what;
        restoreState (processor, c.bytes);
        EXPECT_EQ (saveState (processor), before) << c.what;
    }

    // Null data with a non-zero size is ignored and not read.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (saveState (processor), before) << "null data";
}

TEST (PluginState, RoundTripIsByteIdentical)
{
    HalvaneProcessor source;
    source.loadFactoryPreset (33);
    setPlain (source, "eqLowFreq", 123.4f);
    setPlain (source, "temperature", 61.3f);
    setPlain (source, "oversample", 2.0f);
    setPlain (source, "msMode", 1.0f);
    // The name holds a tab, a newline, XML-special characters and non-ASCII text, all of which
    // must be escaped so the saved text stays on one line and survives a restore.
    source.setPresetName (juce::String::fromUTF8 ("Tab\tline\nbreak & <markup> \"quoted\" \xc3\xbc\xe2\x82\xac"));
    const auto saved = saveState (source);
    EXPECT_EQ (textOf (saved).find_first_of ("\r\n"), std::string::npos);

    HalvaneProcessor restored;
    EXPECT_TRUE (restored.restoreState (saved.data(), static_cast<int> (saved.size())));
    // Saving the restored instance must give identical bytes, so nothing in the output may depend
    // on the instance.
    EXPECT_EQ (saveState (restored), saved);
    EXPECT_EQ (restored.getPresetName(), source.getPresetName());
    EXPECT_EQ (restored.getCurrentProgram(), 33);
    for (const auto& info : halvane::params::kParameters)
        EXPECT_EQ (plainValue (restored, info.id), plainValue (source, info.id)) << info.id;
}
