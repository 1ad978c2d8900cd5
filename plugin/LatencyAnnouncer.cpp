/*
 * Carries requests from any thread to a message-thread callback without the requester locking. A
 * process-wide Waker thread, shared through SharedResourcePointer, sleeps on a semaphore. request
 * raises an announcer's atomic flag and posts; the Waker then walks its registered announcers
 * under a mutex. For each flag it clears, it triggers that announcer's async update, which ends in
 * handleAsyncUpdate calling the stored callback.
 */
#include "plugin/LatencyAnnouncer.h"

#include <algorithm>
#include <mutex>
#include <vector>

#if JUCE_MAC || JUCE_IOS
 #include <dispatch/dispatch.h>
#else
 #include <cerrno>
 #include <semaphore.h>
#endif

namespace halvane
{
namespace
{
/** A counting semaphore whose post is safe on a real-time thread. */
class WakeSemaphore
{
public:
#if JUCE_MAC || JUCE_IOS
    WakeSemaphore() : semaphore (dispatch_semaphore_create (0)) {}
    ~WakeSemaphore() { dispatch_release (semaphore); }
    void post() noexcept { dispatch_semaphore_signal (semaphore); }
    void wait() noexcept { dispatch_semaphore_wait (semaphore, DISPATCH_TIME_FOREVER); }

private:
    dispatch_semaphore_t semaphore;
#else
    WakeSemaphore() { sem_init (&semaphore, 0, 0); }
    ~WakeSemaphore() { sem_destroy (&semaphore); }
    void post() noexcept { sem_post (&semaphore); }
    void wait() noexcept
    {
        // A signal interrupting the wait makes sem_wait fail with EINTR; the wait is retried.
        while (sem_wait (&semaphore) != 0 && errno == EINTR)
        {
        }
    }

private:
    sem_t semaphore;
#endif

    JUCE_DECLARE_NON_COPYABLE (WakeSemaphore)
};
} // namespace

/** The process's one thread that turns requests into asynchronous updates. It sleeps on the
    semaphore: between requests it does not run at all. */
class LatencyAnnouncer::Waker : private juce::Thread
{
public:
    Waker() : juce::Thread ("Halvane latency") { startThread(); }

    ~Waker() override
    {
        // The exit flag is set before the post so the woken run loop returns instead of scanning;
        // stopThread(-1) then waits with no timeout.
        signalThreadShouldExit();
        semaphore.post();
        stopThread (-1);
    }

    void add (LatencyAnnouncer& announcer)
    {
        const std::lock_guard<std::mutex> guard (lock);
        announcers.push_back (&announcer);
    }

    /** After this returns, the thread never touches the announcer again. */
    void remove (LatencyAnnouncer& announcer)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Taking the lock that run holds while iterating makes this wait for any pass in progress.
        announcers.erase (std::remove (announcers.begin(), announcers.end(), &announcer), announcers.end());
    }

    void wake() noexcept { semaphore.post(); }

private:
    void run() override
    {
        for (;;)
        {
            semaphore.wait();
            if (threadShouldExit())
                return;

            const std::lock_guard<std::mutex> guard (lock);
            for (auto* announcer : announcers)
                if (announcer->requested.exchange (false, std::memory_order_acq_rel))
                    announcer->triggerAsyncUpdate();
        }
    }

    WakeSemaphore semaphore;
    std::mutex lock;                            // guards announcers (message and waker threads)
    std::vector<LatencyAnnouncer*> announcers;
};

LatencyAnnouncer::LatencyAnnouncer (std::function<void()> announce)
    : announceOnMessageThread (std::move (announce))
{
    waker->add (*this);
}

LatencyAnnouncer::~LatencyAnnouncer()
{
    // Unregistering comes before the cancel; in the other order the thread could post a fresh
    // update after it had been cancelled.
    waker->remove (*this);
    cancelPendingUpdate();
}

void LatencyAnnouncer::request() noexcept
{
    // The release store pairs with the Waker's acq_rel exchange, so a pass woken by this post sees
    // the flag.
    requested.store (true, std::memory_order_release);
    waker->wake();
}

void LatencyAnnouncer::handleAsyncUpdate()
{
    announceOnMessageThread();
}

} // namespace halvane
