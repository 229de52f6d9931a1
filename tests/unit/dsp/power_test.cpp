/*
 * Holds the power function against std::pow, and its array form against its one-value form. The
 * first test sweeps grids of bases and exponents and measures the error in steps between
 * neighbouring floats, the second demands the very bits of std::pow for inputs at the edges. The
 * third takes the one-value form as its reference, so it relies on the other two for accuracy.
 * Comparing bits instead of values tells 0.0 from -0.0 and lets a NaN match itself.
 */
#include "engine/dsp/power.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace kova;

namespace
{
    /** How many floats lie between a and b (0 when they are the same). */
    std::int64_t ulpsBetween (float a, float b)
    {
        // Turns the bits into integers that rise with the float's value, so that a subtraction
        // counts steps, also across zero.
        const auto ordered = [] (float x)
        {
            const auto bits = (std::int64_t) std::bit_cast<std::uint32_t> (x);
            // Negative floats have the sign bit set and grow in bits as they fall in value, hence
            // the mirroring: -0.0 (0x80000000) becomes 0, the same as 0.0, and the next float
            // below it (0x80000001) becomes -1.
            return bits >= 0x80000000 ? 0x80000000 - bits : bits;
        };

        return std::abs (ordered (a) - ordered (b));
    }
}

TEST (Power, StaysWithinOneUnitInTheLastPlaceOfStdPow)
{
    // The compressor's range (levels above the threshold, slopes up to 5:1)
    // and well beyond it both ways.
    struct Case { float lowBase, highBase, lowExponent, highExponent; };
    // The last row runs out of the float range on purpose: 3.0e38 to the power 1.2 is infinite and
    // to the power -1.2 is zero.
    const Case cases[] = {
        { 1.0f,     1000.0f,  -1.0f,  0.0f },
        { 1.0e-6f,  1.0f,     -3.0f,  3.0f },
        { 0.5f,     2.0f,    -40.0f, 40.0f },
        { 1.0e30f,  3.0e38f,  -1.2f,  1.2f },
    };

    for (const auto& c : cases)
    {
        int equal = 0, total = 0;
        std::int64_t worst = 0;

        for (int i = 0; i <= 400; ++i)
        {
            // Spaced by ratio, not by difference, so that each decade gets its share: from 1 to
            // 1000, i = 200 gives about 31.6.
            const float base = c.lowBase * std::pow (c.highBase / c.lowBase, (float) i / 400.0f);

            for (int j = 0; j <= 50; ++j)
            {
                const float exponent = c.lowExponent + (c.highExponent - c.lowExponent) * (float) j / 50.0f;
                const auto distance = ulpsBetween (power (base, exponent), std::pow (base, exponent));
                worst = std::max (worst, distance);
                equal += distance == 0 ? 1 : 0;
                ++total;
            }
        }

        EXPECT_LE (worst, 1) << c.lowBase << " to " << c.highBase;
        // Each row makes 401 * 51 = 20451 comparisons, and the integer division gives 20246, so at
        // most 204 results may be off by their one step.
        EXPECT_GT (equal, total * 99 / 100) << c.lowBase << " to " << c.highBase;
    }
}

TEST (Power, WhatTheSeriesCannotTakeIsTheLibrarys)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[][2] = {
        { 0.0f, -0.5f }, { 0.0f, 2.0f }, { 1.0e-40f, 0.5f }, { inf, -1.0f }, { inf, 1.0f },
        { -2.0f, 3.0f }, { 2.0f, 200.0f }, { 2.0f, -200.0f }, { 1.0e30f, 40.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (std::bit_cast<std::uint32_t> (power (c[0], c[1])), std::bit_cast<std::uint32_t> (std::pow (c[0], c[1])))
            << c[0] << " ^ " << c[1];

    // NaNs are only tested for being NaN, since their bits are not compared with the library's
    // here.
    EXPECT_TRUE (std::isnan (power (std::numeric_limits<float>::quiet_NaN(), 0.5f)));
    EXPECT_TRUE (std::isnan (power (-2.0f, 0.5f)));
}

TEST (Power, ManyAtOnceGiveTheBitsOfOneAtATime)
{
    // Runs of every length around the groups the values go through side by
    // side, in place and not, with bases the series cannot take (or whose
    // results do not fit) among ordinary ones at every position.
    const float inf = std::numeric_limits<float>::infinity();
    const float awkward[] = { 0.0f, -0.0f, 1.0e-40f, inf, -2.0f, std::numeric_limits<float>::quiet_NaN(), 1.0e38f, 1.0e-38f };
    const float exponents[] = { -0.5f, -0.8333f, 3.0f, 40.0f };

    for (const float exponent : exponents)
    {
        for (int length = 0; length <= 35; ++length)
        {
            // At -1 no position is odd and the run is all ordinary values; length 0 still makes
            // this one pass, with empty arrays.
            for (int odd = -1; odd < length; ++odd)
            {
                std::vector<float> base ((size_t) length);

                // The index moves with both position and length, so the awkward values take turns:
                // length 5 with odd 3 picks entry 0, length 6 picks entry 1. Ordinary bases lie
                // between 0.3 and 4.74.
                for (int i = 0; i < length; ++i)
                    base[(size_t) i] = i == odd ? awkward[(size_t) (i + length) % std::size (awkward)]
                                                : 0.3f + 0.37f * (float) ((i * 7 + length) % 13);

                // The -1 marks slots that were never written: no base here has it as its result.
                std::vector<float> out ((size_t) length, -1.0f), inPlace = base;
                power (base.data(), exponent, out.data(), length);
                power (inPlace.data(), exponent, inPlace.data(), length);

                for (int i = 0; i < length; ++i)
                {
                    const auto expected = std::bit_cast<std::uint32_t> (power (base[(size_t) i], exponent));
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (out[(size_t) i]), expected)
                        << base[(size_t) i] << " ^ " << exponent << " at " << i << " of " << length;
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (inPlace[(size_t) i]), expected)
                        << base[(size_t) i] << " ^ " << exponent << " in place at " << i << " of " << length;
                }
            }
        }
    }
}
