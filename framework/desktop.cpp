#include "framework/desktop.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace zel
{

bool openOnDesktop (const juce::String& target)
{
   #if JUCE_LINUX || JUCE_BSD
    // Fork twice so that the opener is adopted by init and never
    // lingers as a zombie of the host; exec it directly, so the target is
    // one argument that no shell reads. Everything the children need is
    // prepared before the fork.
    const juce::String program ("xdg-open");
    char* const argv[] = { const_cast<char*> (program.toRawUTF8()), const_cast<char*> (target.toRawUTF8()), nullptr };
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
    // The other systems open documents and addresses through their own
    // handlers, with no shell involved.
    if (juce::File::isAbsolutePath (target))
        return juce::File (target).startAsProcess();

    return juce::URL (target).launchInDefaultBrowser();
   #endif
}

} // namespace zel
