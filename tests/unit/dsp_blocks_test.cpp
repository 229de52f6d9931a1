/*
 * Tests the voice engine's signal blocks through its one header: sine table, phase wrap, random
 * steps, filters and noise generator. Stateless parts are compared with their formulas, while
 * filters are also measured by running sines through them. The noise tests set public fields
 * directly and follow the shared random state, since the order and number of draws shape the
 * output as much as the filters do. Exact comparisons hold the code to the same float arithmetic
 * as the tests, so regrouping a formula can fail them.
 */
#include "engine/voice_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace kova;

namespace
{
    // Steady-state gain of a filter at one frequency, by running a sine
    // through it and comparing levels after the transient.
    template <typename Filter>
    double gainAt (Filter&& process, double frequency, double sampleRate)
    {
        double in = 0.0, out = 0.0;
        // One second settles the filter and the next is measured. A whole-number frequency then
        // fills the window with complete cycles, so the starting phase does not bias the level.
        const int settle = (int) sampleRate, length = (int) sampleRate;

        for (int i = 0; i < settle + length; ++i)
        {
            const auto x = (float) std::sin (2.0 * M_PI * frequency * i / sampleRate);
            // The filter also runs during the settling second; skipping those calls would leave
            // its transient in the measurement.
            const double y = process (x);

            if (i >= settle)
            {
                in += (double) x * x;
                out += y * y;
            }
        }

        // Both sums cover the same samples, so their count cancels and the root of the ratio is
        // the RMS gain. The frequency must not be 0, as the input sum would then be 0.
        return std::sqrt (out / in);
    }
}

TEST (SineTable, HoldsOneCycleWithAGuardEntry)
{
    const float* t = sineTable();

    EXPECT_EQ (t[0], 0.0f);
    // With 4096 steps to a cycle, entry 1024 is a quarter turn, 2048 a half and 3072 three
    // quarters.
    EXPECT_NEAR (t[1024], 1.0f, 1.0e-7f);
    EXPECT_NEAR (t[2048], 0.0f, 1.0e-6f);
    EXPECT_NEAR (t[3072], -1.0f, 1.0e-7f);

    // The guard entry is the sine of the float nearest 2 pi, not an exact 0.
    EXPECT_EQ (t[4096], std::sin (4096.0f * 6.2831855f * 0.000244140625f));
    // The float 6.2831855 lies about 1.75e-7 above 2 pi, and the sine there is almost equal to
    // that excess.
    EXPECT_NEAR (t[4096], 1.7e-7f, 0.1e-7f);

    for (int i : { 1, 7, 512, 1500, 4095 })
        EXPECT_EQ (t[i], std::sin ((float) i * 6.2831855f * 0.000244140625f)) << i;
}

TEST (SineTable, IsFilledOnceForEveryThread)
{
    // Many threads make the process's first calls at once (each test runs in
    // a process of its own), and each must find the whole table filled.
    constexpr int numThreads = 8;
    // Acts as a starting gate: a thread counts itself down and then yields until the count is 0,
    // so the first table calls fall close together.
    std::atomic<int> waiting { numThreads };
    std::vector<const float*> tables (numThreads);
    std::vector<const SineSegment*> segments (numThreads);
    // Sized before the threads start, so nothing reallocates, and a thread writes to its own slot
    // without a lock. Elements of a vector of bool could share a byte and would need one.
    std::vector<int> wrong (numThreads, 0);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        // t is captured by value because the loop changes it while earlier threads may still be
        // running.
        threads.emplace_back ([&, t]
        {
            for (--waiting; waiting.load() > 0;)
                std::this_thread::yield();

            tables[(size_t) t] = sineTable();
            segments[(size_t) t] = sineSegments();

            // Within a rounding of the run-time sine (the compiler may have
            // worked the table out exactly).
            for (int i = 0; i <= 4096; ++i)
                wrong[(size_t) t] += std::abs (tables[(size_t) t][i] - std::sin ((float) i * 6.2831855f * 0.000244140625f)) < 1.0e-6f ? 0 : 1;

            // Stops at 4095: the segments have no counterpart to check for the guard entry at
            // 4096.
            for (int i = 0; i < 4096; ++i)
                wrong[(size_t) t] += segments[(size_t) t][i].value == tables[(size_t) t][i] ? 0 : 1;
        });
    }

    // Joining first makes the threads' results visible here and lets the plain vectors be read
    // without a race.
    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < numThreads; ++t)
    {
        // Compares addresses and not contents, so a separate copy for a thread would fail.
        EXPECT_EQ (tables[(size_t) t], sineTable()) << t;
        EXPECT_EQ (segments[(size_t) t], sineSegments()) << t;
        EXPECT_EQ (wrong[(size_t) t], 0) << t;
    }
}

TEST (SineTable, LookupInterpolatesBetweenEntries)
{
    const float* t = sineTable();

    EXPECT_EQ (sineLookup (t, 0.25f), t[1024]);
    EXPECT_EQ (sineLookup (t, 0.0f), 0.0f);

    // Scaled by 4096 this phase is 10.5: entry 10 plus half the step to entry 11.
    const float between = (10.5f / 4096.0f);
    EXPECT_FLOAT_EQ (sineLookup (t, between), t[10] + (t[11] - t[10]) * 0.5f);

    // The largest phase below 1 still reads inside the table.
    EXPECT_NEAR (sineLookup (t, std::nextafter (1.0f, 0.0f)), 0.0f, 1.0e-5f);
}

TEST (SineTable, SegmentsReadExactlyAsTheLookup)
{
    const float* t = sineTable();
    const SineSegment* segments = sineSegments();

    for (float phase : { 0.0f, 0.1234f, 0.25f, 0.5f, 0.77777f, std::nextafter (1.0f, 0.0f) })
    {
        // Multiplying by 4096, a power of two, is exact. The largest phase below 1 becomes about
        // 4095.9998, so the index stays at 4095 and the remainder becomes the fraction along the
        // segment.
        const float x = phase * 4096.0f;
        const int i = (int) x;
        EXPECT_EQ (segments[i].value + segments[i].slope * (x - (float) i), sineLookup (t, phase)) << phase;
    }
}

TEST (PhaseWrap, KeepsAnyPositivePhaseBelowOne)
{
    EXPECT_EQ (wrapPhase (0.75f), 0.75f);
    EXPECT_EQ (wrapPhase (1.25f), 0.25f);
    EXPECT_EQ (wrapPhase (1.0f), 0.0f);
    // More than one whole cycle must come off at once, so a single subtraction of 1 would not be
    // enough.
    EXPECT_FLOAT_EQ (wrapPhase (3.5f), 0.5f);
    EXPECT_LT (wrapPhase (1.0e6f + 0.5f), 1.0f);
}

TEST (RandomSteps, FollowTheLinearCongruentialRecurrence)
{
    EXPECT_EQ (lcgStep (0), 1013904223u);
    EXPECT_EQ (lcgStep (1), 1664525u + 1013904223u);
    // Unsigned arithmetic wraps at 2^32, where 0xffffffff acts as -1: the result is 1013904223 -
    // 1664525 = 1012239698.
    EXPECT_EQ (lcgStep (0xffffffffu), (std::uint32_t) (0xffffffffu * 1664525u + 1013904223u));

    NoiseGenerator noise;
    EXPECT_EQ (noise.rng, 22222u);

    noise.rng = 0;
    const float r = noise.draw();
    EXPECT_EQ (noise.rng, 1013904223u);
    // The low 8 bits are dropped: 1013904223 >> 8 is 3960563. The remaining 24 bits fit a float
    // exactly.
    EXPECT_EQ (r, 3960563.0f * 0x1p-23f - 1.0f);
    EXPECT_NEAR (r, -0.5278641f, 1.0e-7f);

    // Every draw lies in [-1, 1).
    noise.rng = 0xff;
    EXPECT_EQ (noise.draw(), (float) (lcgStep (0xff) >> 8) * 0x1p-23f - 1.0f);

    // The largest 24-bit value, 16777215, gives 2 - 2^-23 - 1, still below 1, so the upper bound
    // stays exclusive without a clamp.
    for (int i = 0; i < 100000; ++i)
    {
        const float v = noise.draw();
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
    }
}

TEST (OnePoleSmoother, CoefficientFromTheCornerFrequency)
{
    OnePole p;
    p.setup (700.0f, 48000.0);
    // The exponent is about -0.0916, which gives a coefficient near 0.0876.
    EXPECT_EQ (p.coefficient, 1.0f - std::exp (-6.2831855f * 700.0f / 48000.0f));

    // Corners above 0.45 of the rate are held there.
    OnePole high, limit;
    high.setup (40000.0f, 48000.0);
    limit.setup (21600.0f, 48000.0);
    // 0.45 * 48000 is 21600, so both requests must end at the same coefficient.
    EXPECT_EQ (high.coefficient, limit.coefficient);

    // The first output equals the coefficient only when the state starts at 0, so it is set here
    // explicitly.
    p.state = 0.0f;
    EXPECT_EQ (p.lowPass (1.0f), p.coefficient);
    EXPECT_NEAR (gainAt ([&] (float x) { return p.lowPass (x); }, 700.0, 48000.0), 0.707, 0.03);
}

TEST (StateVariableFilter, SetupValues)
{
    SvfCoefficients c;
    EXPECT_EQ (c.g, 0.0f);
    EXPECT_EQ (c.k, 1.0f);
    EXPECT_EQ (c.a1, 0.0f);

    c.setup (1000.0f, 0.5f, 48000.0);
    // g is the tangent of pi times frequency over rate, about 0.0655 here; with k = 2 that makes
    // a1 about 0.8808.
    const float g = std::tan (1000.0f * 3.1415927f / 48000.0f);
    EXPECT_EQ (c.g, g);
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
        // Compares the values that depend on frequency; k comes from Q, which is 0.7 on both
        // sides.
        return x.g == y.g && x.a1 == y.a1 && x.a2 == y.a2 && x.a3 == y.a3;
    };

    EXPECT_TRUE (same (5.0f, 10.0f, 48000.0));
    EXPECT_TRUE (same (30000.0f, 21600.0f, 48000.0));
    // Guards against a limit set too low: 20000 Hz is still under 21600 Hz and must not be capped.
    EXPECT_FALSE (same (20000.0f, 21600.0f, 48000.0));
}

TEST (StateVariableFilter, OutputsZeroUntilSetUpThenFilters)
{
    // Never set up, so a1 is still 0 and both outputs must be exactly zero.
    SvfFilter idle;

    for (float x : { 1.0f, -0.5f, 0.25f })
    {
        const auto out = idle.process (x);
        EXPECT_EQ (out.band, 0.0f);
        EXPECT_EQ (out.low, 0.0f);
    }

    SvfFilter band;
    band.coefficients.setup (2000.0f, 3.0f, 48000.0);
    // Multiplying by k = 1 / Q cancels the band output's peak of Q, so the gain at the centre is
    // 1.
    EXPECT_NEAR (gainAt ([&] (float x) { return band.process (x).band * band.coefficients.k; }, 2000.0, 48000.0), 1.0, 0.01);
    EXPECT_LT (gainAt ([&] (float x) { return band.process (x).band * band.coefficients.k; }, 200.0, 48000.0), 0.05);

    SvfFilter low;
    low.coefficients.setup (500.0f, 0.7071f, 48000.0);
    EXPECT_NEAR (gainAt ([&] (float x) { return low.process (x).low; }, 50.0, 48000.0), 1.0, 0.01);
    // At the corner the low output's gain equals Q, and 0.7071 is the familiar -3 dB point.
    EXPECT_NEAR (gainAt ([&] (float x) { return low.process (x).low; }, 500.0, 48000.0), 0.707, 0.01);
}

TEST (PeakingEqualiser, SetupValues)
{
    PeakingCoefficients c;
    EXPECT_EQ (c.b0, 1.0f);
    EXPECT_EQ (c.b1, 0.0f);
    EXPECT_EQ (c.a2, 0.0f);

    c.setup (110.0f, 0.8f, 3.0f, 48000.0);
    // A is the square root of the linear gain, about 1.1885 for 3 dB. The numerator multiplies
    // alpha by A and the denominator divides by it, so the centre gain is A squared.
    const float A = std::pow (10.0f, 3.0f / 40.0f);
    const float w0 = 110.0f * 6.2831855f / 48000.0f;
    const float alpha = std::sin (w0) / (2.0f * 0.8f);
    const float a0 = 1.0f + alpha / A;
    EXPECT_EQ (c.b0, (1.0f + alpha * A) / a0);
    EXPECT_EQ (c.b1, -2.0f * std::cos (w0) / a0);
    // The middle terms do not contain A, so they stay equal at any boost.
    EXPECT_EQ (c.a1, c.b1);
    EXPECT_EQ (c.b2, (1.0f - alpha * A) / a0);
    EXPECT_EQ (c.a2, (1.0f - alpha / A) / a0);
}

TEST (PeakingEqualiser, BoostsItsCentreAndPassesAtZeroGain)
{
    PeakingFilter flat;
    flat.coefficients.setup (900.0f, 0.9f, 0.0f, 48000.0);
    // At 0 dB A is 1 and numerator and denominator coincide, so the filter passes its input apart
    // from rounding.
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
    // 8000 Hz is far above the 110 Hz centre, where the boost must have faded to almost nothing.
    EXPECT_NEAR (20.0 * std::log10 (gainAt ([&] (float x) { return boost.process (x); }, 8000.0, 48000.0)), 0.0, 0.1);
}

TEST (NoiseGenerator, IsSilentAndDrawsNothingWhileIdle)
{
    NoiseGenerator noise;
    noise.prepare (48000.0);

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (noise.render(), 0.0f);

    // A draw made while idle would move the state off its seed and alter the noise of later notes.
    EXPECT_EQ (noise.rng, 22222u);
}

TEST (NoiseGenerator, PickTriggerDrawsOnceAndDecaysInAbout280ms)
{
    // b stays at its initial 48000 Hz without a prepare and must match.
    NoiseGenerator a, b;
    a.prepare (48000.0);

    a.triggerPick (0.04f);
    EXPECT_EQ (a.rng, lcgStep (22222u));
    EXPECT_EQ (a.pickNoiseGain, 0.04f);
    EXPECT_EQ (a.pickNoiseLevel, 1.0f);

    // The band's centre comes from the draw: 3600 + 1400 r Hz, Q 3.
    SvfCoefficients expected;
    // Repeats the trigger's single draw from the seed: about 0.6965, hence a centre near 4575 Hz.
    expected.setup (3600.0f + 1400.0f * ((float) (lcgStep (22222u) >> 8) * 0x1p-23f - 1.0f), 3.0f, 48000.0);
    EXPECT_EQ (a.pickNoiseBand.coefficients.g, expected.g);
    EXPECT_EQ (a.pickNoiseBand.coefficients.k, expected.k);

    b.triggerPick (0.04f);
    int lastAudible = 0;

    for (int i = 0; i < 20000; ++i)
    {
        const float x = a.render();
        // Exact equality on each sample requires the same decay, filter and random sequence with
        // and without prepare at 48000 Hz.
        ASSERT_EQ (x, b.render());

        if (a.pickNoiseLevel > 1.0e-4f)
            lastAudible = i;
    }

    // 9.2 time constants of 30 ms.
    EXPECT_NEAR (lastAudible / 48000.0, 0.276, 0.002);
    // After 20000 samples the level is far under the 1e-4 gate, so the output is exactly 0 and not
    // merely small.
    EXPECT_EQ (a.render(), 0.0f);
}

TEST (NoiseGenerator, EachActiveBandDrawsItsOwnValue)
{
    NoiseGenerator noise;
    noise.prepare (48000.0);
    noise.bodyLevel = noise.pickLevel = noise.fretLevel = 1.0f;
    noise.bodyGain = noise.pickGain = noise.fretGain = 0.1f;
    noise.bodyBand.coefficients.setup (420.0f, 0.7f, 48000.0);
    noise.pickBand.coefficients.setup (2600.0f, 1.1f, 48000.0);
    noise.fretBand.coefficients.setup (2100.0f, 2.2f, 48000.0);

    const auto before = noise.rng;
    noise.render();
    // One step for the body, pick and fret bands; the two bands at rest must not consume a value.
    EXPECT_EQ (noise.rng, lcgStep (lcgStep (lcgStep (before))));

    // The slide band follows its target with a 15 ms lag.
    NoiseGenerator slide;
    slide.prepare (48000.0);
    slide.slideTarget = 0.014f;

    for (int i = 0; i < 720; ++i)
        slide.render();

    // 720 samples at 48000 Hz last 15 ms, one time constant, leaving the level near 0.00885.
    EXPECT_NEAR (slide.slideLevel, 0.014f * (1.0f - std::exp (-1.0f)), 1.0e-4f);
}

TEST (NoiseGenerator, EveryBandFollowsItsFormula)
{
    // All five bands at once, with decays of their own, against the sum
    // written out: each band's own draw, in order, scaled by its level
    // before that sample's decay.
    NoiseGenerator noise;
    noise.prepare (44100.0);
    noise.bodyBand.coefficients.setup (300.0f, 0.7f, 44100.0);
    noise.pickBand.coefficients.setup (2200.0f, 1.0f, 44100.0);
    noise.pickNoiseBand.coefficients.setup (4000.0f, 3.0f, 44100.0);
    noise.fretBand.coefficients.setup (2500.0f, 2.2f, 44100.0);
    noise.bodyLevel = noise.pickLevel = noise.pickNoiseLevel = noise.fretLevel = 1.0f;
    noise.bodyGain = 0.2f;
    noise.pickGain = 0.03f;
    noise.pickNoiseGain = 0.05f;
    noise.fretGain = 0.04f;
    noise.bodyDecay = 0.02f;
    noise.pickDecay = 0.005f;
    noise.slideTarget = 0.028f;

    // Copied before rendering so that both start from the same filter memory, and advanced
    // separately from then on.
    auto model = noise;
    const float dt = 1.0f / (float) noise.sampleRate;
    std::uint32_t rng = model.rng;

    // Repeats the recurrence locally, so the model does not rely on the generator's own draw().
    const auto draw = [&rng]
    {
        rng = rng * 1664525u + 1013904223u;
        return (float) (rng >> 8) * 0x1p-23f - 1.0f;
    };

    for (int i = 0; i < 44100; ++i)
    {
        // The target drops halfway: the slide noise fades with a 15 ms lag.
        if (i == 22050)
            noise.slideTarget = model.slideTarget = 0.0f;

        float out = 0.0f;

        // The order of these blocks is part of the check: they share one stream, so swapping two
        // bands would hand them each other's values.
        if (model.bodyLevel > 1.0e-4f)
        {
            out += model.bodyBand.process (draw()).low * model.bodyLevel * model.bodyGain * 3.0f;
            model.bodyLevel *= std::exp (-dt / model.bodyDecay);
        }

        if (model.pickLevel > 1.0e-4f)
        {
            out += model.pickBand.process (draw()).band * model.pickLevel * model.pickGain * 2.0f;
            model.pickLevel *= std::exp (-dt / model.pickDecay);
        }

        if (model.pickNoiseLevel > 1.0e-4f)
        {
            out += model.pickNoiseBand.process (draw()).band * model.pickNoiseLevel * model.pickNoiseGain;
            model.pickNoiseLevel *= std::exp (-dt / 0.03f);
        }

        if (model.fretLevel > 1.0e-4f)
        {
            out += model.fretBand.process (draw()).band * model.fretLevel * model.fretGain;
            model.fretLevel *= std::exp (-dt / 0.006f);
        }

        // The slide level moves before its gate is tested and does so even while silent; from 0,
        // its first step of about 4.2e-5 already passes the gate.
        model.slideLevel += (model.slideTarget - model.slideLevel) * (1.0f - std::exp (-dt / 0.015f));

        if (model.slideLevel > 1.0e-5f)
            out += model.slideBand.process (draw()).band * model.slideLevel;

        ASSERT_NEAR (noise.render(), out, 1.0e-7f) << i;
        // A band that closes one sample early or late shows up here at once, even if its output is
        // too small to notice.
        ASSERT_EQ (noise.rng, rng) << i;
    }

    // Half a second after the target dropped, the slide level is below its gate. The slowest of
    // the other bands, the pick noise, ended after about 276 ms.
    EXPECT_EQ (noise.render(), 0.0f);
}
