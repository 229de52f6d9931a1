/*
 * Exercises the sample, string, synth and 808 voices one sample at a time. A voice is normally
 * prepared, started, stepped or rendered once per sample, and stopped, while the tests read its
 * public state in between. Expected values come from closed formulas on artificial takes, from
 * plain models run in lockstep with the voice, and from the number of steps until the active flag
 * drops. Both reference models and voices carry state from sample to sample, so each has to be
 * advanced exactly once per sample.
 */
#include "tests/support/audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace kova;
using kova::test::constantTake;
using kova::test::makeTake;

namespace
{
    // The sample voice tests turn seconds into steps with this 48 kHz rate, so changing it here
    // breaks their expected values.
    SampleVoice preparedSampleVoice()
    {
        SampleVoice v;
        v.prepare (48000.0);
        return v;
    }

    /** Steps a voice until it stops; the number of steps taken, or -1. */
    template <typename Voice, typename Step>
    int stepsUntilInactive (Voice& voice, Step&& step, int limit)
    {
        // The step comes before the check, so the count includes the step on which the voice
        // ended. The limit keeps a voice that never ends from hanging the test.
        for (int i = 0; i < limit; ++i)
        {
            step();

            if (! voice.active)
                return i + 1;
        }

        return -1;
    }
}

//==============================================================================
TEST (SampleVoice, VelocityGain)
{
    const auto take = constantTake (20000);

    struct Case { float velocity; float gain; };

    // The gain is 1.35 lowered by up to 18 dB. Velocity 2 must give the same as 1, which shows the
    // upper limit; velocity 0.5 gives 18 x 0.5^1.5, about 6.4 dB less, so a gain near 0.65.
    for (const auto& c : { Case { 1.0f, 1.35f }, Case { 0.0f, 1.35f * std::pow (10.0f, -18.0f / 20.0f) },
                           Case { 2.0f, 1.35f }, Case { 0.5f, 1.35f * std::pow (10.0f, -18.0f * std::pow (0.5f, 1.5f) / 20.0f) } })
    {
        auto v = preparedSampleVoice();
        v.start (&take, nullptr, false, c.velocity, 0);
        EXPECT_FLOAT_EQ (v.gain, c.gain) << c.velocity;
    }

    // The same lower end as a plain number, independent of the formula above: 1.35 x 10^(-0.9) is
    // about 0.17.
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, false, 0.0f, 0);
    EXPECT_NEAR (v.gain, 0.17f, 0.002f);
}

TEST (SampleVoice, PlaysTheTakeAtTheDeviceRateAndTransposes)
{
    // A ramp shows the read position directly.
    const auto take = makeTake (40000, 45, [] (int i) { return (float) i * 1.0e-5f; });
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, false, 1.0f, 0);

    // The rate is in take samples per device sample, here 0.91875.
    EXPECT_EQ (v.rate, 44100.0 / 48000.0);
    v.step (45.0f);
    EXPECT_DOUBLE_EQ (v.pos, 44100.0 / 48000.0);

    // Note 57 is twelve semitones above the take's 45, so this step advances by two rates and the
    // position stands at three. The next step reads at that position before it moves on.
    v.step (57.0f);
    EXPECT_DOUBLE_EQ (v.pos, 3.0 * 44100.0 / 48000.0);
    EXPECT_FLOAT_EQ (v.step (45.0f) / v.gain, take.readInterpolated (3.0 * 44100.0 / 48000.0));
}

TEST (SampleVoice, StopsAtTheEndOfATakeWithoutPartner)
{
    const auto take = makeTake (1000, 45, [] (int i) { return 0.25f + (float) i * 1.0e-4f; });
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, false, 1.0f, 2);

    float last = 0.0f;
    double lastPos = 0.0;
    // The position is saved before each step because a step reads first and advances afterwards.
    // 1000 / 0.91875 is 1088.4, so the end is reached on step 1089.
    const int steps = stepsUntilInactive (v, [&] { lastPos = v.pos; last = v.step (45.0f); }, 5000);

    // The last sample returned is the final interpolated read.
    EXPECT_EQ (steps, (int) std::ceil (1000.0 / (44100.0 / 48000.0)));
    EXPECT_EQ (last, take.readInterpolated (lastPos) * v.gain);
}

TEST (SampleVoice, HandOverToThePartner)
{
    // Short takes begin the hand-over at 7938; the partner is quieter, so
    // its level is matched.
    const auto take = constantTake (12000, 0.5f);
    const auto partner = constantTake (100000, 0.25f);
    auto v = preparedSampleVoice();
    v.start (&take, &partner, false, 1.0f, 2);
    // Counting 5292 back from the end of this take would give 6708, which is below the earliest
    // point of 7938, so 7938 holds.
    EXPECT_EQ (v.crossfadeStart, 7938.0);

    const auto longTake = constantTake (30000, 0.5f);
    auto w = preparedSampleVoice();
    w.start (&longTake, &partner, false, 1.0f, 2);
    // This take is long enough for the distance from its end to decide: 24708.
    EXPECT_EQ (w.crossfadeStart, 30000.0 - 5292.0);

    while (v.crossfade <= 0.0f)
        v.step (45.0f);

    // The levels 0.5 and 0.25 differ by a factor of 2, which the partner's gain makes up.
    EXPECT_FLOAT_EQ (v.partnerGain, 2.0f);
    // The partner enters where the take was read on this step, before the advance, but no later
    // than 60 % into its own length. Here that cap is 60000, far beyond the position, so the
    // take's position is used.
    EXPECT_DOUBLE_EQ (v.partnerPos, std::min (0.6 * 100000.0, v.pos - v.rate));

    // 70 ms later only the partner sounds, at the take's level.
    for (int i = 0; i < (int) (0.071 * 48000.0); ++i)
        v.step (45.0f);

    EXPECT_EQ (v.crossfade, 1.0f);
    EXPECT_TRUE (v.active);
    // Only the partner is heard now: 0.25 x 2 gives the take's 0.5 again.
    EXPECT_NEAR (v.step (45.0f), 0.5f * v.gain, 1.0e-5f);
    // The product is 1.3 here, so this also checks that the level is limited to 1.
    EXPECT_NEAR (v.level(), std::min (1.0f, 0.25f / 0.5f * 2.0f * 1.3f), 1.0e-5f);
}

TEST (SampleVoice, TakeEndingDuringTheHandOverGivesWayToThePartner)
{
    // The hand-over starts at 7938 and the take ends 30 take samples later.
    const auto take = constantTake (7968, 0.5f);
    const auto partner = constantTake (100000, 0.5f);
    auto v = preparedSampleVoice();
    v.start (&take, &partner, false, 1.0f, 2);

    while (v.crossfade <= 0.0f)
        v.step (45.0f);

    // 30 take samples pass in about 33 steps, while the blend needs 70 ms or 3360 steps. A
    // crossfade of 1 at this point can therefore only come from the take's end.
    while (v.pos < 7968.0)
        v.step (45.0f);

    EXPECT_EQ (v.crossfade, 1.0f);
    EXPECT_TRUE (v.active);
}

TEST (SampleVoice, TakeShorterThanTheHandOverPointJustEnds)
{
    // 7000 lies before the earliest hand-over at 7938, so the partner is given but never comes in.
    const auto take = constantTake (7000);
    const auto partner = constantTake (100000);
    auto v = preparedSampleVoice();
    v.start (&take, &partner, false, 1.0f, 2);

    // The helper returns -1 at its limit, so a positive count means that the voice really ended.
    EXPECT_GT (stepsUntilInactive (v, [&] { v.step (45.0f); }, 10000), 0);
    EXPECT_EQ (v.crossfade, 0.0f);
}

TEST (SampleVoice, ShortNoteOnALongTakeReleasesItself)
{
    const auto take = constantTake (200000);
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, true, 1.0f, 1);
    // The point is counted in device samples: 0.32 s is 15360 steps.
    EXPECT_EQ (v.autoReleaseAt, 0.32 * 48000.0);

    // Stops one step short, so that the flag can be seen to change on exactly the 15360th step.
    for (int i = 0; i < (int) (0.32 * 48000.0) - 1; ++i)
        v.step (45.0f);

    EXPECT_FALSE (v.releasing);
    v.step (45.0f);
    EXPECT_TRUE (v.releasing);
    EXPECT_FLOAT_EQ (v.releaseMul, std::exp (-1.0f / (48000.0f * 0.035f)));

    // Not for a take of its own style, nor for the other styles.
    for (const auto& [fellBack, style] : { std::pair { false, 1 }, std::pair { true, 2 }, std::pair { true, 0 } })
    {
        auto w = preparedSampleVoice();
        // The self-release needs both the fall-back flag and style 1; each of these cases lacks
        // one of them, and -1 means no release is planned.
        w.start (&take, nullptr, fellBack, 1.0f, style);
        EXPECT_EQ (w.autoReleaseAt, -1.0);
    }
}

TEST (SampleVoice, StopsAndReleases)
{
    const auto take = constantTake (200000);
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, false, 1.0f, 0);
    v.step (45.0f);

    v.stop (true);
    // The factor is applied once per sample, so a smaller one fades faster: the hard stop has a
    // time constant of 12 ms, the soft one 35 ms.
    const float hardMul = std::exp (-1.0f / (48000.0f * 0.012f));
    EXPECT_FLOAT_EQ (v.releaseMul, hardMul);

    // A soft stop keeps the faster release that already runs.
    v.stop (false);
    EXPECT_FLOAT_EQ (v.releaseMul, hardMul);

    // A released voice no longer follows the pitch.
    const double before = v.pos;
    // Note 57 would double the advance if the pitch were still followed; the position must move by
    // one plain rate instead.
    v.step (57.0f);
    EXPECT_DOUBLE_EQ (v.pos - before, v.rate);

    // The fade ends at 1e-4, which takes ln (10^4) or about 9.21 time constants: roughly 0.11 s,
    // or 5305 steps.
    const int steps = stepsUntilInactive (v, [&] { v.step (45.0f); }, 48000);
    EXPECT_NEAR (steps / 48000.0, 0.012 * std::log (1.0e4), 0.001);

    // Needs a fresh voice, since the first one would keep its faster release.
    auto soft = preparedSampleVoice();
    soft.start (&take, nullptr, false, 1.0f, 1);
    soft.stop (false);
    EXPECT_FLOAT_EQ (soft.releaseMul, std::exp (-1.0f / (48000.0f * 0.035f)));
}

//==============================================================================
namespace
{
    /** The decay time (60 dB) of a partial, from its per-sample factor. */
    double decaySeconds (const ModalString& s, int i)
    {
        // -6.907755 is ln (0.001), the natural logarithm of -60 dB. The factor is below 1, so its
        // logarithm is negative too and the time comes out positive.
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
        // Partials count from 1 while the arrays start at 0.
        const auto k = (float) (i + 1);
        EXPECT_EQ (s.ratio[i], std::sqrt (1.0f + 0.00008f * (k * k)) * k) << i;
    }

    // The first partial is lifted by 1.25 and is the level's reference.
    const float a = 0.65f + 0.35f;
    // The amplitude formula written out for k = 1, velocity 1 and type 0, before the lift. Its
    // last divisor dims partials towards and above 4300 Hz; at 55 Hz it is almost 1.
    const float firstRaw = a * std::abs (std::sin (3.1415927f * 0.22f)) / 1.0f
                         * (0.65f * std::abs (std::sin (0.17f * 3.1415927f)) + 0.35f)
                         / ((s.ratio[0] * 55.0f / 4300.0f) * (s.ratio[0] * 55.0f / 4300.0f) + 1.0f);
    EXPECT_FLOAT_EQ (s.amp[0], firstRaw * 1.25f);
    EXPECT_EQ (s.amp0, s.amp[0]);
    EXPECT_FLOAT_EQ (s.level(), 1.0f);

    // At 55 Hz h = 1: the 60 dB decay of partial k is 7 / ((f_k / 480)^1.55 + 1) s.
    for (int i : { 0, 5, 30 })
    {
        // For the first partial, (55 / 480)^1.55 is about 0.035, which gives about 6.76 s.
        const double pf = s.ratio[i] * 55.0;
        EXPECT_NEAR (decaySeconds (s, i), 7.0 / (std::pow (pf / 480.0, 1.55) + 1.0), 1.0e-3 * 7.0) << i;
        EXPECT_EQ (s.phase[i], 0.0f);
    }

    // A "Corto" string is short and steeper.
    const auto c = startedString (55.0f, 1.0f, 3);
    // Here (55 / 180)^2 is about 0.093, so the first partial takes about 0.35 s.
    EXPECT_NEAR (decaySeconds (c, 0), 0.38 / (std::pow (c.ratio[0] * 55.0 / 180.0, 2.0) + 1.0), 1.0e-3);
    EXPECT_EQ (c.type, 3);
}

TEST (ModalString, RingTimeFollowsThePitchWithinLimits)
{
    // h = (55 / f)^0.35, between 0.45 (from about 538.5 Hz) and 1.4 (below about 21.03 Hz).
    const auto hOf = [] (float f)
    {
        // Turns the decay formula round: the measured time, multiplied by the damping term and
        // divided by 7, leaves h alone.
        const auto s = startedString (f);
        const double pf = s.ratio[0] * f;
        return decaySeconds (s, 0) * (std::pow (pf / 480.0, 1.55) + 1.0) / 7.0;
    };

    // Decay factors this close to 1 hold the time to about half a percent.
    EXPECT_NEAR (hOf (55.0f), 1.0, 0.005);
    EXPECT_NEAR (hOf (110.0f), std::pow (0.5, 0.35), 0.005);
    // Just past the corner: the power alone would give about 0.4496 here, so the lower limit is
    // already in force.
    EXPECT_NEAR (hOf (540.0f), 0.45, 0.003);
    EXPECT_NEAR (hOf (1000.0f), 0.45, 0.003);
    // Just inside the upper limit, where the power gives about 1.389. At 20 Hz it would give about
    // 1.425 and is held at 1.4.
    EXPECT_NEAR (hOf (21.5f), std::pow (55.0 / 21.5, 0.35), 0.007);
    EXPECT_NEAR (hOf (20.0f), 1.4, 0.007);
}

TEST (ModalString, PartialsAboveTheLimitAreSilentAndSkipped)
{
    auto s = startedString (2000.0f);
    // The limit is 21600 Hz. At 2000 Hz the tenth partial lies near 20080 Hz and still sounds; the
    // eleventh, near 22106 Hz, does not.
    const float limit = 0.45f * 48000.0f;

    for (int i = 0; i < ModalString::numPartials; ++i)
        if (s.ratio[i] * 2000.0f > limit)
            EXPECT_EQ (s.amp[i], 0.0f) << i;

    // A phase that is still exactly 0 after these steps shows that the partial was left out of the
    // work, not merely silent.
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
            // A partial this quiet is frozen: it no longer turns, decays or counts towards the
            // energy.
            if (s.amp[i] < 1.0e-6f)
                continue;

            const float pf = frequency * s.ratio[i];

            // Above the limit a partial gives no sound and its phase stands still, but its
            // amplitude goes on decaying below. When the pitch falls again, it returns at the
            // level it would have had.
            if (pf < 0.45f * (float) s.sampleRate)
            {
                s.phase[i] += pf / (float) s.sampleRate;

                if (s.phase[i] >= 1.0f)
                    s.phase[i] -= 1.0f;

                sum += sineLookup (table, s.phase[i]) * s.amp[i];
            }

            s.amp[i] *= s.decay[i];
            // Summed after the decay, so the end is judged by the amplitudes that the next step
            // would start from.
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
    // Copied after the start, so both begin from the same state and a difference can only come
    // from the stepping.
    auto plain = fast;

    for (int n = 0; n < 24000; ++n)
    {
        // Stops both on the same sample, so that the last quarter compares the shortened decays as
        // well.
        if (n == 18000)
        {
            fast.stop (false);
            plain.stop (false);
        }

        // The pitch swings 0.9 octave either way, between about 214 and 746 Hz, and goes through
        // about one and a half swings in the run.
        const float f = 400.0f * std::pow (2.0f, 0.9f * std::sin ((float) n * 0.0004f));
        ASSERT_NEAR (fast.step (f), plainStep (plain, f), 5.0e-5f) << n;
        ASSERT_EQ (fast.active, plain.active) << n;

        for (int i = 0; i < ModalString::numPartials; ++i)
        {
            // Phases are compared around the circle: one may just have wrapped.
            const float d = std::abs (fast.phase[i] - plain.phase[i]);
            // The amplitudes must match to the last bit, since both sides only multiply them by
            // the same factors.
            ASSERT_EQ (fast.amp[i], plain.amp[i]) << n << " " << i;
            // Phases of 0.99999 and 0.00001 differ by 0.99998 directly but only by 0.00002 around
            // the circle.
            ASSERT_LT (std::min (d, 1.0f - d), 1.0e-4f) << n << " " << i;
        }
    }
}

TEST (ModalString, StopsShortenTheDecaysOnly)
{
    auto s = startedString (110.0f);
    // The decays are kept from before the stop, because the expected result depends on them as
    // well as on the stop.
    float before[ModalString::numPartials];
    std::copy (std::begin (s.decay), std::end (s.decay), before);

    s.stop (false);

    for (int i = 0; i < ModalString::numPartials; ++i)
    {
        // The soft stop allows 0.11 s for the first partial and less for higher ones, for example
        // about 0.079 s for index 10, with a floor of 1 ms.
        const float soft = std::exp (-6.907755f / (48000.0f * std::max (0.11f / (1.0f + 0.04f * (float) i), 0.001f)));
        // The smaller factor is the shorter decay, so a partial that already faded faster than the
        // stop asks for keeps its own.
        EXPECT_EQ (s.decay[i], std::min (before[i], soft)) << i;
    }

    // A later, longer stop never lengthens what an earlier one set.
    s.stop (true);
    const auto afterHard = s.decay[3];
    s.stop (false);
    EXPECT_EQ (s.decay[3], afterHard);

    // A hard stop brings the string below its end threshold within tens of ms.
    const int steps = stepsUntilInactive (s, [&] { s.step (110.0f); }, 48000);
    // Rules out the helper's -1, which would pass the next check.
    EXPECT_GT (steps, 0);
    EXPECT_LT (steps / 48000.0, 0.05);
}

TEST (ModalString, EndsByItselfAfterItsRing)
{
    // Type 3 is the short string, so a few seconds are ample for it to ring out.
    auto s = startedString (220.0f, 1.0f, 3);
    const int steps = stepsUntilInactive (s, [&] { s.step (220.0f); }, 48000 * 10);
    EXPECT_GT (steps, 0);
    EXPECT_LT (steps / 48000.0, 3.0);
}

//==============================================================================
TEST (SynthVoice, StartsAndStops)
{
    SynthVoice v;
    v.prepare (48000.0);
    // A voice that has not been started returns exact silence.
    EXPECT_EQ (v.render (110.0f, 0.5f), 0.0f);

    v.start (0.8f);
    EXPECT_TRUE (v.active && v.gate);
    EXPECT_EQ (v.filterEnv, 1.0f);

    float peak = 0.0f;

    // A tenth of a second is many times the 1.5 ms attack, so the note has reached its level by
    // the time the peak is judged.
    for (int i = 0; i < 4800; ++i)
        peak = std::max (peak, std::abs (v.render (110.0f, 0.5f)));

    EXPECT_GT (peak, 0.1f);

    // A note that follows a sounding one keeps the filter stages.
    const float stage = v.ladder[2];
    v.start (1.0f);
    EXPECT_EQ (v.ladder[2], stage);

    // The soft stop lets the 70 ms release run out: from the level it has
    // down to 1e-4.
    const float before = v.ampEnv;
    v.stop (false);
    EXPECT_TRUE (v.active);
    const int steps = stepsUntilInactive (v, [&] { v.render (110.0f, 0.5f); }, 48000);
    // The tolerance is relative because the time depends on the level at the stop. From 0.8, for
    // example, it would be 0.07 x ln (8000), about 0.63 s.
    EXPECT_NEAR (steps / (0.07 * std::log (before / 1.0e-4) * 48000.0), 1.0, 1.0e-3);

    // After silence a start clears the stages.
    v.ladder[0] = 0.3f;
    v.start (1.0f);
    EXPECT_EQ (v.ladder[0], 0.0f);

    // The hard stop ends the voice within the call; no further render is needed to clear the
    // envelope.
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
        float ampEnv = 0.0f, filterEnv = 1.0f, phase[3] = { 0.0f, 0.3f, 0.0f }, ladder[4] = {};

        // Rounds off a waveform's jump over one increment on either side of the wrap. With t the
        // phase and d the increment, it gives -1 at t = 0, -0.25 at t = d / 2 and 0 at t = d; just
        // before the wrap it rises from 0 towards 1.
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

            // While held, the target sinks with the filter envelope from 1 to 0.78. It is read
            // before that envelope decays below, so swapping the two would shift the result by a
            // sample.
            const float target = gate ? 0.78f + 0.22f * filterEnv : 0.0f;
            ampEnv += (target - ampEnv) * (1.0f - std::exp (-dt / (gate ? 0.0015f : 0.07f)));
            filterEnv *= std::exp (-dt / 0.22f);

            // Only a released voice can end here; a held one heads for at least 0.78.
            if (! gate && ampEnv < 1.0e-4f)
            {
                active = false;
                return 0.0f;
            }

            // The second saw runs slightly sharp and the square slightly flat, so the oscillators
            // drift against each other.
            const float d[3] = { F * dt, F * 1.006f * dt, F * 0.997f * dt };

            // One subtraction is enough because the increments stay far below 1; the largest in
            // these cases is 2000 x 1.006 / 44100, about 0.046.
            for (int i = 0; i < 3; ++i)
                if ((phase[i] += d[i]) >= 1.0f)
                    phase[i] -= 1.0f;

            // The square falls in mid-cycle, so its second correction uses the phase half a cycle
            // on, wrapped into range, and the opposite sign.
            const float t2 = phase[2] + 0.5f >= 1.0f ? phase[2] + 0.5f - 1.0f : phase[2] + 0.5f;
            const float mix = ((2.0f * phase[0] - 1.0f - blep (phase[0], d[0])) + (2.0f * phase[1] - 1.0f - blep (phase[1], d[1]))) * 0.42f
                            + ((phase[2] < 0.5f ? 1.0f : -1.0f) + blep (phase[2], d[2]) - blep (t2, d[2])) * 0.3f;

            // The base runs from 90 to 3600 Hz as cutoffExp goes from 0 to 1, and the envelope
            // opens it further. With velocity 0.7 and cutoffExp 1 it starts near 3600 x 5.1 =
            // 18360 Hz, just under the 18522 Hz limit at 44.1 kHz.
            const float cutoff = std::clamp (90.0f * std::pow (40.0f, cutoffExp) * ((0.6f * velocity + 0.4f) * filterEnv * 5.0f + 1.0f),
                                             30.0f, 0.42f * sampleRate);
            const float a = 1.0f - std::exp (cutoff * -6.2831855f * dt);
            // The feedback takes the last stage as the previous sample left it, so it must be read
            // before the loop updates the stages.
            float x = std::tanh (mix - 1.6f * ladder[3]);

            // Each stage is fed the new output of the one before it, so their order matters.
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

        // Two seconds with the release at half a second leave 1.5 s for the fade. That needs at
        // most about 0.64 s, so the voice must be inactive after the loop.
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

TEST (Voice808, EverySampleFollowsItsFormula)
{
    struct Case { float velocity, frequency; double rate; int releaseAt; };

    for (const auto& c : { Case { 1.0f, 41.2f, 48000.0, 24000 }, Case { 0.2f, 110.0f, 44100.0, 2000 }, Case { 0.6f, 60.0f, 96000.0, -1 } })
    {
        Voice808 v;
        v.prepare (c.rate);
        v.start (c.velocity);

        // Taken from the voice's own rate, so that the model uses the same value in single
        // precision.
        const float dt = 1.0f / (float) v.sampleRate;
        const float* table = sineTable();
        float ampEnv = 1.0f, pitchEnv = 1.0f, clickEnv = 1.0f, phase = 0.0f;
        bool held = true, active = true;

        for (int i = 0; i < (int) c.rate; ++i)
        {
            // The voice and the model change over before the same sample; one sample apart would
            // show up in the comparison.
            if (i == c.releaseAt)
            {
                v.stop (false);
                held = false;
            }

            ampEnv *= std::exp (-dt / (held ? 1.7f : 0.22f));
            pitchEnv *= std::exp (-dt / 0.028f);
            clickEnv *= std::exp (-dt / 0.004f);
            float expected = 0.0f;

            // On the ending sample the expected output stays 0, and the voice must return silence
            // and turn inactive in that same step.
            if (ampEnv < 1.0e-4f)
            {
                active = false;
            }
            else
            {
                // The pitch starts near 1.9 times the note and settles on it with a 28 ms time
                // constant; 41.2 Hz begins at about 78 Hz.
                if ((phase += (0.9f * pitchEnv + 1.0f) * c.frequency * dt) >= 1.0f)
                    phase -= 1.0f;

                // Velocity sets the drive into the tanh as well as the volume: the drive is 2.4 at
                // full velocity and 1.76 at 0.2, so softer notes are also less saturated.
                const float body = std::tanh (sineLookup (table, phase) * (0.8f * c.velocity + 1.6f)) * 0.8f * ampEnv;
                // The click has no phase of its own but reads the sine at three times the body's.
                // A phase of 0.4 becomes 1.2 and is wrapped to 0.2, since the lookup is given a
                // fraction of a cycle.
                const float click = sineLookup (table, std::fmod (3.0f * phase, 1.0f)) * clickEnv * 0.25f;
                expected = (click + body) * (0.45f * c.velocity + 0.55f);
            }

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

    // Starting again revives the voice that has just ended, with its envelopes back at the top.
    // Released at once, it lasts 0.22 x 9.21, about 2.03 s.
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
        // The phase moves by several whole cycles per sample here, so keeping only its fraction is
        // what holds it below 1.
        const float x = v.step (30000.0f);
        ASSERT_TRUE (std::isfinite (x));
        ASSERT_GE (v.phase, 0.0f);
        ASSERT_LT (v.phase, 1.0f);
    }
}

// Compares voices used straight after construction with ones prepared at 48 kHz. The samples must
// be equal to the last bit, so the members' initial values have to match what prepare sets at that
// rate.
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

    // Both notes are still held after a tenth of a second: the synth is near its sustain, and the
    // 808's amplitude has lost only about 6 %.
    EXPECT_GT (synth.level(), 0.5f);
    EXPECT_GT (kick.level(), 0.5f);
}
