#pragma once

#include <juce_core/juce_core.h>

namespace zel
{

/** Hands a folder (an absolute path) or a web address to the desktop's own
    opener, as one argument that no shell reads, so no character in it can
    become part of a command. Returns false when nothing could be started. */
bool openOnDesktop (const juce::String& target);

} // namespace zel
