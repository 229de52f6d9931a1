#pragma once

// Delivers the messages already posted to the message thread (asynchronous
// button clicks, modal callbacks, menus being shown), as a host's event loop
// would between two user actions. The shared code is built without modal
// loops, so JUCE's own runDispatchLoopUntil is not there; this is the call
// that JUCE's plug-in wrappers use to drive the loop on Linux.

#include <juce_events/juce_events.h>

namespace juce::detail
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kova::test
{

inline void runPendingMessages()
{
    // Bounded, so a message that keeps posting itself cannot hang a test.
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

} // namespace kova::test
