// loadPresetFile on a file holding arbitrary bytes. Invariants: no crash or sanitizer report; a
// file that does not load leaves the saved state byte-identical; one that loads leaves legal
// parameter values and a state that restores to itself.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/ScopedTempFolder.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{

const juce::File& presetFile()
{
    // A folder of this process's own, so that fuzzers running side by side never share the file.
    static const halvane::test::ScopedTempFolder folder ("halvane-fuzz-preset");
    static const juce::File file = folder.get().getChildFile ("preset.xml");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = halvane::fuzz::processor();
    const auto& file = presetFile();
    HALVANE_FUZZ_CHECK (file.replaceWithData (data, size), "cannot write the temporary preset file");

    const auto before = halvane::fuzz::saveState (processor);
    const auto programBefore = processor.getCurrentProgram();
    const auto nameBefore = processor.getPresetName();

    const bool loaded = processor.loadPresetFile (file);
    HALVANE_FUZZ_CHECK (processor.getCurrentProgram() == programBefore, "a preset file changed the program");
    HALVANE_FUZZ_CHECK (processor.getPresetName() == nameBefore, "a preset file changed the preset name");

    if (loaded)
        halvane::fuzz::checkAcceptedState (processor);   // (its state round trip may set both)
    else
        HALVANE_FUZZ_CHECK (halvane::fuzz::saveState (processor) == before, "unloadable file changed the instance");

    return 0;
}
