/*
 * Checks the state-variable filter's coefficients, the limits on its frequency and the response of
 * its band and low outputs. Measurements reuse one filter for two frequencies, which works because
 * gainAt discards the first second.
 */
#include "engine/dsp/svf_filter.h"
#include "tests/unit/dsp/filter_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kova;

using kova::test::gainAt;

TEST (StateVariableFilter, SetupValues)
{
    SvfCoefficients c;
    EXPECT_EQ (c.g, 0.0f);
    EXPECT_EQ (c.k, 1.0f);
    EXPECT_EQ (c.a1, 0.0f);

    c.setup (1000.0f, 0.5f, 48000.0);
    const float g = std::tan (1000.0f * 3.1415927f / 48000.0f);
    EXPECT_EQ (c.g, g);
    // k is 1 / Q, so a Q of 0.5 gives 2.
    EXPECT_EQ (c.k, 2.0f);
    EXPECT_EQ (c.a1, 1.0f / ((2.0f + g) * g + 1.0f));
    EXPECT_EQ (c.a2, c.a1 * g);
    EXPECT_EQ (c.a3, c.a2 * g);

    // Frequencies below 10 Hz use 10 Hz; above 0.45 of the rate, 0.45 of it.
    const auto same = [] (float a, float b, double sr)
    {
        SvfCoefficients x, y;
        x.setup (a, 0.7f, sr);
        y.setup (b, 0.7f, sr);
        // k is left out because both sides use the same Q and it does not depend on frequency.
        return x.g == y.g && x.a1 == y.a1 && x.a2 == y.a2 && x.a3 == y.a3;
    };

    EXPECT_TRUE (same (5.0f, 10.0f, 48000.0));
    EXPECT_TRUE (same (30000.0f, 21600.0f, 48000.0));
    // 20000 Hz is below the 21600 Hz limit, so it must keep its own coefficients.
    EXPECT_FALSE (same (20000.0f, 21600.0f, 48000.0));
}

TEST (StateVariableFilter, OutputsZeroUntilSetUpThenFilters)
{
    // With a1 still 0 the filter must stay silent, whatever the input.
    SvfFilter idle;

    for (float x : { 1.0f, -0.5f, 0.25f })
    {
        const auto out = idle.process (x);
        EXPECT_EQ (out.band, 0.0f);
        EXPECT_EQ (out.low, 0.0f);
    }

    SvfFilter band;
    band.coefficients.setup (2000.0f, 3.0f, 48000.0);
    // The raw band output peaks at Q, here 3; multiplying by k brings the centre to unity.
    EXPECT_NEAR (gainAt ([&] (float x) { return band.process (x).band * band.coefficients.k; }, 2000.0, 48000.0), 1.0, 0.01);
    EXPECT_LT (gainAt ([&] (float x) { return band.process (x).band * band.coefficients.k; }, 200.0, 48000.0), 0.05);

    SvfFilter low;
    low.coefficients.setup (500.0f, 0.7071f, 48000.0);
    EXPECT_NEAR (gainAt ([&] (float x) { return low.process (x).low; }, 50.0, 48000.0), 1.0, 0.01);
    EXPECT_NEAR (gainAt ([&] (float x) { return low.process (x).low; }, 500.0, 48000.0), 0.707, 0.01);
}
