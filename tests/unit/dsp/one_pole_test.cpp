/*
 * Checks the one-pole low-pass: its coefficient formula, the cap on its corner frequency, its
 * first output and its gain at the corner.
 */
#include "engine/dsp/one_pole.h"
#include "tests/unit/dsp/filter_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kova;
using kova::test::gainAt;

TEST (OnePoleSmoother, CoefficientFromTheCornerFrequency)
{
    OnePole p;
    p.setup (700.0f, 48000.0);
    EXPECT_EQ (p.coefficient, 1.0f - std::exp (-6.2831855f * 700.0f / 48000.0f));

    // Corners above 0.45 of the rate are held there.
    OnePole high, limit;
    high.setup (40000.0f, 48000.0);
    limit.setup (21600.0f, 48000.0);
    EXPECT_EQ (high.coefficient, limit.coefficient);

    p.state = 0.0f;
    // From a zero state, a unit input moves the output by exactly the coefficient.
    EXPECT_EQ (p.lowPass (1.0f), p.coefficient);
    EXPECT_NEAR (gainAt ([&] (float x) { return p.lowPass (x); }, 700.0, 48000.0), 0.707, 0.03);
}
