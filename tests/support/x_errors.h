#pragma once

// Components put on the desktop (dialogs, windows) need X's errors ignored
// the way a JUCE application does; Xlib's default handler would end the
// process on the first harmless one. Call before JUCE opens its display.

#include <dlfcn.h>

namespace kova::test
{

inline void ignoreXErrors()
{
    // JUCE opens libX11 itself later; this loads the same copy first.
    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
    {
        using Handler = int (*) (void*, void*);
        if (auto setHandler = reinterpret_cast<Handler (*) (Handler)> (::dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
    }
}

} // namespace kova::test
