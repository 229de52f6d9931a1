/*
 * Checks envelope times as text, with the unit chosen from the unrounded seconds: 0.9996 stays in
 * milliseconds, while exactly 1 is in seconds.
 */
#include "editor/envelope/envelope_time.h"

#include <gtest/gtest.h>

namespace
{

TEST (FormatEnvelopeTime, MillisecondsBelowOneSecondAndSecondsWithTwoDecimalsAbove)
{
    // As a float, 2.345 is slightly above its decimal value, so it rounds up to 2.35.
    const struct { float seconds; const char* text; } cases[] = {
        { 0.0f, "0 ms" },
        { 0.001f, "0 ms" },
        { 0.00149f, "0 ms" },
        { 0.0015f, "2 ms" },
        { 0.0025f, "2 ms" },      // halves round to even
        { 0.0125f, "12 ms" },
        { 0.02f, "20 ms" },
        { 0.25f, "250 ms" },
        { 0.9996f, "1000 ms" },   // still under a second, so still milliseconds
        { 1.0f, "1.00 s" },
        { 1.5f, "1.50 s" },
        { 2.345f, "2.35 s" },
        { 6.0f, "6.00 s" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kova::ui::formatEnvelopeTime (c.seconds), c.text) << c.seconds;
}

} // namespace
