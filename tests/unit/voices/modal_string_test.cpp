#include "engine/voices/modal_string.h"
#include "tests/support/audio_test_support.h"
#include "tests/unit/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace kova;
using kova::test::stepsUntilInactive;

namespace
{
    /** The decay time (60 dB) of a partial, from its per-sample factor. */
    double decaySeconds (const ModalString& s, int i)
    {
        return -6.907755 / (std::log ((double) s.decay[i]) * s.sampleRate);
    }

    ModalString startedString (float frequency, float velocity = 1.0f, int type = 0, double rate = 48000.0)
    {
        ModalString s;
        s.prepare (rate);
        s.start (frequency, velocity, type);
        return s;
    }
}

TEST (ModalString, SetUpOfThePartials)
{
    const auto s = startedString (55.0f, 1.0f, 0);

    EXPECT_TRUE (s.active);
    // sqrtf (1 + B k^2) x k with k^2 formed first: (B k) k rounds differently
    // for some partials (the 28th among them).
    for (int i = 0; i < ModalString::numPartials; ++i)
    {
        const auto k = (float) (i + 1);
        EXPECT_EQ (s.ratio[i], std::sqrt (1.0f + 0.00008f * (k * k)) * k) << i;
    }

    // The first partial is lifted by 1.25 and is the level's reference.
    const float a = 0.65f + 0.35f;
    const float firstRaw = a * std::abs (std::sin (3.1415927f * 0.22f)) / 1.0f
                         * (0.65f * std::abs (std::sin (0.17f * 3.1415927f)) + 0.35f)
                         / ((s.ratio[0] * 55.0f / 4300.0f) * (s.ratio[0] * 55.0f / 4300.0f) + 1.0f);
    EXPECT_FLOAT_EQ (s.amp[0], firstRaw * 1.25f);
    EXPECT_EQ (s.amp0, s.amp[0]);
    EXPECT_FLOAT_EQ (s.level(), 1.0f);

    // At 55 Hz h = 1: the 60 dB decay of partial k is 7 / ((f_k / 480)^1.55 + 1) s.
    for (int i : { 0, 5, 30 })
    {
        const double pf = s.ratio[i] * 55.0;
        EXPECT_NEAR (decaySeconds (s, i), 7.0 / (std::pow (pf / 480.0, 1.55) + 1.0), 1.0e-3 * 7.0) << i;
        EXPECT_EQ (s.phase[i], 0.0f);
    }

    // A "Corto" string is short and steeper.
    const auto c = startedString (55.0f, 1.0f, 3);
    EXPECT_NEAR (decaySeconds (c, 0), 0.38 / (std::pow (c.ratio[0] * 55.0 / 180.0, 2.0) + 1.0), 1.0e-3);
    EXPECT_EQ (c.type, 3);
}

TEST (ModalString, RingTimeFollowsThePitchWithinLimits)
{
    // h = (55 / f)^0.35, between 0.45 (from about 538.5 Hz) and 1.4 (below about 21.03 Hz).
    const auto hOf = [] (float f)
    {
        const auto s = startedString (f);
        const double pf = s.ratio[0] * f;
        return decaySeconds (s, 0) * (std::pow (pf / 480.0, 1.55) + 1.0) / 7.0;
    };

    // Decay factors this close to 1 hold the time to about half a percent.
    EXPECT_NEAR (hOf (55.0f), 1.0, 0.005);
    EXPECT_NEAR (hOf (110.0f), std::pow (0.5, 0.35), 0.005);
    EXPECT_NEAR (hOf (540.0f), 0.45, 0.003);
    EXPECT_NEAR (hOf (1000.0f), 0.45, 0.003);
    EXPECT_NEAR (hOf (21.5f), std::pow (55.0 / 21.5, 0.35), 0.007);
    EXPECT_NEAR (hOf (20.0f), 1.4, 0.007);
}

TEST (ModalString, PartialsAboveTheLimitAreSilentAndSkipped)
{
    auto s = startedString (2000.0f);
    const float limit = 0.45f * 48000.0f;

    for (int i = 0; i < ModalString::numPartials; ++i)
        if (s.ratio[i] * 2000.0f > limit)
            EXPECT_EQ (s.amp[i], 0.0f) << i;

    for (int n = 0; n < 100; ++n)
        s.step (2000.0f);

    for (int i = 0; i < ModalString::numPartials; ++i)
        if (s.ratio[i] * 2000.0f > limit)
            EXPECT_EQ (s.phase[i], 0.0f) << i;
}

TEST (ModalString, StepIsThePlainSumOfItsPartialsWhileThePitchMoves)
{
    // Each partial as the step defines it, one after the other.
    const auto plainStep = [] (ModalString& s, float frequency)
    {
        const float* table = sineTable();
        float sum = 0.0f, energy = 0.0f;

        for (int i = 0; i < ModalString::numPartials; ++i)
        {
            if (s.amp[i] < 1.0e-6f)
                continue;

            const float pf = frequency * s.ratio[i];

            if (pf < 0.45f * (float) s.sampleRate)
            {
                s.phase[i] += pf / (float) s.sampleRate;

                if (s.phase[i] >= 1.0f)
                    s.phase[i] -= 1.0f;

                sum += sineLookup (table, s.phase[i]) * s.amp[i];
            }

            s.amp[i] *= s.decay[i];
            energy += s.amp[i];
        }

        if (energy < 1.0e-5f)
            s.active = false;

        return sum;
    };

    // Started at 400 Hz, so the top partials start silent; the pitch then
    // rises until more of them pass the limit, and falls back below it. The
    // sums may differ by rounding only (the phases drift apart by a few
    // millionths of a cycle over the half second).
    auto fast = startedString (400.0f);
    auto plain = fast;

    for (int n = 0; n < 24000; ++n)
    {
        if (n == 18000)
        {
            fast.stop (false);
            plain.stop (false);
        }

        const float f = 400.0f * std::pow (2.0f, 0.9f * std::sin ((float) n * 0.0004f));
        ASSERT_NEAR (fast.step (f), plainStep (plain, f), 5.0e-5f) << n;
        ASSERT_EQ (fast.active, plain.active) << n;

        for (int i = 0; i < ModalString::numPartials; ++i)
        {
            // Phases are compared around the circle: one may just have wrapped.
            const float d = std::abs (fast.phase[i] - plain.phase[i]);
            ASSERT_EQ (fast.amp[i], plain.amp[i]) << n << " " << i;
            ASSERT_LT (std::min (d, 1.0f - d), 1.0e-4f) << n << " " << i;
        }
    }
}

TEST (ModalString, StopsShortenTheDecaysOnly)
{
    auto s = startedString (110.0f);
    float before[ModalString::numPartials];
    std::copy (std::begin (s.decay), std::end (s.decay), before);

    s.stop (false);

    for (int i = 0; i < ModalString::numPartials; ++i)
    {
        const float soft = std::exp (-6.907755f / (48000.0f * std::max (0.11f / (1.0f + 0.04f * (float) i), 0.001f)));
        EXPECT_EQ (s.decay[i], std::min (before[i], soft)) << i;
    }

    // A later, longer stop never lengthens what an earlier one set.
    s.stop (true);
    const auto afterHard = s.decay[3];
    s.stop (false);
    EXPECT_EQ (s.decay[3], afterHard);

    // A hard stop brings the string below its end threshold within tens of ms.
    const int steps = stepsUntilInactive (s, [&] { s.step (110.0f); }, 48000);
    EXPECT_GT (steps, 0);
    EXPECT_LT (steps / 48000.0, 0.05);
}

TEST (ModalString, EndsByItselfAfterItsRing)
{
    auto s = startedString (220.0f, 1.0f, 3);
    const int steps = stepsUntilInactive (s, [&] { s.step (220.0f); }, 48000 * 10);
    EXPECT_GT (steps, 0);
    EXPECT_LT (steps / 48000.0, 3.0);
}

TEST (ModalString, PartialsOfAStringTheEngineStartsFollowTheVelocity)
{
    // Without a set the engine plucks a string; the velocity scales the
    // whole string and, for every style but Corto, tilts its spectrum: the
    // softer the note, the steeper its slope 1.3 - 0.3 v.
    struct Case { int style; float velocity; int note; };
    const Case cases[] = {
        { 0, 1.0f, 40 }, { 0, 0.25f, 40 }, { 2, 1.0f, 33 }, { 2, 40.0f / 127.0f, 33 },
        { 1, 1.0f, 40 }, { 1, 0.25f, 40 },
    };

    for (const auto& c : cases)
    {
        kova::test::PreparedEngine e;
        e.engine.handleNoteOn (c.note, c.velocity, kova::test::defaultSnapshot (c.style));
        const auto& string = e.engine.modalStrings[e.engine.monoSlot];
        ASSERT_TRUE (string.active);

        const bool isShort = c.style == 1;
        const double v = c.velocity;
        const double p = isShort ? 0.2 : 0.22, slope = isShort ? 1.75 : 1.3 - 0.3 * v, fb = isShort ? 1700.0 : 4300.0;
        const double f = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
        const double pi = 3.14159265358979323846;

        const auto partial = [&] (int k)
        {
            const double pf = std::sqrt (1.0 + 0.00008 * k * k) * k * f;
            return std::abs (std::sin (k * pi * p)) / std::pow (k, slope) * (0.65 * std::abs (std::sin (0.17 * k * pi)) + 0.35)
                 / ((pf / fb) * (pf / fb) + 1.0);
        };

        const double first = 1.25 * (0.65 * v + 0.35) * partial (1);
        EXPECT_NEAR (string.amp[0], first, 1.0e-5 * first) << c.style << ", " << v;

        for (int i = 1; i < ModalString::numPartials; ++i)
        {
            const double expected = partial (i + 1) / (1.25 * partial (1));
            EXPECT_NEAR (string.amp[i] / string.amp[0], expected, 1.0e-4 * expected + 1.0e-7) << c.style << ", " << v << ", partial " << i;
        }
    }
}
