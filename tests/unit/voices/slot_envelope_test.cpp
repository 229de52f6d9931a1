/*
 * Plays notes on voice slots and checks the stage, the level and the life of each slot's envelope
 * against closed formulas and against a sample-by-sample model. The engine tests start a note on a
 * fresh engine, look up the slot it took, and render up to the moment of interest. Parameters
 * travel in a snapshot passed with each call, so a changed snapshot acts from the next render on.
 * One test leaves the engine out and holds a multi-step run of a bare envelope to the bits of
 * single steps. Durations convert at 48000 samples a second.
 */
#include "tests/unit/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

using namespace kova;
using kova::test::dbOf;
using kova::test::defaultSnapshot;
using kova::test::PreparedEngine;

TEST (VoiceEngine, EnvelopeStagesAndTiming)
{
    // Instant envelope: 0 on the first sample (the delay ends at level 0), 1 from the second.
    {
        PreparedEngine e;
        const auto s = defaultSnapshot (3);
        e.engine.handleNoteOn (45, 1.0f, s);
        const int slot = e.engine.monoSlot;
        EXPECT_EQ (slot, 1);
        EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::delay);

        // One sample per render, because the envelope only shows the level it has after the last
        // sample of a block.
        e.render (1, s);
        EXPECT_EQ (e.engine.envelopes[slot].level, 0.0f);
        EXPECT_EQ (e.left[0], 0.0f);
        e.render (1, s);
        EXPECT_EQ (e.engine.envelopes[slot].level, 1.0f);
    }

    // Delay, attack, hold and decay to the sustain level, then release.
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    // These times put the stage borders at 0.1 s (delay to attack), 0.15 s (to hold) and 0.25 s
    // (to decay). The checks below sit 1 ms, or 48 samples, on either side of each border, so they
    // don't depend on the exact sample of a change.
    s.edel = 0.1f;
    s.eatk = 0.05f;
    s.ehold = 0.1f;
    s.edec = 0.2f;
    s.esus = 0.5f;
    s.erel = 0.1f;
    e.engine.handleNoteOn (45, 1.0f, s);
    const int slot = e.engine.monoSlot;

    int rendered = 0;
    // Takes a time since the note-on, not a duration, and renders only the samples still due:
    // after 0.099 s (4752 samples), 0.101 s (4848) renders 96 more. Times must therefore rise from
    // call to call. Rounding the absolute target keeps errors from adding up.
    const auto renderTo = [&] (double seconds)
    {
        const int target = (int) std::round (seconds * 48000.0);
        e.render (target - rendered, s);
        rendered = target;
    };

    renderTo (0.099);
    EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::delay);
    EXPECT_EQ (e.engine.envelopes[slot].level, 0.0f);
    renderTo (0.101);
    EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::attack);
    renderTo (0.149);
    EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::attack);
    // The attack is a straight line: 49 of its 50 ms give 0.98. One sample adds 1/2400, so the
    // tolerance allows for nearly five samples.
    EXPECT_NEAR (e.engine.envelopes[slot].level, 0.049f / 0.05f, 0.002f);
    renderTo (0.151);
    EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::hold);
    EXPECT_EQ (e.engine.envelopes[slot].level, 1.0f);
    renderTo (0.249);
    EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::hold);
    renderTo (0.251);
    EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::decay);

    // The decay falls by 4.6 time constants (to 1 %) over edec.
    renderTo (0.25 + 0.2);
    EXPECT_NEAR (e.engine.envelopes[slot].level, 0.5f + 0.5f * std::exp (-4.6f), 0.002f);
    renderTo (1.0);
    EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::sustain);
    EXPECT_FLOAT_EQ (e.engine.envelopes[slot].level, 0.5f);

    // The note-off falls at 1.0 s, when the level has settled at 0.5. The release takes the same
    // 4.6 time constants over erel, so 0.1 s later about 0.005 is left, and 1e-4 is passed near
    // 1.185 s.
    e.engine.handleNoteOff (45, s);
    EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::release);
    renderTo (1.1);
    EXPECT_NEAR (e.engine.envelopes[slot].level, 0.5f * std::exp (-4.6f), 0.001f);

    // Below 1e-4 the slot ends and its voices stop.
    renderTo (1.3);
    EXPECT_EQ (e.engine.envelopes[slot].stage, EnvelopeStage::idle);
    EXPECT_FALSE (e.engine.isBusy (slot));
}

TEST (VoiceEngine, ZeroSustainEndsTheSlotAfterTheDecay)
{
    PreparedEngine e;
    auto s = defaultSnapshot (4);
    s.edec = 0.1f;
    s.esus = 0.0f;
    e.engine.handleNoteOn (45, 1.0f, s);
    const int slot = e.engine.monoSlot;

    int ended = -1;

    // Rendering single samples makes the index the exact sample of the end. The key is never
    // released, so the decay alone has to end the slot, after about 0.2 s. If it never did, ended
    // would stay at -1 and fail the check on time.
    for (int i = 0; i < 48000 && ended < 0; ++i)
    {
        e.render (1, s);

        if (e.engine.envelopes[slot].stage == EnvelopeStage::idle)
            ended = i;
    }

    // From 1 to within 1e-4 of 0 takes ln (10^4) / 4.6 decay times.
    EXPECT_NEAR (ended / 48000.0, 0.1 * std::log (1.0e4) / 4.6, 0.002);
    EXPECT_FALSE (e.engine.isBusy (slot));
}

TEST (VoiceEngine, NoteOffDuringTheDelayCancelsTheNote)
{
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    s.edel = 0.5f;
    e.engine.handleNoteOn (45, 1.0f, s);
    // 100 samples are well inside the delay of 24000.
    e.render (100, s);
    e.engine.handleNoteOff (45, s);

    EXPECT_EQ (e.engine.envelopes[1].stage, EnvelopeStage::idle);
    EXPECT_FALSE (e.engine.isBusy (1));

    // A full second reaches past the point where the delay would have run out, so a note that was
    // only postponed would be heard here.
    for (float x : e.render (48000, s))
        ASSERT_EQ (x, 0.0f);
}

TEST (SlotEnvelope, ARunIsStepAfterStepUpToTheStepThatWouldStopTheVoices)
{
    // From each stage a run takes the steps step would take, with the same
    // levels, and stops short of the first step that leaves the delay
    // waiting, fades the slot to silence or finds it idle at 0.
    auto s = defaultSnapshot (0);
    s.edel = 0.0005f;
    s.eatk = 0.002f;
    s.ehold = 0.001f;
    s.edec = 0.01f;
    s.esus = 0.3f;

    const float dt = 1.0f / 48000.0f;
    // The decay and release speeds are handed in as factors per sample, here for time constants of
    // 3 ms and 2 ms.
    const float decayMul = std::exp (-dt / 0.003f), releaseMul = std::exp (-dt / 0.002f);

    struct Case { const char* what; EnvelopeStage stage; float level, time, sustain; };
    const Case cases[] = {
        { "delay",                      EnvelopeStage::delay,   0.0f,   0.0f,   0.3f },
        { "attack into hold and decay", EnvelopeStage::attack,  0.2f,   0.0f,   0.3f },
        { "decay into sustain",         EnvelopeStage::decay,   1.0f,   0.0f,   0.3f },
        { "sustain",                    EnvelopeStage::sustain, 0.5f,   0.0f,   0.3f },
        { "sustain fading out",         EnvelopeStage::sustain, 0.5f,   0.0f,   0.0f },
        { "release",                    EnvelopeStage::release, 0.8f,   0.0f,   0.3f },
        { "release about to fade",      EnvelopeStage::release, 1.1e-4f, 0.0f,  0.3f },
        { "idle at 0",                  EnvelopeStage::idle,    0.0f,   0.0f,   0.3f },
    };

    for (const auto& c : cases)
    {
        s.esus = c.sustain;
        SlotEnvelope run, steps;
        run.stage = steps.stage = c.stage;
        run.level = steps.level = c.level;
        run.time = steps.time = c.time;

        // 200 blocks are 12800 steps, enough for the slowest case: fading from 0.5 at 0.2 % a step
        // needs about 4250 to fall under 1e-4. The release from 1.1e-4 gets there after about ten,
        // so its first run must stop inside a block.
        for (int block = 0; block < 200; ++block)
        {
            float levels[64];
            const int taken = run.run (s, dt, decayMul, releaseMul, levels, 64);
            int expected = 0;

            for (; expected < 64; ++expected)
            {
                // The step is tried on a copy and kept only if it doesn't stop the run. That
                // leaves steps just before the stopping step, which is where run must leave its
                // own envelope.
                auto next = steps;

                // The step has to come first in this condition, since the other two tests look at
                // the state it produces.
                if (! next.step (s, dt, decayMul, releaseMul) || next.hasFaded()
                    || (next.level <= 0.0f && next.stage == EnvelopeStage::idle))
                    break;

                steps = next;
                ASSERT_EQ (std::bit_cast<std::uint32_t> (levels[expected]), std::bit_cast<std::uint32_t> (steps.level))
                    << c.what << ", block " << block << ", step " << expected;
            }

            ASSERT_EQ (taken, expected) << c.what << ", block " << block;
            ASSERT_EQ (run.stage, steps.stage) << c.what;
            ASSERT_EQ (std::bit_cast<std::uint32_t> (run.level), std::bit_cast<std::uint32_t> (steps.level)) << c.what;
            ASSERT_EQ (run.time, steps.time) << c.what;

            // Past a stopping step the voices would be handled one sample at
            // a time; here the stage simply moves on.
            if (taken < 64)
            {
                // Both envelopes take the refused step singly, so the next block starts from equal
                // states beyond it. Without this the delay case would take no step in any block
                // and never reach the attack.
                run.step (s, dt, decayMul, releaseMul);
                steps.step (s, dt, decayMul, releaseMul);
            }
        }
    }
}

TEST (VoiceEngine, SustainFollowsAChangedLevelAtItsRate)
{
    // While the key is held, a new sustain level is approached by 0.2 % of
    // the distance each sample; one of 0 fades the slot out, which ends it
    // once it falls under 1e-4.
    struct Case { const char* what; float from, to; };
    const Case cases[] = {
        { "lowered",        1.0f, 0.4f },
        { "raised",         0.3f, 0.9f },
        { "lowered to 0",   0.6f, 0.0f },
    };

    // A take of steady level, whose estimate is clamped to 1, so that the
    // meter reads the envelope itself; and a synth voice.
    const auto set = test::largoSet ({ test::constantTake (3 * 44100, 0.5f, 45) });

    for (const auto& c : cases)
    {
        for (const int style : { 0, 3 })
        {
            const auto what = std::string (c.what) + ", style " + std::to_string (style);
            PreparedEngine e;
            // The engine is given a plain pointer, so the set is declared outside the loops and
            // outlives each engine.
            e.engine.library = set.get();
            auto s = defaultSnapshot (style);
            s.edec = 0.005f;
            s.esus = c.from;
            e.engine.handleNoteOn (45, 1.0f, s);
            const int slot = e.engine.monoSlot;
            // 2400 samples are 50 ms, ten times the decay, so the level has landed exactly on the
            // sustain level and the model below can start from c.from.
            e.render (2400, s);

            const auto& envelope = e.engine.envelopes[slot];
            ASSERT_EQ (envelope.stage, EnvelopeStage::sustain) << what;
            ASSERT_EQ (envelope.level, c.from) << what;

            s.esus = c.to;
            float expected = c.from;
            int ended = -1;
            const int blockSizes[] = { 1, 255, 64, 1000, 7, 256, 3000 };

            // The last block may run past 24000. Even so the note lasts under 0.6 s, far less than
            // the 3 s take, so the take's end can't be what stops the slot.
            for (int done = 0, b = 0; done < 24000; ++b)
            {
                const int n = blockSizes[b % std::size (blockSizes)];
                e.render (n, s);

                for (int i = 0; i < n && ended < 0; ++i)
                {
                    // Raised from 0.3 to 0.9, the first sample gives 0.3 + 0.6 * 0.002 = 0.3012.
                    expected += (c.to - expected) * 0.002f;

                    // done still holds the start of the block here, so ended counts samples from
                    // the change of level. From 0.6 it comes to about 4346.
                    if (expected < 1.0e-4f)
                        ended = done + i + 1;
                }

                // Must come before the continue below, or the loop would stop advancing once the
                // slot has ended.
                done += n;

                if (ended >= 0)
                {
                    EXPECT_EQ (envelope.stage, EnvelopeStage::idle) << what << " after " << done;
                    EXPECT_EQ (envelope.level, 0.0f) << what << " after " << done;
                    EXPECT_FALSE (e.engine.isBusy (slot)) << what << " after " << done;
                    continue;
                }

                EXPECT_EQ (envelope.stage, EnvelopeStage::sustain) << what << " after " << done;
                EXPECT_FLOAT_EQ (envelope.level, expected) << what << " after " << done;
                EXPECT_TRUE (e.engine.isBusy (slot)) << what << " after " << done;

                if (style == 0)
                    EXPECT_FLOAT_EQ (e.engine.currentLevel(), expected) << what << " after " << done;
            }

            // From 0.6 to under 1e-4 at 0.2 % a sample.
            if (c.to == 0.0f)
                EXPECT_NEAR (ended, std::log (1.0e-4 / c.from) / std::log (0.998), 1.0) << what;
            else
                EXPECT_EQ (ended, -1) << what;
        }
    }
}
