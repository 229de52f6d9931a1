/*
 * Checks the peaking filter twice over: its normalised coefficients against the formula, then its
 * measured gain in decibels at and far from the centre.
 */
#include "engine/dsp/peaking_filter.h"
#include "tests/unit/dsp/filter_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kova;

using kova::test::gainAt;

TEST (PeakingEqualiser, SetupValues)
{
    PeakingCoefficients c;
    EXPECT_EQ (c.b0, 1.0f);
    EXPECT_EQ (c.b1, 0.0f);
    EXPECT_EQ (c.a2, 0.0f);

    c.setup (110.0f, 0.8f, 3.0f, 48000.0);
    // Dividing by 40 and not 20 makes A the square root of the linear gain. The centre gain is A *
    // A, here 1.1885 squared, or 1.4125, which is 3 dB.
    const float A = std::pow (10.0f, 3.0f / 40.0f);
    const float w0 = 110.0f * 6.2831855f / 48000.0f;
    const float alpha = std::sin (w0) / (2.0f * 0.8f);
    const float a0 = 1.0f + alpha / A;
    EXPECT_EQ (c.b0, (1.0f + alpha * A) / a0);
    EXPECT_EQ (c.b1, -2.0f * std::cos (w0) / a0);
    EXPECT_EQ (c.a1, c.b1);
    EXPECT_EQ (c.b2, (1.0f - alpha * A) / a0);
    EXPECT_EQ (c.a2, (1.0f - alpha / A) / a0);
}

TEST (PeakingEqualiser, BoostsItsCentreAndPassesAtZeroGain)
{
    PeakingFilter flat;
    flat.coefficients.setup (900.0f, 0.9f, 0.0f, 48000.0);
    // At 0 dB A is 1, so numerator and denominator match and cancel; what remains in the loop
    // below is rounding error.
    EXPECT_EQ (flat.coefficients.b0, 1.0f);
    EXPECT_EQ (flat.coefficients.b1, flat.coefficients.a1);
    EXPECT_EQ (flat.coefficients.b2, flat.coefficients.a2);

    float worst = 0.0f;

    for (int i = 0; i < 2000; ++i)
    {
        const float x = std::sin ((float) i * 0.37f) * 0.8f;
        worst = std::max (worst, std::abs (flat.process (x) - x));
    }

    EXPECT_LT (worst, 1.0e-5f);

    PeakingFilter boost;
    boost.coefficients.setup (110.0f, 0.8f, 3.0f, 48000.0);
    EXPECT_NEAR (20.0 * std::log10 (gainAt ([&] (float x) { return boost.process (x); }, 110.0, 48000.0)), 3.0, 0.05);
    EXPECT_NEAR (20.0 * std::log10 (gainAt ([&] (float x) { return boost.process (x); }, 8000.0, 48000.0)), 0.0, 0.1);
}
