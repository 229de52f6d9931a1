#pragma once

#include "engine/sample_library.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kova::ui
{

/** The date and time this part of the program was compiled, as the compiler
    writes them: "Mmm dd yyyy" (a blank before a one-digit day) and
    "hh:mm:ss". */
juce::String buildDate();
juce::String buildTime();

/** The about box's text: the version, the build date and time, then either
    the loaded set's take count and folder or that no set is loaded (with
    whether one is loading) and the last load error. The one library string
    used is copied under the library's lock. */
juce::String aboutText (const SharedLibrary& library);

/** The about box as shown: an information box titled "Acerca de KOVA" with
    aboutText and JUCE's default button, tied to no component. */
juce::MessageBoxOptions aboutBox (const SharedLibrary& library);

} // namespace kova::ui
