#pragma once

// Runs a program as a child process, as a user would from a shell, and collects its exit status and
// everything it printed (stdout and stderr together).

#include <juce_core/juce_core.h>

namespace halvane::test
{

struct ProgramRun
{
    int exitCode = -1;     // -1 when the program could not be started
    juce::String output;
};

inline ProgramRun runProgram (const juce::StringArray& command, int timeoutMs = 120000)
{
    juce::ChildProcess child;
    ProgramRun result;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    result.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (timeoutMs);
    result.exitCode = static_cast<int> (child.getExitCode());
    return result;
}

} // namespace halvane::test
