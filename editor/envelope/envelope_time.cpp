/*
 * Turns a time in seconds into display text, picking the unit by size: 0.25 gives "250 ms".
 */
#include "editor/envelope/envelope_time.h"

namespace kova::ui
{

juce::String formatEnvelopeTime (float seconds)
{
    if (seconds < 0.0015f)
        return "0 ms";

    if (seconds < 1.0f)
        return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";

    return juce::String ((double) seconds, 2) + " s";
}

} // namespace kova::ui
