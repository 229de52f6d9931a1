#pragma once

#include <juce_core/juce_core.h>

namespace kova::ui
{

/** An envelope time in seconds as the editor shows it: whole milliseconds
    below one second ("0 ms" under 1.5 ms), else seconds with two decimals. */
juce::String formatEnvelopeTime (float seconds);

} // namespace kova::ui
