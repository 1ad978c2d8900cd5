// The preset-name rule with arbitrary text. Invariants: the stored name is at most
// kMaxPresetNameBytes, holds no separator, control or Windows-forbidden character, does not start
// with a dot nor end with a dot or space, is stable (sanitising it again changes nothing), and its
// file is a direct child of the preset folder.
#include "plugin/PresetNames.h"
#include "plugin/XmlText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File folder ("/presets/Halvane Presets");

    // Names come from a text field: valid Unicode text.
    const auto text = halvane::stringFromUtf8 (data, size);
    if (! text.has_value())
        return 0;

    const auto& typed = *text;
    const auto name = halvane::sanitisePresetName (typed);
    const auto file = halvane::presetFileFor (folder, typed);

    if (name.isEmpty())
    {
        HALVANE_FUZZ_CHECK (typed.trim().isEmpty(), "a non-blank name was refused");
        HALVANE_FUZZ_CHECK (file == juce::File(), "an empty name gave a file");
        return 0;
    }

    HALVANE_FUZZ_CHECK (static_cast<int> (name.getNumBytesAsUTF8()) <= halvane::kMaxPresetNameBytes, "name too long");
    HALVANE_FUZZ_CHECK (! name.containsAnyOf ("/\\<>:\"|?*"), "forbidden character kept");
    for (auto c : name)
        HALVANE_FUZZ_CHECK (c >= 0x20 && ! (c >= 0x7f && c <= 0x9f), "control character kept");
    HALVANE_FUZZ_CHECK (! name.startsWithChar ('.') && ! name.endsWithChar ('.') && ! name.endsWithChar (' '),
                        "leading dot or trailing dot/space kept");
    HALVANE_FUZZ_CHECK (halvane::sanitisePresetName (name) == name, "sanitising is not stable");
    HALVANE_FUZZ_CHECK (file.getParentDirectory() == folder, "file outside the preset folder");
    HALVANE_FUZZ_CHECK (file.getFileName() == name + ".xml", "file name differs from the stored name");
    return 0;
}
