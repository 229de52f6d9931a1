/*
 * Pins the 32-bit random step to its multiplier and increment, then checks that a draw steps the
 * state once and scales its top 24 bits to a float.
 */
#include "engine/dsp/lcg.h"
#include "engine/dsp/noise_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kova;

TEST (RandomSteps, FollowTheLinearCongruentialRecurrence)
{
    EXPECT_EQ (lcgStep (0), 1013904223u);
    EXPECT_EQ (lcgStep (1), 1664525u + 1013904223u);
    EXPECT_EQ (lcgStep (0xffffffffu), (std::uint32_t) (0xffffffffu * 1664525u + 1013904223u));

    NoiseGenerator noise;
    EXPECT_EQ (noise.rng, 22222u);

    noise.rng = 0;
    const float r = noise.draw();
    EXPECT_EQ (noise.rng, 1013904223u);
    // 1013904223 >> 8 is 3960563, and 3960563 / 2^23 - 1 is about -0.5279.
    EXPECT_EQ (r, 3960563.0f * 0x1p-23f - 1.0f);
    EXPECT_NEAR (r, -0.5278641f, 1.0e-7f);

    // Every draw lies in [-1, 1).
    noise.rng = 0xff;
    EXPECT_EQ (noise.draw(), (float) (lcgStep (0xff) >> 8) * 0x1p-23f - 1.0f);

    for (int i = 0; i < 100000; ++i)
    {
        const float v = noise.draw();
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
    }
}
