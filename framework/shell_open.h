#pragma once

#include <juce_core/juce_core.h>

namespace zel
{

/** Hands a folder path or a web address to the desktop, which opens it with
    the user's file manager or browser. The outcome is not reported.
*/
inline void openWithDesktop (const juce::String& pathOrAddress)
{
   #if JUCE_WINDOWS || JUCE_MAC
    // The shell receives the text as one document, not as a command line.
    juce::Process::openDocument (pathOrAddress, {});
   #else
    // Opening a document here goes through /bin/sh with the text inside the
    // command; it is handed over as one argument instead, so no character
    // in it can become part of a command.
    juce::ChildProcess opener;
    opener.start (juce::StringArray { "xdg-open", pathOrAddress }, 0);
   #endif
}

} // namespace zel
