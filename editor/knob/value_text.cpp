#include "editor/knob/value_text.h"
#include "engine/processor.h"

#include <cmath>

namespace kova::ui
{

juce::String formatPercent (float value)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

juce::String formatGlide (float value)
{
    if (value < 0.003f)
        return "Sin glide";

    return juce::String (juce::roundToInt (value * 1000.0f)) + " ms";
}

juce::String formatAmp (float value)
{
    return kova::ampChoices()[juce::jlimit (0, 2, juce::roundToInt (value))];
}

juce::String formatClean (float value)
{
    if (value < 0.005f)
        return "Apagada";

    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

juce::String formatLevel (float value)
{
    // Adding zero turns the -0 that small negative levels round to into +0,
    // which would otherwise print as "-0.0".
    const auto x = std::roundf (value * 10.0f) / 10.0f + 0.0f;
    return juce::String (x > 0.0f ? "+" : "") + juce::String (x, 1) + " dB";
}

} // namespace kova::ui
