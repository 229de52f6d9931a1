#include "engine/voices/sample_voice.h"
#include "engine/voices/voice_block.h"
#include "tests/support/audio_test_support.h"
#include "tests/unit/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace kova;
using kova::test::constantTake;
using kova::test::makeTake;
using kova::test::PreparedEngine;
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

//==============================================================================
// A take as the engine plays and meters it, against the take's own formulas
// worked out here: its position, its release and its level, sample after
// sample, read at the end of blocks of many sizes.

namespace
{
    constexpr double engineRate = 48000.0;

    /** A long take whose first block is its loudest and whose level then
        falls a little from block to block, so that the level estimate moves
        while the take releases and is never clamped after the first block. */
    Sample fallingTake (int root)
    {
        return makeTake (2 * 44100, root, [] (int i)
        {
            const int block = i / Sample::blockSize;
            const float amplitude = block == 0 ? 0.9f : 0.6f - 0.002f * (float) block;
            return amplitude * std::sin (0.0157f * (float) i);
        });
    }

    float releaseFactor (float seconds) { return std::exp (-1.0f / ((float) engineRate * seconds)); }

    /** The take's state after each host sample: it moves by the transposed
        read step, lets itself go after 0.32 s when asked to, and releases by
        its factor until it falls under 1e-4. The envelope is a plain gate:
        0 on the first sample, 1 from the second. */
    struct ExpectedTake
    {
        const Sample& take;
        double increment;
        bool letsItselfGo;
        float softReleaseTime;

        double pos = 0.0;
        int samples = 0;
        float release = 1.0f;
        float factor = 1.0f;
        bool releasing = false;
        bool active = true;
        int releasedAt = -1;

        void stop (bool hard)
        {
            if (! active)
                return;

            if (hard)
                startRelease (0.012f);
            else if (! releasing)
                startRelease (softReleaseTime);
        }

        void step()
        {
            ++samples;

            if (! active)
                return;

            pos += increment;

            if (pos >= (double) take.length)
            {
                active = false;
                return;
            }

            if (letsItselfGo && ! releasing && (double) samples >= 0.32 * engineRate)
            {
                startRelease (0.035f);
                releasedAt = samples;
            }

            if (releasing)
            {
                release *= factor;
                active = release >= 1.0e-4f;
            }
        }

        /** The engine's meter: the take's level estimate times the envelope. */
        float level() const
        {
            if (! active)
                return 0.0f;

            const auto last = (int) take.rms.size() - 1;
            const int block = std::clamp ((int) (pos / (double) Sample::blockSize), 0, last);
            const float curve = take.rms[(size_t) block] / take.peakRms;
            return std::clamp (curve * release * 1.3f, 0.0f, 1.0f) * (samples > 1 ? 1.0f : 0.0f);
        }

    private:
        void startRelease (float seconds)
        {
            releasing = true;
            factor = releaseFactor (seconds);
        }
    };

    /** Plays one note on a fresh engine with the key held throughout, stops
        the slot's voices where asked, and compares the meter, the smoothed
        level that scales the sub-octave and the slot's life with the take's
        formulas at the end of every block. Returns the sample at which the
        take ended, or -1. */
    int playAndCompare (const LibraryData& set, const ParamSnapshot& s, int note, ExpectedTake& expected,
                        const std::vector<std::pair<int, bool>>& stops, int total, const std::string& what)
    {
        PreparedEngine e;
        e.engine.library = &set;
        e.engine.handleNoteOn (note, 0.8f, s);
        const int slot = e.engine.monoSlot;
        EXPECT_TRUE (e.engine.sampleVoices[slot].active) << what;

        const float smoothing = 1.0f - std::exp (-(1.0f / (float) engineRate) / 0.006f);
        const int blockSizes[] = { 1, 37, 256, 1000, 3, 64, 4096, 500, 2 };
        float smoothed = 0.0f;
        int ended = -1;
        size_t nextStop = 0;

        for (int done = 0, b = 0; done < total; ++b)
        {
            if (nextStop < stops.size() && stops[nextStop].first == done)
            {
                e.engine.stopVoice (slot, stops[nextStop].second);
                expected.stop (stops[nextStop].second);
                ++nextStop;
            }

            int n = std::min (blockSizes[b % std::size (blockSizes)], total - done);

            if (nextStop < stops.size())
                n = std::min (n, stops[nextStop].first - done);

            e.render (n, s);

            for (int i = 0; i < n; ++i)
            {
                expected.step();
                smoothed += (expected.level() - smoothed) * smoothing;

                if (! expected.active && ended < 0)
                    ended = expected.samples;
            }

            done += n;
            EXPECT_NEAR (e.engine.currentLevel(), expected.level(), 1.0e-6f) << what << " after " << done;
            EXPECT_NEAR (e.engine.chain.levelSmooth, smoothed, 1.0e-6f) << what << " after " << done;
            EXPECT_EQ (e.engine.isBusy (slot), expected.active) << what << " after " << done;

            // The key stays down, whatever happens to the take.
            EXPECT_TRUE (e.engine.gate) << what;
            EXPECT_EQ (e.engine.heldCount, 1) << what;

            if (done >= 4)
                EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::sustain) << what;
        }

        return ended;
    }

    double readStep (int note, int root)
    {
        return std::exp2 ((double) (note - root) / 12.0) * (44100.0 / engineRate);
    }
}

TEST (TakesInTheEngine, ACortoNoteOnALargoTakeEndsByItselfWhileTheKeyIsHeld)
{
    // Which take a Corto note gets decides whether it lets itself go: only
    // a Largo take standing in for it does.
    struct Case
    {
        const char* what;
        std::vector<int> largoRoots, cortoRoots;
        int style, note, root;
        bool letsItselfGo;
    };

    const Case cases[] = {
        { "Corto, a Largo take at the note",                          { 45 },     {},     1, 45, 45, true },
        { "Corto, a Largo take two semitones away",                   { 45 },     {},     1, 47, 45, true },
        { "Corto, a Largo take at the note, a Corto take beside it", { 45 },     { 46 }, 1, 45, 45, true },
        { "Corto, a Corto take at the note",                          { 45 },     { 45 }, 1, 45, 45, false },
        { "Corto, a Corto take beside it, no Largo take at the note", { 40 },     { 46 }, 1, 45, 46, false },
        { "Largo on its own take",                                    { 45 },     {},     0, 45, 45, false },
        { "Bass Real on a borrowed Largo take",                       { 45 },     {},     2, 45, 45, false },
    };

    for (const auto& c : cases)
    {
        std::vector<Sample> largo, corto;

        for (int root : c.largoRoots)
            largo.push_back (fallingTake (root));

        for (int root : c.cortoRoots)
            corto.push_back (fallingTake (root));

        const auto set = test::sampleSet (std::move (largo), std::move (corto));
        const auto& take = c.root == 46 ? set->modes[1][0] : set->modes[0][0];
        ExpectedTake expected { take, readStep (c.note, c.root), c.letsItselfGo, c.style == 1 ? 0.035f : 0.085f };

        const int ended = playAndCompare (*set, test::defaultSnapshot (c.style), c.note, expected, {}, 40000, c.what);

        if (c.letsItselfGo)
        {
            // It lets go on the sample that completes 0.32 s, and then falls
            // by its 35 ms factor to 1e-4: ln (10^4) time constants later.
            EXPECT_EQ (expected.releasedAt, (int) (0.32 * engineRate)) << c.what;
            EXPECT_NEAR ((ended - expected.releasedAt) / engineRate, 0.035 * std::log (1.0e4), 0.0005) << c.what;
        }
        else
        {
            EXPECT_EQ (ended, -1) << c.what;
        }
    }
}

TEST (TakesInTheEngine, LevelWhileATakeReleases)
{
    // Every way a take is let go while its key is held: a stop of the slot
    // (hard: 12 ms; soft: the style's own time) or the Corto self-release,
    // and one on top of another.
    struct Case
    {
        const char* what;
        int style;
        bool cortoTake;
        std::vector<std::pair<int, bool>> stops;   // host sample, hard
    };

    const Case cases[] = {
        { "the Corto self-release",                   1, false, {} },
        { "a soft stop keeps the self-release",       1, false, { { 15700, false } } },
        { "a hard stop cuts the self-release short",  1, false, { { 15700, true } } },
        { "a soft stop of a Largo take",              0, false, { { 4000, false } } },
        { "a soft stop of a Corto take",              1, true,  { { 4000, false } } },
        { "a soft stop of a borrowed Bass Real take", 2, false, { { 4000, false } } },
        { "a hard stop",                              0, false, { { 4000, true } } },
        { "a hard stop cuts a soft release short",    0, false, { { 4000, false }, { 6500, true } } },
    };

    for (const auto& c : cases)
    {
        std::vector<Sample> corto;

        if (c.cortoTake)
            corto.push_back (fallingTake (45));

        const auto set = test::sampleSet ({ fallingTake (45) }, std::move (corto));
        const auto& take = c.cortoTake ? set->modes[1][0] : set->modes[0][0];
        const bool isShort = c.style == 1;
        ExpectedTake expected { take, readStep (45, 45), isShort && ! c.cortoTake, isShort ? 0.035f : 0.085f };

        const int ended = playAndCompare (*set, test::defaultSnapshot (c.style), 45, expected, c.stops, 48000, c.what);
        EXPECT_GT (ended, 0) << c.what;
    }
}
