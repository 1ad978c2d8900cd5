/*
 * Keeps the editor's zoom choice in a small XML file and maps zoom percentages to window sizes.
 * loadPercent and storePercent both find the file through settingsFile(), which prefers a
 * per-process override to the per-user default. Both read it through readSettings, which accepts
 * only a regular file of at most kMaxSettingsBytes whose root element is tagged kRootTag.
 * storePercent edits the element it read, so attributes it does not know survive, and passes the
 * text to replaceFileContents for a one-step replace.
 */
#include "plugin/EditorZoom.h"

#include "plugin/AtomicFileWriter.h"
#include "plugin/RegularFiles.h"
#include "plugin/Sections.h"
#include "plugin/XmlText.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace halvane::zoom
{

namespace
{
constexpr const char* kRootTag = "HalvaneEditorSettings";
constexpr const char* kZoomAttribute = "zoom";

/** A settings file holds one short element; anything larger is not one. */
constexpr size_t kMaxSettingsBytes = 64 * 1024;

// Function-local static, so the override exists before its first use; an empty path means no
// override, which settingsFile() tests.
juce::File& overrideFile()
{
    static juce::File file;   // message thread; empty = defaultSettingsFile()
    return file;
}

bool isChoice (int percent) noexcept
{
    // Only exact members of kPercents count: 60 is refused although it lies between 50 and 75.
    return std::find (kPercents.begin(), kPercents.end(), percent) != kPercents.end();
}

/** The settings element as stored, or nullptr when there is none or it cannot be read. */
std::unique_ptr<juce::XmlElement> readSettings (const juce::File& file)
{
    const auto bytes = readRegularFile (file, kMaxSettingsBytes);
    if (! bytes.has_value())
        return nullptr;

    const auto text = stringFromTextFileBytes (bytes->getData(), bytes->getSize());
    auto xml = text.has_value() ? parseUntrustedXml (*text) : nullptr;
    // A well-formed file whose root has another tag counts as unreadable, so storePercent then
    // starts a fresh element instead of editing it.
    return xml != nullptr && xml->hasTagName (kRootTag) ? std::move (xml) : nullptr;
}
} // namespace

int width (int percent) noexcept
{
    // Integer division truncates: with a 1440 design width, 75 gives 1440 * 75 / 100 = 1080.
    return editor::kDesignWidth * percent / 100;
}

int height (int percent) noexcept
{
    return editor::kDesignHeight * percent / 100;
}

int percentShownAt (int editorWidth) noexcept
{
    // The first zoom within tolerance wins; with a 1440 design width, widths 1078 to 1082 read as
    // 75, while 1083 reads as 0.
    for (const auto percent : kPercents)
        if (std::abs (editorWidth - width (percent)) <= kMatchTolerancePixels)
            return percent;
    return 0;
}

juce::File defaultSettingsFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #if JUCE_MAC
    folder = folder.getChildFile ("Application Support");
   #endif
    return folder.getChildFile ("Halvane").getChildFile ("editor.settings");
}

void setSettingsFile (const juce::File& file)
{
    overrideFile() = file;
}

juce::File settingsFile()
{
    const auto& file = overrideFile();
    return file.getFullPathName().isNotEmpty() ? file : defaultSettingsFile();
}

int loadPercent()
{
    const auto xml = readSettings (settingsFile());
    if (xml == nullptr)
        return kDefaultPercent;

    // The exact text of a choice: "75", not "75.0" or "75 %".
    const auto text = xml->getStringAttribute (kZoomAttribute);
    for (const auto percent : kPercents)
        if (text == juce::String (percent))
            return percent;
    return kDefaultPercent;
}

bool storePercent (int percent)
{
    const auto file = settingsFile();
    // A directory or device at the path is refused before anything is read; a missing file is
    // allowed and gets created.
    if (! isChoice (percent) || (file.exists() && ! isRegularFile (file)))
        return false;

    auto xml = readSettings (file);
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> (kRootTag);
    xml->setAttribute (kZoomAttribute, percent);

    const auto folder = file.getParentDirectory();
    // The folder is made only when absent, and a failure there ends the store before any temporary
    // file exists.
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return false;
    return replaceFileContents (file, xml->toString());
}

} // namespace halvane::zoom
