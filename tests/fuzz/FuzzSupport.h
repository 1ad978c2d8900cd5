#pragma once

// Shared by the fuzz targets: one processor for the whole run, the state bytes, and the checks
// that hold for every input. A failed check aborts, which libFuzzer reports as a crash with the
// input that caused it.

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace halvane::fuzz
{

#define HALVANE_FUZZ_CHECK(condition, what)                                                  \
    do                                                                                       \
    {                                                                                        \
        if (! (condition))                                                                   \
        {                                                                                    \
            std::fprintf (stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (false)

/** The framework's message manager and a processor, created on the first call and kept (the
    processor's construction is far slower than one restore). Never destroyed: the framework's own
    statics may already be gone when those of the fuzz target are torn down at exit. */
inline HalvaneProcessor& processor()
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new HalvaneProcessor();
    juce::ignoreUnused (framework);
    return *instance;
}

inline juce::MemoryBlock saveState (HalvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** What must hold after any accepted input: every parameter has a legal value, and the state it
    leaves is restored to exactly the same bytes. */
inline void checkAcceptedState (HalvaneProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        const auto value = parameter->getValue();
        HALVANE_FUZZ_CHECK (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter value out of range");
    }

    const auto saved = saveState (p);
    p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto again = saveState (p);

    if (again != saved)
        std::fprintf (stderr, "saved:    %s\nrestored: %s\n",
                      static_cast<const char*> (saved.getData()) + 8, static_cast<const char*> (again.getData()) + 8);
    HALVANE_FUZZ_CHECK (again == saved, "saved state does not restore to itself");
}

} // namespace halvane::fuzz
