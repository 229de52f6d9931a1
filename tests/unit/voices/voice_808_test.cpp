/*
 * Checks the 808 voice against its formula written out in the test, then its decay times and the
 * range of its phase. Each test prepares and starts a voice and then calls step once per sample,
 * with stop in between where a release is wanted. The voice's active flag is how the tests learn
 * that it has ended.
 */
#include "engine/voices/voice_808.h"
#include "tests/support/audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace kova;
using kova::test::stepsUntilInactive;

TEST (Voice808, EverySampleFollowsItsFormula)
{
    struct Case { float velocity, frequency; double rate; int releaseAt; };

    // The first case releases after half a second, the second after 2000 samples. The index never
    // equals -1, so the third note stays held.
    for (const auto& c : { Case { 1.0f, 41.2f, 48000.0, 24000 }, Case { 0.2f, 110.0f, 44100.0, 2000 }, Case { 0.6f, 60.0f, 96000.0, -1 } })
    {
        Voice808 v;
        v.prepare (c.rate);
        v.start (c.velocity);

        const float dt = 1.0f / (float) v.sampleRate;
        const float* table = sineTable();
        float ampEnv = 1.0f, pitchEnv = 1.0f, clickEnv = 1.0f, phase = 0.0f;
        bool held = true, active = true;

        for (int i = 0; i < (int) c.rate; ++i)
        {
            if (i == c.releaseAt)
            {
                v.stop (false);
                held = false;
            }

            // The envelopes move before they are used, so the first sample is already one step
            // down. A release changes only the time constant, and the level carries on from where
            // it was.
            ampEnv *= std::exp (-dt / (held ? 1.7f : 0.22f));
            pitchEnv *= std::exp (-dt / 0.028f);
            clickEnv *= std::exp (-dt / 0.004f);
            float expected = 0.0f;

            if (ampEnv < 1.0e-4f)
            {
                active = false;
            }
            else
            {
                if ((phase += (0.9f * pitchEnv + 1.0f) * c.frequency * dt) >= 1.0f)
                    phase -= 1.0f;

                const float body = std::tanh (sineLookup (table, phase) * (0.8f * c.velocity + 1.6f)) * 0.8f * ampEnv;
                const float click = sineLookup (table, std::fmod (3.0f * phase, 1.0f)) * clickEnv * 0.25f;
                expected = (click + body) * (0.45f * c.velocity + 0.55f);
            }

            // Checked before the step, so that the sample on which a voice ends would still be
            // compared.
            if (! v.active)
                break;

            ASSERT_NEAR (v.step (c.frequency), expected, 1.0e-6f) << c.frequency << " at " << i;
            ASSERT_EQ (v.active, active) << c.frequency << " at " << i;
        }
    }
}

TEST (Voice808, DecaysWhileHeldAndFasterWhenReleased)
{
    Voice808 v;
    v.prepare (48000.0);
    v.start (1.0f);

    // 1.7 s x ln (10^4), about 15.7 s, even with the key held.
    const int held = stepsUntilInactive (v, [&] { v.step (55.0f); }, 48000 * 20);
    EXPECT_NEAR (held / 48000.0, 1.7 * std::log (1.0e4), 0.05);

    v.start (1.0f);
    v.stop (false);
    EXPECT_TRUE (v.active);
    const int released = stepsUntilInactive (v, [&] { v.step (55.0f); }, 48000 * 20);
    EXPECT_NEAR (released / 48000.0, 0.22 * std::log (1.0e4), 0.01);

    v.start (1.0f);
    v.stop (true);
    EXPECT_FALSE (v.active);
    EXPECT_EQ (v.level(), 0.0f);
}

TEST (Voice808, PhaseStaysInRangeAtAnyFrequency)
{
    Voice808 v;
    v.prepare (8000.0);
    v.start (1.0f);

    for (int i = 0; i < 1000; ++i)
    {
        // At 8000 Hz this is 3.75 cycles per sample, and nearly 1.9 times that while the pitch
        // sweep is fresh. Subtracting 1 once would not bring such a phase back into range.
        const float x = v.step (30000.0f);
        ASSERT_TRUE (std::isfinite (x));
        ASSERT_GE (v.phase, 0.0f);
        ASSERT_LT (v.phase, 1.0f);
    }
}
