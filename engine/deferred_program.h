#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace kova
{

/** Programs that a host selects from a thread other than the message thread,
    applied later on the message thread.

    A preset applied on such a thread reaches the host only with the next
    block, as changes the plug-in made on its own. Hosts reopen a session by
    selecting the program they remember and then restoring the saved state,
    with no block in between, so those late changes would overwrite the state
    just restored. Applied on the message thread, the preset's values reach the
    host at once, as edits that the state restored afterwards replaces; and a
    state restored before the program was applied cancels it.
*/
class DeferredProgram
{
public:
    using Apply = std::function<void (int program)>;

    /** apply is called on the message thread with the program last requested. */
    explicit DeferredProgram (Apply apply);

    /** Waits for a program being applied; none is applied afterwards. */
    ~DeferredProgram();

    /** Asks for the program to be applied on the message thread; a request
        not yet applied is replaced. Not for the audio thread. */
    void request (int program);

    /** The program requested and not yet applied (while it is being applied
        too), or -1. */
    int pending() const noexcept;

    /** Runs change while no requested program is being applied, after
        dropping any request not yet applied: whatever change does wins over
        the programs requested before it. */
    void supersede (const std::function<void()>& change);

private:
    struct Shared
    {
        std::recursive_mutex lock;
        std::atomic<int> pending { -1 };
        Apply apply;
    };

    static void applyPending (Shared&);

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (DeferredProgram)
};

} // namespace kova
