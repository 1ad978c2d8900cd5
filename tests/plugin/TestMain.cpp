// GoogleTest entry point for tests that use JUCE: the message manager exists for the whole run,
// as it does in a host. No test reads or writes the user's editor settings: they go to /dev/null
// (not a regular file, so nothing is read or written) unless a test points them at a file of its own.
#include "plugin/EditorZoom.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    halvane::zoom::setSettingsFile (juce::File ("/dev/null"));
    return RUN_ALL_TESTS();
}
