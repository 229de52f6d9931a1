/*
 * Checks the synthesised voice by its states and by its sound. One test follows a voice through
 * start, soft stop, restart and hard stop; another runs it beside a plain model of the same
 * formulas, sample by sample, in and after the held part of the note. The last compares voices
 * used without prepare with voices prepared at 48000 Hz. A start raises the gate, a soft stop
 * lowers it, and further render calls are needed before the voice falls inactive.
 */
#include "engine/voices/synth_voice.h"
#include "tests/support/audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace kova;
using kova::test::stepsUntilInactive;

TEST (SynthVoice, StartsAndStops)
{
    SynthVoice v;
    v.prepare (48000.0);
    EXPECT_EQ (v.render (110.0f, 0.5f), 0.0f);

    v.start (0.8f);
    EXPECT_TRUE (v.active && v.gate);
    EXPECT_EQ (v.filterEnv, 1.0f);

    float peak = 0.0f;

    for (int i = 0; i < 4800; ++i)
        peak = std::max (peak, std::abs (v.render (110.0f, 0.5f)));

    EXPECT_GT (peak, 0.1f);

    // A note that follows a sounding one keeps the filter stages.
    const float stage = v.ladder[2];
    // The voice is still active here, and clearing the stages would make the output jump.
    v.start (1.0f);
    EXPECT_EQ (v.ladder[2], stage);

    // The soft stop lets the 70 ms release run out: from the level it has
    // down to 1e-4.
    const float before = v.ampEnv;
    v.stop (false);
    EXPECT_TRUE (v.active);
    // From a level of about 0.92 the fall to 1e-4 takes 0.07 x ln (9200) s, some 30700 steps,
    // which fits into the 48000 allowed.
    const int steps = stepsUntilInactive (v, [&] { v.render (110.0f, 0.5f); }, 48000);
    EXPECT_NEAR (steps / (0.07 * std::log (before / 1.0e-4) * 48000.0), 1.0, 1.0e-3);

    // After silence a start clears the stages.
    v.ladder[0] = 0.3f;
    v.start (1.0f);
    EXPECT_EQ (v.ladder[0], 0.0f);

    // A hard stop has no release: the envelope is at 0 at once, with no render in between.
    v.stop (true);
    EXPECT_FALSE (v.active);
    EXPECT_EQ (v.ampEnv, 0.0f);
    EXPECT_EQ (v.level(), 0.0f);
}

TEST (SynthVoice, EverySampleFollowsItsFormula)
{
    // The voice written out: envelopes, three oscillators with their
    // corrections, and the four-stage ladder with its feedback.
    struct Model
    {
        float dt, sampleRate, velocity;
        bool gate = true, active = true;
        // These are the values a fresh start has to give, the second oscillator's phase of 0.3
        // included.
        float ampEnv = 0.0f, filterEnv = 1.0f, phase[3] = { 0.0f, 0.3f, 0.0f }, ladder[4] = {};

        // Rounds off a jump over one step d on either side of the wrap and is 0 elsewhere. It runs
        // from -1 at t = 0 to 0 at t = d, and from 0 up to 1 just before t = 1. A saw, 2 t - 1
        // minus this, therefore meets at 0 from both sides instead of leaping from 1 to -1.
        static float blep (float t, float d)
        {
            if (t < d)
                return 2.0f * (t / d) - (t / d) * (t / d) - 1.0f;

            if (t > 1.0f - d)
                return ((t - 1.0f) / d) * ((t - 1.0f) / d) + 2.0f * ((t - 1.0f) / d) + 1.0f;

            return 0.0f;
        }

        float render (float F, float cutoffExp)
        {
            if (! active)
                return 0.0f;

            // The target uses the filter envelope before it decays below; swapping the two would
            // shift the level by a sample.
            const float target = gate ? 0.78f + 0.22f * filterEnv : 0.0f;
            ampEnv += (target - ampEnv) * (1.0f - std::exp (-dt / (gate ? 0.0015f : 0.07f)));
            filterEnv *= std::exp (-dt / 0.22f);

            if (! gate && ampEnv < 1.0e-4f)
            {
                active = false;
                return 0.0f;
            }

            const float d[3] = { F * dt, F * 1.006f * dt, F * 0.997f * dt };

            for (int i = 0; i < 3; ++i)
                if ((phase[i] += d[i]) >= 1.0f)
                    phase[i] -= 1.0f;

            // The square also falls at half a cycle, so its second correction uses the phase moved
            // on by 0.5 and wrapped.
            const float t2 = phase[2] + 0.5f >= 1.0f ? phase[2] + 0.5f - 1.0f : phase[2] + 0.5f;
            const float mix = ((2.0f * phase[0] - 1.0f - blep (phase[0], d[0])) + (2.0f * phase[1] - 1.0f - blep (phase[1], d[1]))) * 0.42f
                            + ((phase[2] < 0.5f ? 1.0f : -1.0f) + blep (phase[2], d[2]) - blep (t2, d[2])) * 0.3f;

            // The base runs from 90 Hz at cutoffExp 0 to 3600 Hz at 1, and the envelope multiplies
            // it by up to 6 at full velocity.
            const float cutoff = std::clamp (90.0f * std::pow (40.0f, cutoffExp) * ((0.6f * velocity + 0.4f) * filterEnv * 5.0f + 1.0f),
                                             30.0f, 0.42f * sampleRate);
            const float a = 1.0f - std::exp (cutoff * -6.2831855f * dt);
            // The feedback takes the last stage from the previous sample, so it must be read
            // before the loop updates the stages.
            float x = std::tanh (mix - 1.6f * ladder[3]);

            for (auto& stage : ladder)
            {
                stage += (x - stage) * a;
                x = stage;
            }

            return ladder[3] * ampEnv * (0.5f * velocity + 0.5f) * 1.35f;
        }
    };

    struct Case { float velocity, frequency, cutoffExp; double rate; };

    for (const auto& c : { Case { 1.0f, 55.0f, 0.15f, 48000.0 }, Case { 0.3f, 220.0f, 0.85f, 48000.0 },
                           Case { 0.7f, 2000.0f, 1.0f, 44100.0 }, Case { 0.5f, 30.0f, 0.0f, 96000.0 } })
    {
        SynthVoice v;
        v.prepare (c.rate);
        v.start (c.velocity);

        // The rate as a run-time value, as the voice has it: functions of
        // compile-time constants may differ from the library's in the last bit.
        const auto sr = (float) v.sampleRate;
        Model m { 1.0f / sr, sr, c.velocity };

        // The gate closes after half a second. The release needs at most 0.07 x ln (10^4) = 0.645
        // s, so two seconds include the end.
        for (int i = 0; i < 2 * (int) c.rate; ++i)
        {
            if (i == (int) c.rate / 2)
            {
                v.stop (false);
                m.gate = false;
            }

            ASSERT_NEAR (v.render (c.frequency, c.cutoffExp), m.render (c.frequency, c.cutoffExp), 1.0e-6f) << c.frequency << " at " << i;
            ASSERT_EQ (v.active, m.active) << c.frequency << " at " << i;
        }

        EXPECT_FALSE (v.active) << c.frequency;
    }
}

TEST (SynthAnd808, AtTheirInitialRateNeedNoPrepare)
{
    SynthVoice synth, preparedSynth;
    Voice808 kick, preparedKick;
    preparedSynth.prepare (48000.0);
    preparedKick.prepare (48000.0);

    for (auto* v : { &synth, &preparedSynth })
        v->start (0.9f);

    for (auto* v : { &kick, &preparedKick })
        v->start (0.9f);

    for (int i = 0; i < 4800; ++i)
    {
        ASSERT_EQ (synth.render (110.0f, 0.5f), preparedSynth.render (110.0f, 0.5f)) << i;
        ASSERT_EQ (kick.step (55.0f), preparedKick.step (55.0f)) << i;
    }

    // Two silent voices would agree as well, so the levels show that both kinds really sounded.
    EXPECT_GT (synth.level(), 0.5f);
    EXPECT_GT (kick.level(), 0.5f);
}
