/*
 * Gives tests a second X client next to JUCE, together with control over what JUCE sees. XHost's
 * requests go out on a connection of its own and wait for the server before returning, so JUCE's
 * separate connection finds them already carried out. Errors from both connections reach the one
 * process-wide Xlib handler, recordError, which files them with the innermost HostErrorHandler.
 * AfterJuceFocusQuery swaps an entry in JUCE's table of Xlib functions and keeps its state in
 * file-level variables, so only one may exist at a time.
 */
#include "tests/support/x_host.h"

// JUCE's own X declarations: its display and the table of Xlib entry points
// it calls through, which is where the focus race is staged.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace kova::test
{

namespace
{

::Display* asDisplay (void* d) { return static_cast<::Display*> (d); }

HostErrorHandler* currentRecorder = nullptr;

int recordError (::Display* display, XErrorEvent* event)
{
    if (currentRecorder != nullptr)
        currentRecorder->errors.push_back ({ display, event->resourceid, event->request_code });

    // Xlib ignores the value; returning at all is what lets the process carry on.
    return 0;
}

juce::X11Symbols::XGetInputFocus realGetInputFocus = nullptr;
std::function<void()> pendingAction;
bool actionRan = false;

void getInputFocusThenAct (::Display* display, ::Window* focus, int* revert)
{
    realGetInputFocus (display, focus, revert);

    // Emptied before the call, so an action that leads to another focus query does not run itself
    // again. The focus window is already filled in by now, so JUCE goes on with an id the action
    // may have destroyed.
    if (auto action = std::exchange (pendingAction, nullptr))
    {
        actionRan = true;
        action();
    }
}

} // namespace

//==============================================================================
XHost::XHost() : display (XOpenDisplay (nullptr)) {}

XHost::~XHost()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

XHost::Window XHost::createWindow (Window parent, int width, int height)
{
    auto* d = asDisplay (display);
    const auto w = XCreateSimpleWindow (d, parent != 0 ? parent : DefaultRootWindow (d), 0, 0,
                                        (unsigned) width, (unsigned) height, 0, 0, 0);
    XMapWindow (d, w);
    XSync (d, False);
    return w;
}

void XHost::destroyWindow (Window w)
{
    XDestroyWindow (asDisplay (display), w);
    sync();
}

void XHost::focus (Window w)
{
    XSetInputFocus (asDisplay (display), w, RevertToParent, CurrentTime);
    sync();
}

bool XHost::isViewable (Window w)
{
    XWindowAttributes attributes {};
    // Viewable needs every ancestor mapped too: a mapped child of an unmapped parent gives false,
    // as does a window that is gone, which also raises an X error.
    return XGetWindowAttributes (asDisplay (display), w, &attributes) != 0 && attributes.map_state == IsViewable;
}

void XHost::sendXEmbed (Window to, long message, long detail, long data1)
{
    auto* d = asDisplay (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = XInternAtom (d, "_XEMBED", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent (d, to, False, NoEventMask, &event);
    sync();
}

void XHost::queryTree (Window w)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // The answer is thrown away; waiting for it means an error has reached the handler before this
    // returns.
    if (XQueryTree (asDisplay (display), w, &root, &parent, &children, &count) != 0 && children != nullptr)
        XFree (children);
}

XHost::Window XHost::goneWindow()
{
    const auto w = createWindow (0, 1, 1);
    destroyWindow (w);
    return w;
}

void XHost::sync()
{
    XSync (asDisplay (display), False);
}

//==============================================================================
HostErrorHandler::HostErrorHandler()
    : outer (std::exchange (currentRecorder, this)),
      previous (reinterpret_cast<void*> (XSetErrorHandler (recordError)))
{
}

HostErrorHandler::~HostErrorHandler()
{
    // Handlers must go in the reverse order of their making, or a destroyed recorder could become
    // current again.
    XSetErrorHandler (reinterpret_cast<XErrorHandler> (previous));
    currentRecorder = outer;
}

bool HostErrorHandler::isCurrent() const
{
    // Xlib only tells which handler is current by replacing it.
    const auto current = XSetErrorHandler (recordError);
    XSetErrorHandler (current);
    // Nested recorders share recordError, so the function alone cannot tell which one is current.
    return current == recordError && currentRecorder == this;
}

//==============================================================================
void* juceConnection()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

void syncJuceConnection()
{
    if (auto* d = asDisplay (juceConnection()))
        XSync (d, False);
}

AfterJuceFocusQuery::AfterJuceFocusQuery (std::function<void()> action)
{
    auto& symbols = *juce::X11Symbols::getInstance();
    // A second hook made while this one lives would save getInputFocusThenAct as the real
    // function, which would then call itself without end.
    realGetInputFocus = std::exchange (symbols.xGetInputFocus, getInputFocusThenAct);
    pendingAction = std::move (action);
    actionRan = false;
}

AfterJuceFocusQuery::~AfterJuceFocusQuery()
{
    juce::X11Symbols::getInstance()->xGetInputFocus = realGetInputFocus;
    pendingAction = nullptr;
}

bool AfterJuceFocusQuery::ran() const
{
    return actionRan;
}

} // namespace kova::test
