#include "engine/deferred_program.h"

namespace kova
{

DeferredProgram::DeferredProgram (Apply apply) : shared (std::make_shared<Shared>())
{
    shared->apply = std::move (apply);
}

DeferredProgram::~DeferredProgram()
{
    // A message still queued holds the shared part; without its callback it
    // finds nothing to do.
    const std::scoped_lock held (shared->lock);
    shared->pending = -1;
    shared->apply = nullptr;
}

void DeferredProgram::request (int program)
{
    shared->pending = program;

    juce::MessageManager::callAsync ([weak = std::weak_ptr<Shared> (shared)]
    {
        if (auto s = weak.lock())
            applyPending (*s);
    });
}

int DeferredProgram::pending() const noexcept
{
    return shared->pending.load();
}

void DeferredProgram::supersede (const std::function<void()>& change)
{
    const std::scoped_lock held (shared->lock);
    shared->pending = -1;
    change();
}

void DeferredProgram::applyPending (Shared& s)
{
    const std::scoped_lock held (s.lock);
    auto program = s.pending.load();

    if (program < 0 || s.apply == nullptr)
        return;

    s.apply (program);

    // Reported as current until it is applied; a request made meanwhile stays
    // pending for its own message.
    s.pending.compare_exchange_strong (program, -1);
}

} // namespace kova
