#pragma once

// Runs the message thread's queue from inside a test, for asynchronous work
// (callAsync, timers, async menus and dialogs). JUCE offers no public way to
// do this without modal loops, which the instrument never enables, so this
// uses the same internal entry point that JUCE's plug-in message thread uses.

#include <juce_events/juce_events.h>

#include <functional>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kova::test
{

/** Dispatches every message already waiting, then returns. */
inline void dispatchPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** Dispatches messages until the condition holds or the time is up; returns
    whether it held. A synchronisation aid, not a time limit on anything. */
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

} // namespace kova::test
