#include "plugin/PresetNames.h"

namespace halvane
{

namespace
{

constexpr juce::juce_wchar kReplacement = '_';

bool isUnsafeInFileName (juce::juce_wchar c) noexcept
{
    const auto code = static_cast<juce::uint32> (c);

    if (code < 0x20 || (code >= 0x7f && code <= 0x9f))   // C0, DEL, C1 controls
        return true;

    if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))   // not a character at all
        return true;

    switch (c)
    {
        case '/': case '\\':                                      // separators
        case '<': case '>': case ':': case '"': case '|': case '?': case '*':   // forbidden on Windows
            return true;
        default:
            return false;
    }
}

bool isWindowsDeviceName (const juce::String& name)
{
    // Windows reserves these whatever follows the first dot ("nul.txt", "COM1.xml").
    const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;

    if (base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT")))
    {
        const auto digit = base[3];
        // Windows also treats the superscript digits 1, 2 and 3 as port numbers.
        return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
    }

    return false;
}

juce::String cutToBytes (const juce::String& text, int maxBytes)
{
    juce::String result;
    size_t used = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        used += juce::CharPointer_UTF8::getBytesRequiredFor (c);

        if (used > static_cast<size_t> (maxBytes))
            break;

        result += juce::String::charToString (c);
    }

    return result;
}

/** Windows drops trailing dots and spaces ("name." and "name" are one file); the cut may also
    have left white space at the end. */
juce::String withoutTrailingDotsAndSpaces (juce::String text)
{
    for (auto shorter = text.trimEnd().trimCharactersAtEnd (". "); shorter != text;
         shorter = text.trimEnd().trimCharactersAtEnd (". "))
        text = shorter;

    return text;
}

} // namespace

juce::String sanitisePresetName (const juce::String& typedName)
{
    juce::String name;
    const auto trimmed = typedName.trim();
    auto p = trimmed.getCharPointer();

    // Every character takes at least one byte, so the cut below never keeps more characters than
    // this; looking no further keeps a pasted megabyte cheap.
    for (int i = 0; i <= kMaxPresetNameBytes && ! p.isEmpty(); ++i)
    {
        const auto c = p.getAndAdvance();
        name += juce::String::charToString (isUnsafeInFileName (c) ? kReplacement : c);
    }

    if (name.startsWithChar ('.'))   // hidden files, "." and ".."
        name = juce::String::charToString (kReplacement) + name.substring (1);

    if (isWindowsDeviceName (name))
        name = juce::String::charToString (kReplacement) + name;

    return withoutTrailingDotsAndSpaces (cutToBytes (name, kMaxPresetNameBytes));
}

juce::File directChildFile (const juce::File& folder, const juce::String& fileName)
{
    if (folder.getFullPathName().isEmpty() || fileName.isEmpty() || fileName == "." || fileName == ".."
        || fileName.containsAnyOf ("/\\"))
        return {};

    const juce::File child (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);

    if (child.getParentDirectory() != folder || child.getFileName() != fileName)
        return {};

    return child;
}

juce::File presetFileFor (const juce::File& folder, const juce::String& typedName)
{
    const auto name = sanitisePresetName (typedName);

    if (name.isEmpty())
        return {};

    return directChildFile (folder, name + kPresetFileExtension);
}

} // namespace halvane
