// Build step: writes the LV2 bundle's description (manifest.ttl, halvane.ttl, presets.ttl) into the
// bundle folder.   halvane_lv2_description BUNDLE_DIR BINARY_NAME VERSION
#include "plugin/lv2/Lv2Description.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: halvane_lv2_description BUNDLE_DIR BINARY_NAME VERSION\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceLibrary;   // the processor that reads the presets needs it
    const juce::File bundle (juce::String::fromUTF8 (argv[1]));
    if (! bundle.createDirectory())
    {
        std::cerr << "halvane_lv2_description: cannot create " << argv[1] << "\n";
        return 1;
    }

    for (const auto& [name, text] : halvane::lv2::describeBundle (argv[2], argv[3]))
        if (! bundle.getChildFile (name).replaceWithText (juce::String::fromUTF8 (text.c_str()), false, false, "\n"))
        {
            std::cerr << "halvane_lv2_description: cannot write " << name << "\n";
            return 1;
        }
    return 0;
}
