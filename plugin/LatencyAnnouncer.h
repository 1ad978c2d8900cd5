#pragma once

// Carries a latency change that the audio thread made (an oversampling switch inside a block) to
// the message thread, which alone may tell the host: the framework's notification locks and may
// post a message. No polling: the audio thread raises a flag and posts a semaphore (which never
// blocks, locks or allocates); one thread per process sleeps on it and hands each raised flag to
// its owner's message-thread callback as an asynchronous update. Idle, nothing runs.

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace halvane
{

class LatencyAnnouncer : private juce::AsyncUpdater
{
public:
    /** announce runs on the message thread after each request (several requests may merge). */
    explicit LatencyAnnouncer (std::function<void()> announce);
    ~LatencyAnnouncer() override;

    /** Audio thread (any thread): asks for one announcement. Lock-free and allocation-free. */
    void request() noexcept;

    /** The announcement is waiting in the message queue (tests). */
    bool isPosted() const noexcept { return isUpdatePending(); }
    /** Runs a posted announcement now (tests, on the message thread). */
    void deliverPosted() { handleUpdateNowIfNeeded(); }

    class Waker;

private:
    void handleAsyncUpdate() override;

    std::function<void()> announceOnMessageThread;
    std::atomic<bool> requested { false };
    juce::SharedResourcePointer<Waker> waker;

    JUCE_DECLARE_NON_COPYABLE (LatencyAnnouncer)
};

} // namespace halvane
