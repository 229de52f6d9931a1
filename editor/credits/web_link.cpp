/*
 * Checks an address against a strict character list and scheme, then passes it to a replaceable
 * launcher. A refused address never reaches the launcher, but calling startBrowser directly skips
 * the check.
 */
#include "editor/credits/web_link.h"

#include "framework/desktop.h"

#include <cstring>

namespace kova::ui
{

namespace
{
    /** The unreserved and reserved characters of a URL and the percent sign,
        less "$" and the single quote, which mean something to a shell. */
    bool isAllowedInLink (juce::juce_wchar c) noexcept
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return true;

        // Zero has to be excluded before strchr, which would otherwise match the string's own
        // terminator.
        return c > 0 && c < 128 && std::strchr ("-._~:/?#[]@!&()*+,;=%", (int) c) != nullptr;
    }
}

bool isOpenableWebLink (const juce::String& address)
{
    juce::String rest;

    if (address.startsWith ("https://"))
        rest = address.substring (8);
    else if (address.startsWith ("http://"))
        rest = address.substring (7);
    else
        return false;

    if (rest.isEmpty() || juce::String ("/?#").containsChar (rest[0]))
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isAllowedInLink (*p))
            return false;

    return true;
}

bool startBrowser (const juce::String& address)
{
    return zel::openOnDesktop (address);
}

WebLinkLauncher& webLinkLauncher()
{
    // Returned by reference, so a launcher assigned here stays in use for later calls.
    static WebLinkLauncher launcher { startBrowser };
    return launcher;
}

bool openWebLink (const juce::String& address)
{
    if (! isOpenableWebLink (address))
        return false;

    auto& launcher = webLinkLauncher();
    return launcher != nullptr && launcher (address);
}

} // namespace kova::ui
