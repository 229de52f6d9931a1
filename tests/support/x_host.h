#pragma once

// A host's side of the X display, for tests that embed the editor the way a
// host does: the host's own connection and windows, the error handler a
// host's toolkit installs, and a way to destroy a window at the one moment
// that loses a race with JUCE's focus handling. Window ids and connections
// are plain numbers and pointers here, so Xlib's macros stay out of the
// tests that include this.

#include <functional>
#include <vector>

namespace kova::test
{

/** The host's own connection to the display named by DISPLAY. */
class XHost
{
public:
    using Window = unsigned long;

    XHost();
    ~XHost();

    bool isOpen() const { return display != nullptr; }
    void* connection() const { return display; }

    /** A mapped window of the host's, on the root (parent 0) or inside another. */
    Window createWindow (Window parent, int width, int height);
    void destroyWindow (Window);
    void focus (Window);
    bool isViewable (Window);

    /** An XEmbed message (message, detail, data1) sent to a client's window. */
    void sendXEmbed (Window to, long message, long detail = 0, long data1 = 0);

    /** A request of the host's own that fails when the window is gone. */
    void queryTree (Window);

    /** An id that names no window: one the host made and destroyed. */
    Window goneWindow();

    void sync();

    static constexpr long embeddedNotify = 0, focusIn = 4, focusOut = 5;
    static constexpr int queryTreeRequest = 15;

private:
    void* display = nullptr;
};

/** Xlib's error handler as a host's toolkit sets it for the whole process:
    this one records each error where the toolkit's would end the process.
    It is the current handler from construction, and puts back the one
    before it when destroyed. */
class HostErrorHandler
{
public:
    struct Error
    {
        void* connection;
        unsigned long resource;
        int request;
    };

    HostErrorHandler();
    ~HostErrorHandler();

    /** Whether this is Xlib's current handler. */
    bool isCurrent() const;

    std::vector<Error> errors;

private:
    HostErrorHandler* outer;
    void* previous;
};

/** JUCE's own connection to the display (opened on first use). */
void* juceConnection();

/** Waits until the server has answered everything JUCE's connection sent,
    so errors of requests JUCE made without waiting are reported now. */
void syncJuceConnection();

/** Runs the action right after JUCE next asks the server which window has
    the input focus, before JUCE looks at that window: what another client
    does in that gap is what the host's toolkit does to JUCE in a real race.
    Once run, or when destroyed, JUCE asks as before. */
class AfterJuceFocusQuery
{
public:
    explicit AfterJuceFocusQuery (std::function<void()> action);
    ~AfterJuceFocusQuery();

    bool ran() const;
};

} // namespace kova::test
