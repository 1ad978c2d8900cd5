#pragma once

// A folder of the test's own in the temporary folder, removed when the test is done.
//
// Tests run in parallel processes (ctest -j, two suites at once): a folder name picked by checking
// that nothing exists yet can be picked by two processes in the same moment, and one's clean-up
// then deletes the other's files. mkdtemp creates the folder under a fresh random name in one
// step and fails rather than reuse an existing one, so the folder belongs to this object alone.
// It is removed with the standard library rather than the framework, whose directory listing
// overruns a buffer on names that are not UTF-8 (which some tests create on purpose).

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace halvane::test
{

class ScopedTempFolder
{
public:
    explicit ScopedTempFolder (const char* prefix)
    {
        auto pattern = (juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (juce::String (prefix) + "-XXXXXX")).getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
    }

    ~ScopedTempFolder()
    {
        std::error_code ignored;
        if (folder != juce::File())
            std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
    }

    ScopedTempFolder (const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator= (const ScopedTempFolder&) = delete;

    /** The folder, or an empty File when it could not be created. */
    const juce::File& get() const noexcept { return folder; }
    bool isValid() const noexcept { return folder != juce::File(); }

private:
    juce::File folder;
};

} // namespace halvane::test
