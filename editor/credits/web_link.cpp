#include "editor/credits/web_link.h"

#include <cstring>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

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
   #if JUCE_LINUX || JUCE_BSD
    // Fork twice so that the browser launcher is adopted by init and never
    // lingers as a zombie of the host; exec it directly, so the address is
    // one argument that no shell reads. Everything the children need is
    // prepared before the fork.
    const juce::String program ("xdg-open");
    char* const argv[] = { const_cast<char*> (program.toRawUTF8()), const_cast<char*> (address.toRawUTF8()), nullptr };
    const int devNull = ::open ("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t child = ::fork();

    if (child < 0)
    {
        if (devNull >= 0)
            ::close (devNull);

        return false;
    }

    if (child == 0)
    {
        ::setsid();

        if (::fork() == 0)
        {
            if (devNull >= 0)
            {
                ::dup2 (devNull, STDIN_FILENO);
                ::dup2 (devNull, STDOUT_FILENO);
                ::dup2 (devNull, STDERR_FILENO);
            }

            ::execvp (argv[0], argv);
        }

        ::_exit (0);
    }

    if (devNull >= 0)
        ::close (devNull);

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return true;
   #else
    // The other systems hand the address to their own URL handler, with no
    // shell involved.
    return juce::URL (address).launchInDefaultBrowser();
   #endif
}

WebLinkLauncher& webLinkLauncher()
{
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
