#pragma once

#include <juce_core/juce_core.h>

namespace zel
{

/** Keeps the X errors of this module's own windows away from a host.

    Inside a plug-in, JUCE installs no X error handler: an error on its
    connection goes to whatever handler the host's toolkit installed, and
    some toolkits end the process on any error at all. A host destroys the
    windows holding ours whenever it likes, so JUCE's requests on windows
    that have just gone (its own, or the host's that it asks about while it
    tracks the focus) fail in the normal course of things.

    While at least one of these exists, and until every request JUCE made
    meanwhile has been answered, errors on JUCE's connection are dropped and
    every other error goes on to the handler that was current before. Each
    editor holds one. On Linux only; elsewhere it does nothing. */
class ScopedXErrorFilter
{
public:
    ScopedXErrorFilter();
    ~ScopedXErrorFilter();

private:
    bool acquired = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedXErrorFilter)
};

} // namespace zel
