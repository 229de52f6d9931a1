/*
 * Checks the text that five knob formatters give for plain parameter values. A single table pairs
 * each formatter with an input and the exact string expected, and one loop runs the rows through a
 * common function signature. The inputs sit around rounding ties, the thresholds where a word
 * replaces a number, the ends of a range and both signs of zero.
 */
#include "editor/knob.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

struct TextCase
{
    const char* name;
    std::function<juce::String (float)> format;
    float value;
    // UTF-8 bytes, decoded before the comparison, so an entry may hold accented letters.
    const char* expected;
};

TEST (ValueText, PlainValuesReadAsTheControlsShowThem)
{
    // Glide takes seconds and switches to words below 3 ms: 0.0029 reads "Sin glide" while 0.003
    // reads "3 ms". Amp picks a name by rounded index, so 1.5 counts as 2 and 7 is held to 2, the
    // last name.
    const TextCase cases[] = {
        { "percent", kova::ui::formatPercent, 0.46f, "46%" },
        { "percent", kova::ui::formatPercent, 0.125f, "12%" },       // 12.5 halves to even
        { "percent", kova::ui::formatPercent, 0.0f, "0%" },
        { "percent", kova::ui::formatPercent, 1.0f, "100%" },

        { "glide", kova::ui::formatGlide, 0.0f, "Sin glide" },
        { "glide", kova::ui::formatGlide, 0.0029f, "Sin glide" },
        { "glide", kova::ui::formatGlide, 0.003f, "3 ms" },
        { "glide", kova::ui::formatGlide, 0.0125f, "12 ms" },        // 12.5 halves to even
        { "glide", kova::ui::formatGlide, 0.12f, "120 ms" },
        { "glide", kova::ui::formatGlide, 1.0f, "1000 ms" },

        { "amp", kova::ui::formatAmp, 0.0f, "Limpio" },
        { "amp", kova::ui::formatAmp, 1.0f, "Tubo" },
        { "amp", kova::ui::formatAmp, 2.0f, "DI" },
        { "amp", kova::ui::formatAmp, 0.5f, "Limpio" },              // halves to even
        { "amp", kova::ui::formatAmp, 1.5f, "DI" },
        { "amp", kova::ui::formatAmp, -3.0f, "Limpio" },             // clamped
        { "amp", kova::ui::formatAmp, 7.0f, "DI" },

        { "clean", kova::ui::formatClean, 0.0f, "Apagada" },
        { "clean", kova::ui::formatClean, 0.0049f, "Apagada" },
        { "clean", kova::ui::formatClean, 0.005f, "0%" },            // 0.5 halves to even
        { "clean", kova::ui::formatClean, 0.015f, "2%" },            // 1.5 halves to even
        { "clean", kova::ui::formatClean, 1.0f, "100%" },

        { "level", kova::ui::formatLevel, 0.0f, "0.0 dB" },
        { "level", kova::ui::formatLevel, 6.0f, "+6.0 dB" },
        { "level", kova::ui::formatLevel, -24.0f, "-24.0 dB" },
        { "level", kova::ui::formatLevel, 0.04f, "0.0 dB" },
        { "level", kova::ui::formatLevel, 0.05f, "+0.1 dB" },         // halves away from zero
        { "level", kova::ui::formatLevel, -6.25f, "-6.3 dB" },
        { "level", kova::ui::formatLevel, -3.0f, "-3.0 dB" },
        { "level", kova::ui::formatLevel, -0.04f, "0.0 dB" },         // never "-0.0"
        { "level", kova::ui::formatLevel, -0.0f, "0.0 dB" },
        { "level", kova::ui::formatLevel, -0.05f, "-0.1 dB" },
    };

    for (const auto& c : cases)
    {
        // Four decimals keep close inputs such as 0.0029 and 0.003 apart in a failure message.
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String (c.value, 4));
        EXPECT_EQ (c.format (c.value), juce::String::fromUTF8 (c.expected));
    }
}

} // namespace
