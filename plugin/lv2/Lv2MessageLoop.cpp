#include "plugin/lv2/Lv2Dispatch.h"   // first: see there

#include "plugin/lv2/Lv2MessageLoop.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace halvane::lv2::messages
{
namespace
{

/** JUCE's message loop on a thread of ours: blocks until a message or event arrives. */
class BackgroundLoop : private juce::Thread
{
public:
    BackgroundLoop() : juce::Thread ("Halvane messages") {}
    ~BackgroundLoop() override { stop(); }

    void start()
    {
        startThread();
        started.wait (-1);
    }

    void stop()
    {
        if (! isThreadRunning())
            return;
        signalThreadShouldExit();
        juce::MessageManager::callAsync ([] {});   // wakes the loop so that it sees the request
        stopThread (-1);
    }

private:
    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();
        while (! threadShouldExit())
            dispatchOneMessage (false);
    }

    juce::WaitableEvent started;
};

struct State
{
    std::mutex lock;
    int instances = 0;
    int uis = 0;
    // JUCE's timer thread has started (after the first UI with JUCE 7; JUCE 8 starts it with the
    // first timer, which the first processor's parameter state sets).
    bool timersRunning = JUCE_MAJOR_VERSION >= 8;
    // Exists only while it runs, so that no thread object outlives the last instance.
    std::unique_ptr<BackgroundLoop> loop;

    bool loopRunning() const { return loop != nullptr; }

    void stopLoop() { loop.reset(); }
};

State& state()
{
    static State s;
    return s;
}

void startLoopIfNeeded (State& s)
{
    if (s.uis == 0 && s.instances > 0 && s.timersRunning && ! s.loopRunning())
    {
        s.loop = std::make_unique<BackgroundLoop>();
        s.loop->start();
    }
}

} // namespace

void instanceCreated()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.lock);
    ++s.instances;
    startLoopIfNeeded (s);
}

void instanceDestroyed()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.lock);
    if (--s.instances == 0)
        s.stopLoop();
}

void uiOpened()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.lock);
    ++s.uis;
    s.timersRunning = true;
    s.stopLoop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void uiClosed()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.lock);
    --s.uis;
    startLoopIfNeeded (s);
}

void adoptIfUnattended()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.lock);
    if (s.uis == 0 && ! s.loopRunning())
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

} // namespace halvane::lv2::messages
