/*
 * Checks how a voice plays back a recorded take, first one rule at a time and then as a whole. The
 * early tests start a voice with a take, an optional partner and a style, move it with step and
 * read its fields, so position, hand-over and release can be compared with values worked out by
 * hand. The last test drives two equal voices over the same notes, one through renderBlock and one
 * through step, and demands identical bits. A voice is prepared before it is started, and the
 * expected times rest on the 48000 Hz given there.
 */
#include "engine/voices/sample_voice.h"
#include "engine/voices/voice_block.h"
#include "tests/support/audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>

using namespace kova;
using kova::test::constantTake;
using kova::test::makeTake;
using kova::test::stepsUntilInactive;

namespace
{
    // The takes are read as 44100 Hz recordings, so at 48000 Hz a note at the take's own pitch
    // moves 44100 / 48000 = 0.91875 take samples per step. The step counts in these tests follow
    // from that ratio.
    SampleVoice preparedSampleVoice()
    {
        SampleVoice v;
        v.prepare (48000.0);
        return v;
    }
}

// The gain is 1.35 lowered by 18 dB x (1 - velocity)^1.5, and a velocity of 2 gives the same as 1.
// At 0.5 the cut is 18 x 0.3536 = 6.36 dB, which leaves about 0.649.
TEST (SampleVoice, VelocityGain)
{
    const auto take = constantTake (20000);

    struct Case { float velocity; float gain; };

    for (const auto& c : { Case { 1.0f, 1.35f }, Case { 0.0f, 1.35f * std::pow (10.0f, -18.0f / 20.0f) },
                           Case { 2.0f, 1.35f }, Case { 0.5f, 1.35f * std::pow (10.0f, -18.0f * std::pow (0.5f, 1.5f) / 20.0f) } })
    {
        auto v = preparedSampleVoice();
        v.start (&take, nullptr, false, c.velocity, Style::largo);
        EXPECT_FLOAT_EQ (v.gain, c.gain) << c.velocity;
    }

    // A plain number guards the formula itself: 1.35 x 10^-0.9 is about 0.16996.
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, false, 0.0f, Style::largo);
    EXPECT_NEAR (v.gain, 0.17f, 0.002f);
}

TEST (SampleVoice, PlaysTheTakeAtTheDeviceRateAndTransposes)
{
    // A ramp shows the read position directly.
    const auto take = makeTake (40000, 45, [] (int i) { return (float) i * 1.0e-5f; });
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, false, 1.0f, Style::largo);

    EXPECT_EQ (v.rate, 44100.0 / 48000.0);
    v.step (45.0f);
    EXPECT_DOUBLE_EQ (v.pos, 44100.0 / 48000.0);

    // Note 57 is an octave above the take's 45, so this step covers 2 x 0.91875 = 1.8375 and the
    // position goes from 0.91875 to 2.75625.
    v.step (57.0f);
    EXPECT_DOUBLE_EQ (v.pos, 3.0 * 44100.0 / 48000.0);
    // step reads first and moves afterwards, so this sample comes from where the step before it
    // left the position.
    EXPECT_FLOAT_EQ (v.step (45.0f) / v.gain, take.readInterpolated (3.0 * 44100.0 / 48000.0));
}

// The voice ends on the step that carries the position to the take's length. 1000 / 0.91875 is
// 1088.4, so 1088 steps stay inside and the 1089th ends it.
TEST (SampleVoice, StopsAtTheEndOfATakeWithoutPartner)
{
    const auto take = makeTake (1000, 45, [] (int i) { return 0.25f + (float) i * 1.0e-4f; });
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, false, 1.0f, Style::bassReal);

    float last = 0.0f;
    double lastPos = 0.0;
    // The position is noted before each step, because step has already moved it on when it
    // returns.
    const int steps = stepsUntilInactive (v, [&] { lastPos = v.pos; last = v.step (45.0f); }, 5000);

    // The last sample returned is the final interpolated read.
    EXPECT_EQ (steps, (int) std::ceil (1000.0 / (44100.0 / 48000.0)));
    EXPECT_EQ (last, take.readInterpolated (lastPos) * v.gain);
}

// The hand-over begins 5292 samples before the end of the take, but not before 7938. For 12000
// samples the first rule would give 6708, so 7938 holds; for 30000 it gives 24708.
TEST (SampleVoice, HandOverToThePartner)
{
    // Short takes begin the hand-over at 7938; the partner is quieter, so
    // its level is matched.
    const auto take = constantTake (12000, 0.5f);
    const auto partner = constantTake (100000, 0.25f);
    auto v = preparedSampleVoice();
    v.start (&take, &partner, false, 1.0f, Style::bassReal);
    EXPECT_EQ (v.crossfadeStart, 7938.0);

    const auto longTake = constantTake (30000, 0.5f);
    auto w = preparedSampleVoice();
    w.start (&longTake, &partner, false, 1.0f, Style::bassReal);
    EXPECT_EQ (w.crossfadeStart, 30000.0 - 5292.0);

    // This stops right after the step that opens the hand-over, the moment at which the partner's
    // gain and position have just been set.
    while (v.crossfade <= 0.0f)
        v.step (45.0f);

    EXPECT_FLOAT_EQ (v.partnerGain, 2.0f);
    // The partner joins at the place the take had reached, near 7938, capped at 60 % of its own
    // length (60000 here). One rate is taken off because step has already moved the position on.
    EXPECT_DOUBLE_EQ (v.partnerPos, std::min (0.6 * 100000.0, v.pos - v.rate));

    // 70 ms later only the partner sounds, at the take's level.
    for (int i = 0; i < (int) (0.071 * 48000.0); ++i)
        v.step (45.0f);

    EXPECT_EQ (v.crossfade, 1.0f);
    EXPECT_TRUE (v.active);
    EXPECT_NEAR (v.step (45.0f), 0.5f * v.gain, 1.0e-5f);
    // The product is 0.25 / 0.5 x 2 x 1.3 = 1.3, so it is the cap at 1 that shows here.
    EXPECT_NEAR (v.level(), std::min (1.0f, 0.25f / 0.5f * 2.0f * 1.3f), 1.0e-5f);
}

// Thirty take samples last about 33 steps, far less than the 3360 steps of a full 70 ms hand-over.
// The fade therefore has to jump to its end when the take runs out, and the voice has to live on.
TEST (SampleVoice, TakeEndingDuringTheHandOverGivesWayToThePartner)
{
    // The hand-over starts at 7938 and the take ends 30 take samples later.
    const auto take = constantTake (7968, 0.5f);
    const auto partner = constantTake (100000, 0.5f);
    auto v = preparedSampleVoice();
    v.start (&take, &partner, false, 1.0f, Style::bassReal);

    while (v.crossfade <= 0.0f)
        v.step (45.0f);

    while (v.pos < 7968.0)
        v.step (45.0f);

    EXPECT_EQ (v.crossfade, 1.0f);
    EXPECT_TRUE (v.active);
}

// At 7000 samples the take is over before 7938 is reached, so the partner is never brought in. The
// voice ends after about 7000 / 0.91875 = 7620 steps, as it would without a partner.
TEST (SampleVoice, TakeShorterThanTheHandOverPointJustEnds)
{
    const auto take = constantTake (7000);
    const auto partner = constantTake (100000);
    auto v = preparedSampleVoice();
    v.start (&take, &partner, false, 1.0f, Style::bassReal);

    EXPECT_GT (stepsUntilInactive (v, [&] { v.step (45.0f); }, 10000), 0);
    EXPECT_EQ (v.crossfade, 0.0f);
}

// The release time is counted in output samples, not take samples: 0.32 s is 15360 steps. After
// 15359 steps the voice still holds, and the next one lets it go with the 35 ms release.
TEST (SampleVoice, ShortNoteOnALongTakeReleasesItself)
{
    const auto take = constantTake (200000);
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, true, 1.0f, Style::corto);
    EXPECT_EQ (v.autoReleaseAt, 0.32 * 48000.0);

    for (int i = 0; i < (int) (0.32 * 48000.0) - 1; ++i)
        v.step (45.0f);

    EXPECT_FALSE (v.releasing);
    v.step (45.0f);
    EXPECT_TRUE (v.releasing);
    EXPECT_FLOAT_EQ (v.releaseMul, std::exp (-1.0f / (48000.0f * 0.035f)));

    // Not for a take of its own style, nor for the other styles.
    for (const auto& [fellBack, style] : { std::pair { false, Style::corto }, std::pair { true, Style::bassReal }, std::pair { true, Style::largo } })
    {
        auto w = preparedSampleVoice();
        w.start (&take, nullptr, fellBack, 1.0f, style);
        // A value of -1 stands for no automatic release.
        EXPECT_EQ (w.autoReleaseAt, -1.0);
    }
}

// Both stops fade by a constant factor per sample. The hard one has a time constant of 12 ms (576
// samples), the soft one here 35 ms (1680 samples), and the smaller factor wins when they follow
// each other.
TEST (SampleVoice, StopsAndReleases)
{
    const auto take = constantTake (200000);
    auto v = preparedSampleVoice();
    v.start (&take, nullptr, false, 1.0f, Style::largo);
    v.step (45.0f);

    v.stop (true);
    const float hardMul = std::exp (-1.0f / (48000.0f * 0.012f));
    EXPECT_FLOAT_EQ (v.releaseMul, hardMul);

    // A soft stop keeps the faster release that already runs.
    v.stop (false);
    EXPECT_FLOAT_EQ (v.releaseMul, hardMul);

    // A released voice no longer follows the pitch.
    const double before = v.pos;
    // If the voice still followed the note, 57 would move it by 1.8375 instead of 0.91875.
    v.step (57.0f);
    EXPECT_DOUBLE_EQ (v.pos - before, v.rate);

    const int steps = stepsUntilInactive (v, [&] { v.step (45.0f); }, 48000);
    // The fade ends at 1e-4 of full level, so it lasts 9.21 time constants, about 0.11 s or 5305
    // steps.
    EXPECT_NEAR (steps / 48000.0, 0.012 * std::log (1.0e4), 0.001);

    auto soft = preparedSampleVoice();
    soft.start (&take, nullptr, false, 1.0f, Style::corto);
    soft.stop (false);
    EXPECT_FLOAT_EQ (soft.releaseMul, std::exp (-1.0f / (48000.0f * 0.035f)));
}

//==============================================================================
// A block is step after step: the fast loops only ever take the steps whose
// arithmetic they repeat.

namespace
{
    // One run of the block comparison. A partnerLength of 0 means no partner, and blockSize must
    // not exceed 64, the size of the buffers in the loop.
    struct BlockCase
    {
        const char* what;
        int takeLength, partnerLength;
        bool fellBack;
        Style style;
        int blockSize;
        int stopAt;          // the sample before which the voice is let go, or -1
        bool hardStop;
        float (*note) (int); // the note of each sample
        bool ends;           // within the 40000 samples
    };

    float heldNote (int)      { return 40.0f; }
    float risingNote (int i)  { return 40.0f + 0.001f * (float) i; }
    // Neither jump falls on a 64-sample boundary (700 = 10 x 64 + 60), so the speed changes inside
    // a block.
    float steppedNote (int i) { return i < 700 ? 40.0f : (i < 1400 ? 43.0f : 38.5f); }

    // A take with an uneven shape, so that every read differs, and a slow
    // swell, so that its level curve moves from block to block.
    float takeValue (int i)
    {
        const float swell = 0.05f + 0.9f * std::abs (std::sin (0.0009f * (float) i));
        return swell * (0.6f * std::sin (0.0731f * (float) i) + 0.2f * std::sin (0.519f * (float) i));
    }
}

TEST (SampleVoice, ABlockGivesTheBitsOfStepAfterStep)
{
    // The lengths decide which runs end. A held note covers 40000 x 0.91875 = 36750 take samples,
    // so a 40000 take outlasts the run, while the 2500 take is used up after 2722 steps. The
    // rising note speeds up enough to finish 40000 as well.
    const BlockCase cases[] = {
        { "held note, long take",            40000, 0,     false, Style::largo,    64, -1,   false, heldNote, false },
        { "held note, odd blocks",           40000, 0,     false, Style::largo,     7, -1,   false, heldNote, false },
        { "one sample per block",             3000, 0,     false, Style::largo,     1, 1200, false, heldNote, true },
        { "a note moving every sample",      40000, 0,     false, Style::largo,    64, -1,   false, risingNote, true },
        { "notes that jump",                 40000, 0,     false, Style::largo,    64, -1,   false, steppedNote, false },
        { "released mid-block",              40000, 0,     false, Style::largo,    64, 1003, false, heldNote, true },
        { "stopped hard",                    40000, 0,     false, Style::largo,    64, 517,  true,  steppedNote, true },
        { "the take runs out",                2500, 0,     false, Style::largo,    64, -1,   false, heldNote, true },
        { "released while the note moves",   40000, 0,     false, Style::largo,    64, 900,  false, risingNote, true },
        { "hand-over to a partner",           9000, 30000, false, Style::bassReal, 64, -1,   false, heldNote, true },
        { "hand-over, the note moving",       9000, 30000, false, Style::bassReal, 13, -1,   false, risingNote, true },
        { "let go during the hand-over",      9000, 30000, false, Style::bassReal, 64, 5200, false, heldNote, true },
        { "a long take letting itself go",   40000, 0,     true,  Style::corto,    64, -1,   false, heldNote, true },
    };

    for (const auto& c : cases)
    {
        const auto take = makeTake (c.takeLength, 40, takeValue);
        // A small take is built even when the case has no partner; the voices then get a null
        // pointer instead.
        const auto partner = makeTake (std::max (c.partnerLength, 5), 41, takeValue);
        const Sample* partnerTake = c.partnerLength > 0 ? &partner : nullptr;

        auto blocks = preparedSampleVoice();
        auto steps = preparedSampleVoice();
        blocks.start (&take, partnerTake, c.fellBack, 0.8f, c.style);
        steps.start (&take, partnerTake, c.fellBack, 0.8f, c.style);

        const int total = 40000;
        int at = 0;
        bool ended = false;

        while (at < total && ! ended)
        {
            if (at == c.stopAt || (at < c.stopAt && at + c.blockSize > c.stopAt))
            {
                // The block ends where the voice is let go.
                if (at == c.stopAt)
                {
                    blocks.stop (c.hardStop);
                    steps.stop (c.hardStop);
                }
            }

            int n = std::min (c.blockSize, total - at);

            // Stops are given between blocks, so the block before one is cut short. With stopAt
            // 1003 the block that starts at 960 gets 43 samples. A stopAt of -1 leaves the size
            // alone.
            if (at < c.stopAt)
                n = std::min (n, c.stopAt - at);

            float notes[64], out[64], levels[64];

            for (int i = 0; i < n; ++i)
                notes[i] = c.note (at + i);

            // live is the number of samples after which the voice still sounds: n for a full
            // block, otherwise the index of the sample on which it ended.
            const int live = blocks.renderBlock (notes, out, levels, n);

            for (int i = 0; i < n; ++i)
            {
                if (ended)
                {
                    // Comparing the bits with 0 also rejects a negative zero, which an ordinary
                    // comparison would let pass.
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (out[i]), 0u) << c.what << " at " << at + i;
                    ASSERT_EQ (levels[i], noVoiceLevel) << c.what << " at " << at + i;
                    continue;
                }

                const float expected = steps.step (notes[i]);
                ASSERT_EQ (std::bit_cast<std::uint32_t> (out[i]), std::bit_cast<std::uint32_t> (expected)) << c.what << " at " << at + i;

                if (! steps.active)
                {
                    // The ending step still delivers its output sample, checked above, but it does
                    // not count as live and has no level.
                    ASSERT_EQ (live, i) << c.what;
                    ASSERT_EQ (levels[i], noVoiceLevel) << c.what;
                    ended = true;
                    continue;
                }

                ASSERT_EQ (std::bit_cast<std::uint32_t> (levels[i]), std::bit_cast<std::uint32_t> (steps.level())) << c.what << " at " << at + i;
            }

            if (! ended)
                ASSERT_EQ (live, n) << c.what;

            ASSERT_EQ (blocks.active, steps.active) << c.what;
            at += n;
        }

        // Every case reaches what it is about.
        EXPECT_EQ (ended, c.ends) << c.what;

        // Equal output is not enough: the state left behind must match too, or a later block could
        // drift from the steps.
        EXPECT_EQ (blocks.pos, steps.pos) << c.what;
        EXPECT_EQ (blocks.played, steps.played) << c.what;
        EXPECT_EQ (blocks.releaseLevel, steps.releaseLevel) << c.what;
    }
}
