#pragma once

#include <juce_core/juce_core.h>

namespace kova::ui
{

/** The texts the knobs and sliders show for a plain parameter value. */

/** 0.46 -> "46%" (halves to even: 0.125 -> "12%"). */
juce::String formatPercent (float value);

/** Seconds: below 0.003 "Sin glide", else milliseconds, "120 ms". */
juce::String formatGlide (float value);

/** The amplifier character's name for a choice index. */
juce::String formatAmp (float value);

/** Below 0.005 "Apagada", else a percentage. */
juce::String formatClean (float value);

/** Decibels with one decimal and a plus sign above zero: "+6.0 dB", "0.0 dB". */
juce::String formatLevel (float value);

} // namespace kova::ui
