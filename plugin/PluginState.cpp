#include "plugin/PluginProcessor.h"

#include "plugin/AtomicFileWriter.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PresetNames.h"
#include "plugin/RegularFiles.h"
#include "plugin/XmlText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The processor's persistence: the saved state, the factory presets and the user preset files.
// Message thread (or the host's state thread); never the audio thread.

namespace params = halvane::params;

namespace
{

// The saved state is the parameter tree as single-line XML in the usual XML-in-binary wrapping:
//   offset 0  magic "VC2!" (0x21324356, little-endian)
//   offset 4  length L of the text in bytes (little-endian; total size - 9)
//   offset 8  the UTF-8 text: the XML declaration, one space, the root element
//   offset 8+L a zero byte
// Written and read here rather than by the framework, so the bytes and the acceptance rules do
// not depend on the framework's version.
constexpr juce::uint32 kStateMagic = 0x21324356;
constexpr size_t kHeaderBytes = 8;

const juce::Identifier kPresetNameAttribute { "presetName" };
const juce::Identifier kProgramIndexAttribute { "programIndex" };
const juce::Identifier kParameterValueAttribute { "value" };
// "1" while the matched-loudness compare is on; absent when it is off. A setting of the session,
// never of a preset: it is kept out of the parameter tree, so preset files neither carry nor set it.
const juce::Identifier kLoudnessMatchAttribute { "loudnessMatch" };

juce::uint32 readLittleEndian32 (const unsigned char* bytes) noexcept
{
    return static_cast<juce::uint32> (bytes[0]) | (static_cast<juce::uint32> (bytes[1]) << 8)
         | (static_cast<juce::uint32> (bytes[2]) << 16) | (static_cast<juce::uint32> (bytes[3]) << 24);
}

void writeLittleEndian32 (char* bytes, juce::uint32 value) noexcept
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char> ((value >> (8 * i)) & 0xffu);
}

void writeWrappedXml (const juce::XmlElement& xml, juce::MemoryBlock& dest)
{
    const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine());
    const auto textBytes = text.getNumBytesAsUTF8();

    dest.setSize (kHeaderBytes + textBytes + 1, false);
    auto* bytes = static_cast<char*> (dest.getData());
    writeLittleEndian32 (bytes, kStateMagic);
    writeLittleEndian32 (bytes + 4, static_cast<juce::uint32> (dest.getSize() - 9));
    std::memcpy (bytes + kHeaderBytes, text.toRawUTF8(), textBytes);
    bytes[kHeaderBytes + textBytes] = 0;
}

std::unique_ptr<juce::XmlElement> parseUtf8Xml (const void* data, size_t numBytes)
{
    const auto text = halvane::stringFromUtf8 (data, numBytes);
    return text.has_value() ? halvane::parseUntrustedXml (*text) : nullptr;
}

std::unique_ptr<juce::XmlElement> readWrappedXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= static_cast<int> (kHeaderBytes))
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (readLittleEndian32 (bytes) != kStateMagic)
        return {};

    const auto length = static_cast<juce::int32> (readLittleEndian32 (bytes + 4));

    if (length <= 0)
        return {};

    const auto available = static_cast<size_t> (sizeInBytes) - kHeaderBytes;
    return parseUtf8Xml (bytes + kHeaderBytes, std::min (static_cast<size_t> (length), available));
}

/** Leading decimal digits after an optional sign; no digits give 0. Saturates instead of overflowing. */
int parseProgramIndex (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    constexpr juce::int64 limit = juce::int64 (std::numeric_limits<int>::max()) + 1;
    juce::int64 magnitude = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = std::min (magnitude * 10 + (c - '0'), limit);

    const auto value = negative ? -magnitude : std::min (magnitude, limit - 1);
    return static_cast<int> (value);
}

/** Replaces the parameter state with the tree built from root, whatever root's tag. Parameters
    without a child take their defaults; unknown children and attributes stay in the tree. */
void replaceParameterState (juce::AudioProcessorValueTreeState& apvts, const juce::XmlElement& root)
{
    // The tree keeps the state's own type, so that what is saved next is always accepted when it
    // is restored, even after a preset file with another root tag was loaded.
    juce::ValueTree tree (apvts.state.getType());
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (root), nullptr);
    tree.removeProperty (kLoudnessMatchAttribute, nullptr);
    // The A/B slots belong to the session, as the match does; the saved state carries them beside
    // the parameters (PluginSession.cpp).
    tree.removeProperty ("activeSlot", nullptr);
    for (auto slot = tree.getChildWithName ("SLOT"); slot.isValid(); slot = tree.getChildWithName ("SLOT"))
        tree.removeChild (slot, nullptr);

    // A value that is not a number ("nan") would reach the audio thread as NaN: treat it as absent.
    for (auto child : tree)
        if (child.hasProperty (kParameterValueAttribute)
            && std::isnan (static_cast<double> (child.getProperty (kParameterValueAttribute))))
            child.removeProperty (kParameterValueAttribute, nullptr);

    apvts.replaceState (tree);
}

std::unique_ptr<juce::XmlElement> parsePresetBytes (const void* data, size_t numBytes)
{
    // Text editors may add a byte-order mark or save UTF-16.
    const auto text = halvane::stringFromTextFileBytes (data, numBytes);
    return text.has_value() ? halvane::parseUntrustedXml (*text) : nullptr;
}

/** File names of the user presets: regular files ending in ".xml" in any case, small enough to be
    one, in listing order. */
std::vector<juce::String> userPresetFileNames (const juce::File& dir)
{
    return halvane::listRegularFiles (dir, halvane::kPresetFileExtension, halvane::kMaxPresetFileBytes);
}

juce::String presetNameOfFile (const juce::String& fileName)
{
    return fileName.dropLastCharacters (static_cast<int> (std::strlen (halvane::kPresetFileExtension)));
}

} // namespace

//==============================================================================
void HalvaneProcessor::loadFactoryPreset (int index)
{
    if (index < 0 || index >= halvane::kNumFactoryPresets)
        return;

    const auto& preset = halvane::kFactoryPresets[static_cast<size_t> (index)];
    currentProgram.store (index, std::memory_order_relaxed);
    setPresetName (juce::String::fromUTF8 (preset.name));

    const auto numValues = preset.values != nullptr ? preset.numValues : 0;

    // Every parameter goes back to its default first, so that a preset sounds the same whatever was
    // loaded or set before it (oversampling aside, see keepsOversampling). The final value of each
    // parameter is worked out first and written once, so neither the host nor the audio thread
    // sees a default in between.
    halvane::PlainValues target {};
    std::array<bool, params::count> touched {};
    for (int i = 0; i < params::count; ++i)
    {
        const auto slot = static_cast<size_t> (i);
        if (! halvane::keepsOversampling (preset) || i != params::oversample)
            if (auto* parameter = apvts.getParameter (params::id (static_cast<params::Index> (i))))
            {
                target[slot] = parameter->convertFrom0to1 (parameter->getDefaultValue());
                touched[slot] = true;
            }
    }

    // Plain values; the parameter snaps them to its interval as they are written.
    for (int i = 0; i < numValues; ++i)
    {
        const auto& pv = preset.values[i];
        const int parameterIndex = params::indexOf (pv.paramId);
        if (parameterIndex < 0)
            continue;
        const auto slot = static_cast<size_t> (parameterIndex);
        target[slot] = pv.value;
        touched[slot] = true;
    }

    applyPlainValues (target, touched);
    markPresetLoaded();
}

//==============================================================================
void HalvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto xml = apvts.copyState().createXml();

    if (xml == nullptr)
        return;

    const auto name = getPresetName();
    if (name.isNotEmpty())
        xml->setAttribute (kPresetNameAttribute, name);
    xml->setAttribute (kProgramIndexAttribute, getCurrentProgram());
    if (isLoudnessMatchOn())
        xml->setAttribute (kLoudnessMatchAttribute, 1);
    writeOtherSlot (*xml);

    writeWrappedXml (*xml, destData);
}

void HalvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool HalvaneProcessor::restoreState (const void* data, int sizeInBytes)
{
    // Anything malformed is ignored and leaves the instance as it was.
    const auto xml = readWrappedXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return false;

    setPresetName (xml->getStringAttribute (kPresetNameAttribute));
    currentProgram.store (parseProgramIndex (xml->getStringAttribute (kProgramIndexAttribute)),
                          std::memory_order_relaxed);
    setLoudnessMatch (xml->getIntAttribute (kLoudnessMatchAttribute) == 1);
    {
        const ScopedParameterWrite write (*this);
        replaceParameterState (apvts, *xml);
    }
    markPresetLoaded();
    restoreSlots (*xml);
    history.clear();   // a restored session starts a history of its own
    return true;
}

//==============================================================================
juce::File HalvaneProcessor::getUserPresetsDir() const
{
    if (userPresetsDirOverride.getFullPathName().isNotEmpty())
        return userPresetsDirOverride;

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Halvane Presets");
}

void HalvaneProcessor::setUserPresetsDir (const juce::File& folder) { userPresetsDirOverride = folder; }

juce::StringArray HalvaneProcessor::getUserPresetNames() const
{
    // Listing order as the file system gives it; hidden files are included like any other.
    juce::StringArray names;
    for (const auto& fileName : userPresetFileNames (getUserPresetsDir()))
        names.add (presetNameOfFile (fileName));
    return names;
}

juce::String HalvaneProcessor::loadUserPreset (int position)
{
    // A fresh listing: the position refers to the folder as it is now. The file is opened under
    // the name it was listed with, so "Foo.XML" loads as well as "Foo.xml".
    const auto dir = getUserPresetsDir();
    const auto fileNames = userPresetFileNames (dir);

    if (position < 0 || static_cast<size_t> (position) >= fileNames.size())
        return {};

    // The preset's name becomes the one the instance shows (and saves with the session), as a
    // factory preset's does; the program stays.
    const auto& fileName = fileNames[static_cast<size_t> (position)];
    const auto name = presetNameOfFile (fileName);
    if (loadPresetFile (halvane::directChildFile (dir, fileName)))
        setPresetName (name);
    return name;
}

bool HalvaneProcessor::loadPresetFile (const juce::File& file)
{
    // Only a regular file, and never more than the limit, whatever size the file system reports.
    const auto bytes = halvane::readRegularFile (file, halvane::kMaxPresetFileBytes);
    return bytes.has_value() && loadPresetBytes (bytes->getData(), bytes->getSize());
}

bool HalvaneProcessor::loadPresetBytes (const void* data, size_t numBytes)
{
    const auto xml = parsePresetBytes (data, numBytes);

    if (xml == nullptr)
        return false;

    {
        const ScopedParameterWrite write (*this);
        replaceParameterState (apvts, *xml);
    }
    markPresetLoaded();
    return true;
}

void HalvaneProcessor::saveUserPreset (const juce::String& name)
{
    const auto dir = getUserPresetsDir();
    const auto file = halvane::presetFileFor (dir, name);

    if (file.getFullPathName().isEmpty())
        return;

    if (! dir.exists() && dir.createDirectory().failed())
        return;

    const auto xml = apvts.copyState().createXml();

    if (xml != nullptr)
        halvane::replaceFileContents (file, xml->toString());   // default format: declaration, CR LF, indented
    markPresetLoaded();
}
