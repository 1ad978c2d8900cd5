/*
 * Counts open UIs under one mutex: opening a UI makes its thread JUCE's message thread, and
 * adoptIfUnattended hands that role to the caller only while none is open.
 */
#include "plugin/lv2/Lv2MessageLoop.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace halvane::lv2::messages
{
namespace
{
struct State
{
    std::mutex lock;
    int uis = 0;   // UIs open in the process
};

State& state()
{
    static State s;
    return s;
}
} // namespace

void uiOpened()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.lock);
    ++s.uis;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void uiClosed()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.lock);
    --s.uis;
}

void adoptIfUnattended()
{
    auto& s = state();
    // Held across the check and the switch, so a UI opening meanwhile cannot lose the role.
    const std::lock_guard<std::mutex> guard (s.lock);
    if (s.uis == 0)
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

} // namespace halvane::lv2::messages
