/*
 * Plays notes through the voice engine with different parameter snapshots and checks the rendered
 * samples and the internal state. Many tests run two engines side by side from the same start and
 * change one thing, so that a difference in output can come from that alone. The prepared engine
 * wrapper holds the left and right buffers, and its render call gives back the left one. Where no
 * sample set is assigned, the sampled styles play synthesised strings; the tests with damaged
 * samples build a set of their own.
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

//==============================================================================
TEST (VoiceEngine, SilentAfterPrepareForEveryAmplifier)
{
    for (int amp = 0; amp < 3; ++amp)
    {
        PreparedEngine e;
        auto s = defaultSnapshot();
        s.amp = amp;
        // High drive and compression would raise a small offset or leftover in the chain, and the
        // test demands exact zeros from the first sample on.
        s.drive = 0.6f;
        s.comp = 0.8f;

        for (float x : e.render (4800, s))
            ASSERT_EQ (x, 0.0f) << amp;
    }
}

namespace
{
    /** The bits of everything that moves from sample to sample while
        nothing sounds, and of what a next note starts from. */
    std::vector<std::uint32_t> stateBits (const VoiceEngine& e)
    {
        const auto& c = e.chain;
        const auto& n = e.noise;
        std::vector<float> values {
            c.gate.env, c.gate.gain, c.levelSmooth, c.sub.phase, c.sub.lp.state, c.tone.lp.state,
            c.amp.lowPeak.x1, c.amp.lowPeak.x2, c.amp.lowPeak.y1, c.amp.lowPeak.y2,
            c.amp.midPeak.x1, c.amp.midPeak.x2, c.amp.midPeak.y1, c.amp.midPeak.y2,
            c.amp.tubeLp.ic1eq, c.amp.tubeLp.ic2eq, c.amp.diLp.ic1eq, c.amp.diLp.ic2eq,
            c.comp.env, c.comp.gain, c.dcBlock.lp.state,
            n.bodyLevel, n.pickLevel, n.pickNoiseLevel, n.fretLevel, n.slideLevel, n.slideTarget,
            e.pitch, e.targetPitch, e.vibratoPhase,
        };

        // Each slot keeps its own pitch and envelope, and a later note may start from them.
        for (int j = 0; j < VoiceEngine::numSlots; ++j)
            values.insert (values.end(), { e.slotPitch[j], e.envelopes[j].level });

        // Comparing bits is stricter than comparing floats: 0.0 and -0.0 count as different, and
        // equal NaN patterns count as the same.
        std::vector<std::uint32_t> bits;

        for (float v : values)
            bits.push_back (std::bit_cast<std::uint32_t> (v));

        // The generator state is an integer already. If it differed, the next noise burst would
        // differ too.
        bits.push_back (n.rng);
        return bits;
    }
}

TEST (SilentPath, GivesTheBitsOfTheWholeChainOnceANoteHasDecayed)
{
    // As in processBlock, which the engine always runs inside: with
    // denormals flushed, every filter of the chain comes to rest at 0.
    const juce::ScopedNoDenormals noDenormals;

    // mod and bend are set on the engine itself, the other values in the snapshot passed to every
    // call.
    struct Case { const char* what; int style, amp; float drive, comp, clean, sub, mod, bend; bool mono; };
    const Case cases[] = {
        { "default chain",                 2, 0, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, true },
        { "Tubo, drive, gate and sub",     0, 1, 0.4f, 0.6f, 0.5f, 0.5f, 0.0f, 0.0f, true },
        { "DI, vibrato and bend, poly",    1, 2, 0.7f, 1.0f, 0.3f, 0.8f, 0.7f, 0.3f, false },
        { "Synth, sub, compressor off",    3, 0, 0.2f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, true },
        { "808 with vibrato",              4, 1, 0.9f, 0.4f, 0.0f, 0.4f, 1.0f, -0.5f, false },
    };

    for (const auto& c : cases)
    {
        auto s = defaultSnapshot (c.style);
        s.amp = c.amp;
        s.drive = c.drive;
        s.comp = c.comp;
        s.clean = c.clean;
        s.sub = c.sub;
        s.mono = c.mono;

        // Without a set the sampled styles play synthesised strings, with
        // their noise bursts.
        PreparedEngine e;
        e.engine.mod = c.mod;
        e.engine.bend = c.bend;
        e.engine.handleNoteOn (40, 0.9f, s);
        e.engine.handleNoteOn (47, 0.7f, s);
        e.render (9600, s);
        // Confirms that the notes really sound, so the silence reached below comes from their
        // decay.
        EXPECT_FALSE (e.engine.willRenderSilence (s)) << c.what;
        e.engine.handleNoteOff (40, s);
        e.engine.handleNoteOff (47, s);

        int waited = 0;

        // The limit of 1,440,000 samples turns a tail that never dies away into a failed assertion
        // instead of an endless loop.
        while (! e.engine.willRenderSilence (s) && waited < 48000 * 30)
        {
            e.render (512, s);
            waited += 512;
        }

        ASSERT_TRUE (e.engine.willRenderSilence (s)) << c.what;

        // The copy is taken once the engine has gone quiet, so both start from identical state.
        // With the silent path disallowed, the copy has to run the whole chain and serves as the
        // reference.
        PreparedEngine whole;
        whole.engine = e.engine;
        whole.engine.silentPathAllowed = false;

        // Several calls, so the followers and oscillators carry over.
        for (int block : { 1, 300, 4096, 7 })
        {
            e.render (block, s);
            whole.render (block, s);

            for (size_t i = 0; i < (size_t) block; ++i)
            {
                ASSERT_EQ (std::bit_cast<std::uint32_t> (e.left[i]), std::bit_cast<std::uint32_t> (whole.left[i])) << c.what << " at " << i;
                ASSERT_EQ (std::bit_cast<std::uint32_t> (e.right[i]), std::bit_cast<std::uint32_t> (whole.right[i])) << c.what << " at " << i;
            }
        }

        EXPECT_EQ (stateBits (e.engine), stateBits (whole.engine)) << c.what;

        // Long enough for the followers to stop moving too, which leaves
        // the silent path even less to do.
        for (int block = 0; block < 250; ++block)
        {
            // 250 blocks of 4096 make 1,024,000 further samples.
            e.render (4096, s);
            whole.render (4096, s);
            ASSERT_EQ (e.left, whole.left) << c.what << " in block " << block;
        }

        EXPECT_EQ (stateBits (e.engine), stateBits (whole.engine)) << c.what;

        // And the next note starts from the same state either way.
        e.engine.handleNoteOn (43, 1.0f, s);
        whole.engine.handleNoteOn (43, 1.0f, s);
        EXPECT_EQ (e.render (4800, s), whole.render (4800, s)) << c.what;
    }
}

TEST (VoiceEngine, RenderingNothingChangesNothing)
{
    PreparedEngine a, b;
    const auto s = defaultSnapshot (0);
    a.engine.handleNoteOn (45, 0.8f, s);
    b.engine.handleNoteOn (45, 0.8f, s);

    // The null buffers mean that a count of 0 or below must return before anything is written. The
    // second engine skips these calls and shows what the output should be.
    a.engine.render (nullptr, nullptr, 0, s);
    a.engine.render (nullptr, nullptr, -5, s);
    EXPECT_EQ (a.render (2000, s), b.render (2000, s));
}

TEST (VoiceEngine, BothChannelsCarryTheSameSignal)
{
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    s.sub = 0.5f;
    e.engine.handleNoteOn (40, 1.0f, s);
    e.render (9600, s);
    EXPECT_EQ (e.left, e.right);
    // Two silent channels would be equal as well, so the level is checked too.
    EXPECT_GT (test::rms (e.left.data(), 9600), 0.01f);
}

TEST (VoiceEngine, SubOctaveIsSilentIn808)
{
    for (int style : { 3, 4 })
    {
        PreparedEngine with, without;
        auto s = defaultSnapshot (style);
        with.engine.handleNoteOn (40, 1.0f, s);
        without.engine.handleNoteOn (40, 1.0f, s);
        const auto plain = without.render (9600, s);
        // The sub level is raised after the plain engine has rendered, so just the other engine
        // gets it.
        s.sub = 1.0f;
        const auto& sub = with.render (9600, s);
        // Style 3 is the counterpart: there the sub octave must change the output, which proves
        // that the setting works, while style 4 must give identical samples.
        EXPECT_EQ (sub == plain, style == 4) << style;
    }
}

//==============================================================================
// Whatever a take holds, the chain stays finite.

namespace
{
    bool chainStateIsFinite (const VoiceEngine& e)
    {
        // The output alone is not enough to look at: a NaN in a recursive filter's state feeds
        // back into every later sample, and a limited output could hide an infinite state for a
        // while.
        const float states[] = {
            e.chain.gate.env, e.chain.gate.gain, e.chain.levelSmooth, e.chain.sub.phase, e.chain.sub.lp.state, e.chain.tone.lp.state,
            e.chain.amp.lowPeak.x1, e.chain.amp.lowPeak.x2, e.chain.amp.lowPeak.y1, e.chain.amp.lowPeak.y2, e.chain.amp.midPeak.x1, e.chain.amp.midPeak.x2, e.chain.amp.midPeak.y1, e.chain.amp.midPeak.y2,
            e.chain.amp.tubeLp.ic1eq, e.chain.amp.tubeLp.ic2eq, e.chain.amp.diLp.ic1eq, e.chain.amp.diLp.ic2eq, e.chain.comp.env, e.chain.comp.gain, e.chain.dcBlock.lp.state,
            e.noise.slideLevel, e.currentLevel(),
        };

        return std::all_of (std::begin (states), std::end (states), [] (float x) { return std::isfinite (x); });
    }
}

TEST (HostileTakes, NonFiniteOrHugeSamplesNeverPoisonTheChain)
{
    // Not numbers, infinities, a value that overflows in a voice, one that
    // only the sum of two slots overflows, and one merely huge.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 3.0e38f, 1.3e38f, 1.0e30f };

    for (const float value : bad)
    {
        // A take at 40 spoilt for 100 samples (and in its level curve), a clean one at 52.
        const auto sine = [] (int i) { return 0.3f * std::sin ((float) i * 0.02f); };
        // Samples 2000 to 2099 carry the bad value and the rest is the plain sine, so the chain is
        // already running when the damage arrives.
        auto spoilt = test::makeTake (44100, 40, [&] (int i) { return i >= 2000 && i < 2100 ? value : sine (i); });
        spoilt.rms[4] = value;
        // The engines below get a bare pointer to this set, so it has to outlive them; they are
        // created and destroyed inside the loops.
        const auto set = test::largoSet ({ spoilt, test::makeTake (44100, 52, sine) });

        for (int amp = 0; amp < 3; ++amp)
        {
            for (const bool twoSlots : { false, true })
            {
                PreparedEngine e;
                e.engine.library = set.get();
                auto s = defaultSnapshot (0);
                s.amp = amp;
                s.drive = 0.4f;
                s.comp = 0.6f;
                s.sub = 0.8f;
                s.clean = 0.5f;
                // Polyphonic mode lets the repeated note 40 sound in a second slot beside the
                // first.
                s.mono = ! twoSlots;

                // Two slots play the spoilt take at once, so their sum overflows too.
                e.engine.handleNoteOn (40, 1.0f, s);

                if (twoSlots)
                    e.engine.handleNoteOn (40, 1.0f, s);

                // Rendering one sample at a time lets the state be checked after each of them, so
                // a failure names the exact sample.
                for (int i = 0; i < 4800; ++i)
                {
                    const float x = e.render (1, s)[0];
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f) << value << ", amp " << amp << " at " << i;
                    ASSERT_TRUE (chainStateIsFinite (e.engine)) << value << ", amp " << amp << " at " << i;
                }

                // The clean take plays as ever afterwards.
                e.engine.allNotesOff();
                e.engine.handleNoteOn (52, 1.0f, s);
                // The level is measured over the second half of the 4800 samples, which leaves out
                // the start of the new note and the end of the old one.
                EXPECT_GT (test::rms (e.render (4800, s).data() + 2400, 2400), 0.05f) << value << ", amp " << amp;
                EXPECT_TRUE (chainStateIsFinite (e.engine)) << value << ", amp " << amp;
            }
        }
    }
}
