#include "framework/x_error_filter.h"

#if JUCE_LINUX || JUCE_BSD
 // JUCE's own X declarations: its connection, and the Xlib entry points it
 // loaded (this module does not link Xlib itself).
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>

 #include <atomic>
#endif

namespace zel
{

#if JUCE_LINUX || JUCE_BSD

namespace
{

// Xlib calls the handler wherever it reads an error, on any thread that
// talks to the server, so what it reads is atomic.
std::atomic<::Display*> ownConnection { nullptr };
std::atomic<XErrorHandler> outerHandler { nullptr };

int filterError (::Display* display, XErrorEvent* event)
{
    // Only this module's JUCE sends requests on its connection; the host and
    // any other plug-in reach the server through connections of their own.
    // So an error here is ours whatever window it names: the host's window
    // that JUCE asked about as much as our own.
    if (display == ownConnection.load())
        return 0;

    const auto outer = outerHandler.load();
    return outer != nullptr ? outer (display, event) : 0;
}

/** Whether the filter is Xlib's handler, on the message thread. Made after
    JUCE's windowing, so JUCE's shutdown deletes it while JUCE's connection
    is still open. */
class Installation : public juce::DeletedAtShutdown
{
public:
    ~Installation() override
    {
        users = 0;
        settle();
        clearSingletonInstance();
    }

    void acquire (::Display* display)
    {
        ++users;

        if (installed)
            return;

        ownConnection = display;
        outerHandler = juce::X11Symbols::getInstance()->xSetErrorHandler (filterError);
        installed = true;
    }

    void release()
    {
        if (--users > 0)
            return;

        // The last editor goes before its window does in some hosts, and a
        // window's destruction can fail when the host has already taken it
        // down with its own: settle once the closing has run its course.
        if (! juce::MessageManager::callAsync ([] { if (auto* i = getInstanceWithoutCreating()) i->settle(); }))
            settle();
    }

    JUCE_DECLARE_SINGLETON_INLINE (Installation, false)

private:
    void settle()
    {
        if (users > 0 || ! installed)
            return;

        auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
        auto& x = *juce::X11Symbols::getInstance();

        // Errors of requests still on their way are reported now, while the
        // filter still holds them back. JUCE waits for the server when it
        // destroys a window; this does not rely on that.
        if (windowing != nullptr && windowing->getDisplay() == ownConnection.load())
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            x.xSync (ownConnection.load(), False);
        }

        // Xlib tells which handler is current only by replacing it. One that
        // was installed after ours may pass errors on to ours: then ours
        // stays, or that chain would break.
        const auto current = x.xSetErrorHandler (outerHandler.load());

        if (current != filterError)
        {
            x.xSetErrorHandler (current);
            return;
        }

        installed = false;
    }

    int users = 0;
    bool installed = false;
};

} // namespace

ScopedXErrorFilter::ScopedXErrorFilter()
{
    // JUCE's windowing comes first, so that it outlives the installation.
    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
    {
        Installation::getInstance()->acquire (display);
        acquired = true;
    }
}

ScopedXErrorFilter::~ScopedXErrorFilter()
{
    if (acquired)
        if (auto* installation = Installation::getInstanceWithoutCreating())
            installation->release();
}

#else

ScopedXErrorFilter::ScopedXErrorFilter() = default;
ScopedXErrorFilter::~ScopedXErrorFilter() = default;

#endif

} // namespace zel
