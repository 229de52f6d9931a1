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

        e.render (1, s);
        EXPECT_EQ (e.engine.envelopes[slot].level, 0.0f);
        EXPECT_EQ (e.left[0], 0.0f);
        e.render (1, s);
        EXPECT_EQ (e.engine.envelopes[slot].level, 1.0f);
    }

    // Delay, attack, hold and decay to the sustain level, then release.
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    s.edel = 0.1f;
    s.eatk = 0.05f;
    s.ehold = 0.1f;
    s.edec = 0.2f;
    s.esus = 0.5f;
    s.erel = 0.1f;
    e.engine.handleNoteOn (45, 1.0f, s);
    const int slot = e.engine.monoSlot;

    int rendered = 0;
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
    e.render (100, s);
    e.engine.handleNoteOff (45, s);

    EXPECT_EQ (e.engine.envelopes[1].stage, EnvelopeStage::idle);
    EXPECT_FALSE (e.engine.isBusy (1));

    for (float x : e.render (48000, s))
        ASSERT_EQ (x, 0.0f);
}
