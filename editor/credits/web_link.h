#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kova::ui
{

/** True for an "http://" or "https://" address with a host, made only of
    characters a URL may hold. Quotes, "$", backticks, backslashes, spaces,
    control and non-ASCII characters are refused, because the address comes
    from a sample set's index.json, which may come from anywhere. */
bool isOpenableWebLink (const juce::String& address);

/** Starts the system's browser on an address, handed over as one argument;
    on Linux xdg-open is started directly, with no shell in between. Returns
    false when nothing could be started. */
bool startBrowser (const juce::String& address);

/** What opens the addresses that pass the check: startBrowser, unless
    something (a test) puts another launcher in its place. */
using WebLinkLauncher = std::function<bool (const juce::String&)>;
WebLinkLauncher& webLinkLauncher();

/** Opens the address through webLinkLauncher when it passes
    isOpenableWebLink; anything else does nothing and returns false. */
bool openWebLink (const juce::String& address);

} // namespace kova::ui
