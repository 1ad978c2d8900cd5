#pragma once

// A script of steps run in the message thread's real dispatch loop, for the tests that need real
// windows (the loop can be run once per process: one such test per process).

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace halvane::test
{

/** Steps run one after another in the dispatch loop: each acts once, then waits until its
    condition holds (a failure when it does not within its time), then the next starts. The loop
    stops after the last. */
class Script : private juce::Timer
{
public:
    void add (std::string what, std::function<void()> action, std::function<bool()> until = [] { return true; },
              int timeoutMs = 3000)
    {
        steps.push_back ({ std::move (what), std::move (action), std::move (until), timeoutMs });
    }

    void run()
    {
        startTimer (10);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

private:
    struct Step
    {
        std::string what;
        std::function<void()> action;
        std::function<bool()> until;
        int timeoutMs;
    };

    void timerCallback() override
    {
        if (current == steps.size())
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }

        auto& step = steps[current];
        const auto now = juce::Time::getMillisecondCounter();
        if (! started)
        {
            step.action();
            started = true;
            startedAt = now;
        }
        const bool done = step.until();
        if (! done && now - startedAt < static_cast<juce::uint32> (step.timeoutMs))
            return;

        EXPECT_TRUE (done) << step.what;
        ++current;
        started = false;
    }

    std::vector<Step> steps;
    size_t current = 0;
    bool started = false;
    juce::uint32 startedAt = 0;
};

} // namespace halvane::test
