// setStateInformation with arbitrary bytes. Invariants: no crash or sanitizer report; input that
// the state rules reject leaves the saved state byte-identical; accepted input leaves legal
// parameter values and a state that restores to itself.
#include "plugin/XmlText.h"
#include "tests/fuzz/FuzzSupport.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{

juce::uint32 littleEndian32 (const uint8_t* bytes)
{
    return static_cast<juce::uint32> (bytes[0]) | (static_cast<juce::uint32> (bytes[1]) << 8)
         | (static_cast<juce::uint32> (bytes[2]) << 16) | (static_cast<juce::uint32> (bytes[3]) << 24);
}

/** The acceptance rules, restated independently of the implementation. */
bool isAcceptable (const uint8_t* data, size_t size)
{
    if (size <= 8 || littleEndian32 (data) != 0x21324356u)
        return false;

    const auto length = static_cast<juce::int32> (littleEndian32 (data + 4));
    if (length <= 0)
        return false;

    // The text must be well-formed UTF-8 that the guarded parser accepts (plugin/XmlText.h).
    const auto text = halvane::stringFromUtf8 (data + 8, std::min (static_cast<size_t> (length), size - 8));
    const auto root = text.has_value() ? halvane::parseUntrustedXml (*text) : nullptr;
    return root != nullptr && root->getTagName().equalsIgnoreCase ("PARAMETERS");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (INT_MAX))
        return 0;

    auto& processor = halvane::fuzz::processor();
    const auto before = halvane::fuzz::saveState (processor);
    processor.setStateInformation (data, static_cast<int> (size));

    if (! isAcceptable (data, size))
        HALVANE_FUZZ_CHECK (halvane::fuzz::saveState (processor) == before, "rejected state changed the instance");
    else
        halvane::fuzz::checkAcceptedState (processor);

    return 0;
}
