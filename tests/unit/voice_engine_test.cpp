#include "tests/support/audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

using namespace kova;
using kova::test::defaultSnapshot;

namespace
{
    struct PreparedEngine
    {
        VoiceEngine engine;
        std::vector<float> left, right;

        explicit PreparedEngine (double rate = 48000.0) { engine.prepare (rate); }

        /** Renders n samples; the left channel is returned. */
        const std::vector<float>& render (int n, const ParamSnapshot& s)
        {
            left.assign ((size_t) n, 0.0f);
            right.assign ((size_t) n, 0.0f);
            engine.render (left.data(), right.data(), n, s);
            return left;
        }
    };

    float dbOf (float gain) { return 20.0f * std::log10 (gain); }
}

//==============================================================================
TEST (ChainSettings, CompressorThresholdRatioAndMakeUp)
{
    struct Case { float comp, thresholdDb, ratio, makeUpDb; };

    for (const auto& c : { Case { 0.2f, -10.8f, 2.0f, 1.62f }, Case { 1.0f, -30.0f, 6.0f, 7.5f }, Case { 0.0f, -6.0f, 1.0f, 0.0f } })
    {
        auto s = defaultSnapshot();
        s.comp = c.comp;
        const auto settings = ChainSettings::make (s, 48000.0, 2);
        EXPECT_FLOAT_EQ (settings.compThresholdDb, c.thresholdDb) << c.comp;
        EXPECT_FLOAT_EQ (1.0f / (1.0f - settings.compSlope), c.ratio) << c.comp;
        EXPECT_NEAR (dbOf (settings.compMakeUp), c.makeUpDb, 1.0e-4f) << c.comp;
    }
}

TEST (ChainSettings, ToneGainsAndSynthCutOff)
{
    struct Case { float tone, high, low, cutoffExp; };

    for (const auto& c : { Case { 0.0f, std::pow (0.02f, 1.4f), 1.4f, 0.15f }, Case { 1.0f, std::pow (2.0f, 1.4f), 0.6f, 0.85f },
                           Case { 0.5f, 1.0f, 1.0f, 0.5f } })
    {
        auto s = defaultSnapshot();
        s.tone = c.tone;
        const auto settings = ChainSettings::make (s, 48000.0, 2);
        EXPECT_FLOAT_EQ (settings.toneHighGain, c.high) << c.tone;
        EXPECT_FLOAT_EQ (settings.toneLowGain, c.low) << c.tone;
        EXPECT_FLOAT_EQ (settings.synthCutoffExp, c.cutoffExp) << c.tone;
    }

    auto s = defaultSnapshot();
    s.tone = 0.0f;
    EXPECT_NEAR (ChainSettings::make (s, 48000.0, 2).toneHighGain, 0.0042f, 0.0001f);
    s.tone = 1.0f;
    EXPECT_NEAR (ChainSettings::make (s, 48000.0, 2).toneHighGain, 2.639f, 0.001f);
}

TEST (ChainSettings, GateLevelAndDrive)
{
    auto s = defaultSnapshot();
    s.clean = 1.0f;
    s.level = -24.0f;
    s.drive = 0.5f;
    auto c = ChainSettings::make (s, 48000.0, 0);

    EXPECT_TRUE (c.gateOn);
    EXPECT_NEAR (dbOf (c.gateThreshold), -38.0f, 1.0e-4f);
    EXPECT_NEAR (c.outputGain, 0.063f, 0.0005f);
    EXPECT_EQ (c.tubeDrive, 5.5f);
    EXPECT_EQ (c.diDrive, 4.5f);
    EXPECT_EQ (c.cleanDrive, 3.0f);
    EXPECT_EQ (c.cleanBlend, 1.0f);

    // The gate is for the sampled styles only, and needs some cleanup.
    EXPECT_FALSE (ChainSettings::make (s, 48000.0, 3).gateOn);
    EXPECT_FALSE (ChainSettings::make (s, 48000.0, 4).gateOn);
    s.clean = 0.005f;
    EXPECT_FALSE (ChainSettings::make (s, 48000.0, 0).gateOn);
    s.clean = 0.0f;
    EXPECT_NEAR (dbOf (ChainSettings::make (s, 48000.0, 0).gateThreshold), -80.0f, 1.0e-4f);

    // Decibel conversions at or below -100 dB are silence.
    EXPECT_EQ (decibelsToGain (-100.0f), 0.0f);
    EXPECT_GT (decibelsToGain (-99.0f), 0.0f);
}

//==============================================================================
TEST (VoiceEngine, SilentAfterPrepareForEveryAmplifier)
{
    for (int amp = 0; amp < 3; ++amp)
    {
        PreparedEngine e;
        auto s = defaultSnapshot();
        s.amp = amp;
        s.drive = 0.6f;
        s.comp = 0.8f;

        for (float x : e.render (4800, s))
            ASSERT_EQ (x, 0.0f) << amp;
    }
}

TEST (VoiceEngine, RenderingNothingChangesNothing)
{
    PreparedEngine a, b;
    const auto s = defaultSnapshot (0);
    a.engine.handleNoteOn (45, 0.8f, s);
    b.engine.handleNoteOn (45, 0.8f, s);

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
    EXPECT_GT (test::rms (e.left.data(), 9600), 0.01f);
}

TEST (VoiceEngine, EnvelopeStagesAndTiming)
{
    // Instant envelope: 0 on the first sample (the delay ends at level 0), 1 from the second.
    {
        PreparedEngine e;
        const auto s = defaultSnapshot (3);
        e.engine.handleNoteOn (45, 1.0f, s);
        const int slot = e.engine.monoSlot;
        EXPECT_EQ (slot, 1);
        EXPECT_EQ (e.engine.envStage[slot], 1);

        e.render (1, s);
        EXPECT_EQ (e.engine.envLevel[slot], 0.0f);
        EXPECT_EQ (e.left[0], 0.0f);
        e.render (1, s);
        EXPECT_EQ (e.engine.envLevel[slot], 1.0f);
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
    EXPECT_EQ (e.engine.envStage[slot], 1);
    EXPECT_EQ (e.engine.envLevel[slot], 0.0f);
    renderTo (0.101);
    EXPECT_EQ (e.engine.envStage[slot], 2);
    renderTo (0.149);
    EXPECT_EQ (e.engine.envStage[slot], 2);
    EXPECT_NEAR (e.engine.envLevel[slot], 0.049f / 0.05f, 0.002f);
    renderTo (0.151);
    EXPECT_EQ (e.engine.envStage[slot], 3);
    EXPECT_EQ (e.engine.envLevel[slot], 1.0f);
    renderTo (0.249);
    EXPECT_EQ (e.engine.envStage[slot], 3);
    renderTo (0.251);
    EXPECT_EQ (e.engine.envStage[slot], 4);

    // The decay falls by 4.6 time constants (to 1 %) over edec.
    renderTo (0.25 + 0.2);
    EXPECT_NEAR (e.engine.envLevel[slot], 0.5f + 0.5f * std::exp (-4.6f), 0.002f);
    renderTo (1.0);
    EXPECT_EQ (e.engine.envStage[slot], 5);
    EXPECT_FLOAT_EQ (e.engine.envLevel[slot], 0.5f);

    e.engine.handleNoteOff (45, s);
    EXPECT_EQ (e.engine.envStage[slot], 6);
    renderTo (1.1);
    EXPECT_NEAR (e.engine.envLevel[slot], 0.5f * std::exp (-4.6f), 0.001f);

    // Below 1e-4 the slot ends and its voices stop.
    renderTo (1.3);
    EXPECT_EQ (e.engine.envStage[slot], 0);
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

        if (e.engine.envStage[slot] == 0)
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

    EXPECT_EQ (e.engine.envStage[1], 0);
    EXPECT_FALSE (e.engine.isBusy (1));

    for (float x : e.render (48000, s))
        ASSERT_EQ (x, 0.0f);
}

//==============================================================================
TEST (VoiceEngine, SlideMovesInSemitoneStepsOverItsDuration)
{
    struct Case { int from, to; float glide; double duration; };

    for (const auto& c : { Case { 40, 45, 0.12f, 0.12 }, Case { 40, 42, 0.12f, 0.072 }, Case { 50, 40, 0.1f, 0.18 },
                           Case { 40, 44, 0.0f, 0.8 * 0.12 } })
    {
        PreparedEngine e;
        auto s = defaultSnapshot (3);
        s.slide = true;
        s.glide = c.glide;
        e.engine.handleNoteOn (c.from, 1.0f, s);
        e.render (480, s);
        e.engine.handleNoteOn (c.to, 1.0f, s);
        EXPECT_TRUE (e.engine.gliding);
        EXPECT_FLOAT_EQ (e.engine.glideDuration, (float) c.duration);

        // The pitch rests near whole semitones: it is within 0.1 of one
        // for most of the slide. The slide noise stops when its time is up.
        int nearWhole = 0, steps = 0;

        while (e.engine.noise.slideTarget > 0.0f && steps < 48000)
        {
            e.render (1, s);
            ++steps;
            const float p = e.engine.pitch;
            nearWhole += std::abs (p - std::round (p)) < 0.1f ? 1 : 0;
        }

        EXPECT_NEAR (steps / 48000.0, c.duration, 0.0002) << c.from << " to " << c.to;
        EXPECT_GT (nearWhole, steps * 6 / 10) << c.from << " to " << c.to;

        // Then the pitch settles on the note within milliseconds.
        e.render (960, s);
        EXPECT_FALSE (e.engine.gliding);
        EXPECT_EQ (e.engine.pitch, (float) c.to);
    }
}

TEST (VoiceEngine, SlideTicksAtEachFretInTheSampledStylesOnly)
{
    for (int style = 0; style < 5; ++style)
    {
        PreparedEngine e;
        auto s = defaultSnapshot (style);
        s.slide = true;
        s.glide = 0.12f;
        e.engine.handleNoteOn (40, 1.0f, s);
        e.render (4800, s);
        e.engine.handleNoteOn (45, 1.0f, s);
        EXPECT_GT (e.engine.noise.slideTarget, 0.0f) << style;

        int ticks = 0;

        for (int i = 0; i < 9600; ++i)
        {
            const float before = e.engine.noise.fretLevel;
            e.render (1, s);
            ticks += e.engine.noise.fretLevel > before ? 1 : 0;
        }

        EXPECT_EQ (ticks, style < 3 ? 5 : 0) << style;
        EXPECT_EQ (e.engine.noise.slideTarget, 0.0f) << style;
    }
}

TEST (VoiceEngine, NoteWithinHalfASemitoneJumps)
{
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    s.slide = true;
    e.engine.handleNoteOn (40, 1.0f, s);
    e.engine.pitch = 40.6f;
    e.engine.startGlide (41.0f, s);
    EXPECT_FALSE (e.engine.gliding);
    EXPECT_EQ (e.engine.pitch, 41.0f);
}

TEST (VoiceEngine, GlideWithoutLegatoGlidesTheNewTakeIn)
{
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    s.glide = 0.2f;
    e.engine.handleNoteOn (40, 1.0f, s);
    e.engine.handleNoteOn (52, 1.0f, s);

    // A new start on the other slot, from the old pitch toward the new note
    // with a time constant of 0.45 x glide.
    EXPECT_EQ (e.engine.monoSlot, 0);
    EXPECT_EQ (e.engine.pitch, 40.0f);
    e.render ((int) (0.09 * 48000.0), s);
    EXPECT_NEAR (e.engine.pitch, 52.0f - 12.0f * std::exp (-1.0f), 0.02f);
}

//==============================================================================
TEST (VoiceEngine, MonoNotesAlternateBetweenTwoSlots)
{
    PreparedEngine e;
    auto s = defaultSnapshot (0);
    s.fret = true;
    auto& engine = e.engine;

    engine.handleNoteOn (48, 0.7f, s);                     // C3
    EXPECT_EQ (engine.monoSlot, 1);
    EXPECT_EQ (engine.noise.pickNoiseLevel, 0.0f);         // the first note makes no pick noise
    e.render (480, s);

    engine.handleNoteOn (52, 0.9f, s);                     // E3 over C3
    EXPECT_EQ (engine.monoSlot, 0);
    EXPECT_EQ (engine.noise.pickNoiseGain, 0.04f);
    EXPECT_EQ (engine.noise.pickNoiseLevel, 1.0f);
    EXPECT_EQ (engine.slotPitch[0], 52.0f);
    e.render (48000, s);
    EXPECT_LT (engine.noise.pickNoiseLevel, 1.0e-4f);

    // Releasing E3 returns to C3 by a new start at the last velocity, quietly.
    engine.handleNoteOff (52, s);
    EXPECT_EQ (engine.monoSlot, 1);
    EXPECT_EQ (engine.pitch, 48.0f);
    EXPECT_EQ (engine.lastVelocity, 0.9f);
    EXPECT_LT (engine.noise.pickNoiseLevel, 1.0e-4f);
    EXPECT_TRUE (engine.gate);
    e.render (480, s);

    // Releasing C3 releases the sounding slot, with pick noise 0.02.
    engine.handleNoteOff (48, s);
    EXPECT_FALSE (engine.gate);
    EXPECT_EQ (engine.envStage[1], 6);
    EXPECT_EQ (engine.noise.pickNoiseGain, 0.02f);
    EXPECT_EQ (engine.noise.pickNoiseLevel, 1.0f);
}

TEST (VoiceEngine, SeventeenthHeldNoteIsPlayedButNotStacked)
{
    PreparedEngine e;
    const auto s = defaultSnapshot (3);

    for (int n = 0; n < 17; ++n)
        e.engine.handleNoteOn (30 + n, 1.0f, s);

    EXPECT_EQ (e.engine.heldCount, 16);
    EXPECT_EQ (e.engine.targetPitch, 46.0f);

    e.engine.handleNoteOff (46, s);
    EXPECT_EQ (e.engine.pitch, 45.0f);
    EXPECT_TRUE (e.engine.gate);
}

TEST (VoiceEngine, PolyStealsReleasedSlotsFirstThenTheOldest)
{
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    s.mono = false;
    auto& engine = e.engine;

    for (int n = 0; n < 8; ++n)
    {
        engine.handleNoteOn (40 + n, 1.0f, s);
        EXPECT_EQ (engine.monoSlot, n);
    }

    e.render (480, s);

    // All eight held: the oldest held slot (0) is taken.
    engine.handleNoteOn (60, 1.0f, s);
    EXPECT_EQ (engine.monoSlot, 0);
    EXPECT_EQ (engine.slotNote[0], 60);

    // Released slots go first, the oldest of them first.
    engine.handleNoteOff (46, s);    // slot 6
    engine.handleNoteOff (43, s);    // slot 3
    e.render (48, s);
    engine.handleNoteOn (61, 1.0f, s);
    EXPECT_EQ (engine.monoSlot, 3);
    engine.handleNoteOn (62, 1.0f, s);
    EXPECT_EQ (engine.monoSlot, 6);
    engine.handleNoteOn (63, 1.0f, s);
    EXPECT_EQ (engine.monoSlot, 1);

    // Switching to mono starts from silence.
    s.mono = true;
    engine.handleNoteOn (50, 1.0f, s);
    EXPECT_EQ (engine.heldCount, 1);

    for (int j = 0; j < 8; ++j)
        EXPECT_FALSE (engine.slotHeld[j]);
}

TEST (VoiceEngine, AllNotesOffSilencesEverySlotAtOnce)
{
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    s.mono = false;

    for (int n = 0; n < 5; ++n)
        e.engine.handleNoteOn (40 + n * 3, 1.0f, s);

    const float before = test::rms (e.render (4800, s).data() + 4320, 480);
    EXPECT_GT (e.engine.currentLevel(), 0.1f);

    e.engine.allNotesOff();
    EXPECT_EQ (e.engine.currentLevel(), 0.0f);
    EXPECT_EQ (e.engine.heldCount, 0);
    EXPECT_FALSE (e.engine.gate);

    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (e.engine.envStage[j], 0);

    // What remains is the DC blocker's settling.
    const auto& out = e.render (480, s);
    EXPECT_LT (test::rms (out.data() + 240, 240), 0.05f * before);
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
        s.sub = 1.0f;
        const auto& sub = with.render (9600, s);
        EXPECT_EQ (sub == plain, style == 4) << style;
    }
}

//==============================================================================
// Every note falls silent once its key is up, however it was played.

namespace
{
    /** A sampled set of one long steady take at note 40. */
    std::unique_ptr<LibraryData> longTakeSet()
    {
        return test::largoSet ({ test::makeTake (3 * 44100, 40, [] (int i) { return 0.5f * std::sin ((float) i * 0.0157f); }) });
    }

    /** After every key is up: 2 s for the releases, then half a second that
        must be silent. */
    void expectSilenceAfterTheRelease (PreparedEngine& e, const ParamSnapshot& s, const std::string& what)
    {
        e.render (2 * 48000, s);
        EXPECT_LT (test::rms (e.render (24000, s).data(), 24000), 1.0e-5f) << what;
        EXPECT_LT (e.engine.noise.slideLevel, 1.0e-5f) << what;

        for (int j = 0; j < VoiceEngine::numSlots; ++j)
            EXPECT_FALSE (e.engine.isBusy (j)) << what << ", slot " << j;
    }
}

TEST (StuckSound, EveryGlideThatEndsOrIsSkippedEndsItsSlideNoise)
{
    // Hold 40, slide up to 45, and switch from slide to legato 10 ms in.
    static const auto slideThenSwitchToLegato = [] (PreparedEngine& e, ParamSnapshot& s)
    {
        e.engine.handleNoteOn (40, 1.0f, s);
        e.render (4800, s);
        e.engine.handleNoteOn (45, 1.0f, s);
        e.render (480, s);
        s.slide = false;
        s.legato = true;
    };

    struct Case
    {
        const char* what;
        std::function<void (PreparedEngine&, ParamSnapshot&)> play;
    };

    const Case cases[] = {
        { "a tone up, released within 20 ms", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              e.engine.handleNoteOn (40, 1.0f, s);
              e.render (4800, s);
              e.engine.handleNoteOn (42, 1.0f, s);
              e.render (960, s);
              e.engine.handleNoteOff (42, s);   // back over less than half a semitone
              e.render (960, s);
              e.engine.handleNoteOff (40, s);
          } },
        { "a slide cut short by a legato note", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              slideThenSwitchToLegato (e, s);
              e.engine.handleNoteOn (47, 1.0f, s);
              e.render (480, s);

              for (int note : { 47, 45, 40 })
                  e.engine.handleNoteOff (note, s);
          } },
        { "a slide cut short by a legato release", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              slideThenSwitchToLegato (e, s);
              e.engine.handleNoteOff (45, s);
              e.render (480, s);
              e.engine.handleNoteOff (40, s);
          } },
    };

    for (const auto& c : cases)
    {
        for (int style = 0; style < 5; ++style)
        {
            PreparedEngine e;
            auto s = defaultSnapshot (style);
            s.slide = true;
            c.play (e, s);
            EXPECT_EQ (e.engine.noise.slideTarget, 0.0f) << c.what << ", style " << style;
            expectSilenceAfterTheRelease (e, s, c.what + (", style " + std::to_string (style)));
        }
    }
}

TEST (StuckSound, KeysReleaseTheirNotesAfterTheHandlingChanges)
{
    // Poly notes held while mono handling is switched on (by "mono", or by
    // legato or slide), and a mono note held while it is switched off.
    struct Case { const char* what; bool startMono; bool mono, legato, slide; std::vector<int> notes; };
    const Case cases[] = {
        { "poly to mono", false, true, false, false, { 40, 43, 47 } },
        { "poly to legato", false, false, true, false, { 40, 43, 47 } },
        { "poly to slide", false, false, false, true, { 40, 47 } },
        { "mono to poly", true, false, false, false, { 40 } },
        { "mono to poly, two keys", true, false, false, false, { 40, 43 } },
    };

    const auto set = longTakeSet();

    for (const auto& c : cases)
    {
        for (int style = 0; style < 5; ++style)
        {
            for (const bool withTakes : { false, true })
            {
                if (withTakes && style >= 3)
                    continue;

                const auto what = std::string (c.what) + ", style " + std::to_string (style) + (withTakes ? ", takes" : "");
                PreparedEngine e;
                e.engine.library = withTakes ? set.get() : nullptr;
                auto s = defaultSnapshot (style);
                s.mono = c.startMono;

                for (int note : c.notes)
                    e.engine.handleNoteOn (note, 1.0f, s);

                e.render (4800, s);
                ASSERT_GT (e.engine.currentLevel(), 0.01f) << what;

                s.mono = c.mono;
                s.legato = c.legato;
                s.slide = c.slide;

                for (int note : c.notes)
                    e.engine.handleNoteOff (note, s);

                EXPECT_FALSE (e.engine.gate) << what;
                expectSilenceAfterTheRelease (e, s, what);
            }
        }
    }
}

TEST (StuckSound, AnEndedSlotIsFree)
{
    // However a slot's envelope ends, its voices end with it, so the next
    // poly note takes the first slot again instead of stealing.
    struct Case { const char* what; std::function<void (PreparedEngine&, ParamSnapshot&)> end; };
    const Case cases[] = {
        { "the release runs out", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              for (int n = 0; n < 8; ++n)
                  e.engine.handleNoteOn (40 + n, 1.0f, s);

              e.render (4800, s);

              for (int n = 0; n < 8; ++n)
                  e.engine.handleNoteOff (40 + n, s);

              e.render (2 * 48000, s);
          } },
        { "the decay reaches a sustain of 0 with the keys held", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              s.edec = 0.1f;
              s.esus = 0.0f;

              for (int n = 0; n < 8; ++n)
                  e.engine.handleNoteOn (40 + n, 1.0f, s);

              e.render (48000, s);
          } },
        { "the keys go up during the delay", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              s.edel = 0.5f;

              for (int n = 0; n < 8; ++n)
                  e.engine.handleNoteOn (40 + n, 1.0f, s);

              e.render (480, s);

              for (int n = 0; n < 8; ++n)
                  e.engine.handleNoteOff (40 + n, s);
          } },
        { "all notes off", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              for (int n = 0; n < 8; ++n)
                  e.engine.handleNoteOn (40 + n, 1.0f, s);

              e.render (4800, s);
              e.engine.allNotesOff();
          } },
    };

    const auto set = longTakeSet();

    for (const auto& c : cases)
    {
        for (int style = 0; style < 5; ++style)
        {
            for (const bool withTakes : { false, true })
            {
                const auto what = std::string (c.what) + ", style " + std::to_string (style) + (withTakes ? ", takes" : "");
                PreparedEngine e;
                e.engine.library = withTakes ? set.get() : nullptr;
                auto s = defaultSnapshot (style);
                s.mono = false;
                c.end (e, s);

                for (int j = 0; j < VoiceEngine::numSlots; ++j)
                    EXPECT_FALSE (e.engine.isBusy (j)) << what << ", slot " << j;

                s = defaultSnapshot (style);
                s.mono = false;
                e.engine.handleNoteOn (60, 1.0f, s);
                EXPECT_EQ (e.engine.monoSlot, 0) << what;
            }
        }
    }
}

//==============================================================================
// Whatever a take holds, the chain stays finite.

namespace
{
    bool chainStateIsFinite (const VoiceEngine& e)
    {
        const float states[] = {
            e.gateEnv, e.gateGain, e.levelSmooth, e.subPhase, e.subLp.state, e.toneLp.state,
            e.lowPeak.x1, e.lowPeak.x2, e.lowPeak.y1, e.lowPeak.y2, e.midPeak.x1, e.midPeak.x2, e.midPeak.y1, e.midPeak.y2,
            e.tubeLp.ic1eq, e.tubeLp.ic2eq, e.diLp.ic1eq, e.diLp.ic2eq, e.compEnv, e.compGain, e.dcBlock.state,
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
        auto spoilt = test::makeTake (44100, 40, [&] (int i) { return i >= 2000 && i < 2100 ? value : sine (i); });
        spoilt.rms[4] = value;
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
                s.mono = ! twoSlots;

                // Two slots play the spoilt take at once, so their sum overflows too.
                e.engine.handleNoteOn (40, 1.0f, s);

                if (twoSlots)
                    e.engine.handleNoteOn (40, 1.0f, s);

                for (int i = 0; i < 4800; ++i)
                {
                    const float x = e.render (1, s)[0];
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f) << value << ", amp " << amp << " at " << i;
                    ASSERT_TRUE (chainStateIsFinite (e.engine)) << value << ", amp " << amp << " at " << i;
                }

                // The clean take plays as ever afterwards.
                e.engine.allNotesOff();
                e.engine.handleNoteOn (52, 1.0f, s);
                EXPECT_GT (test::rms (e.render (4800, s).data() + 2400, 2400), 0.05f) << value << ", amp " << amp;
                EXPECT_TRUE (chainStateIsFinite (e.engine)) << value << ", amp " << amp;
            }
        }
    }
}

//==============================================================================
// The per-sample arithmetic, against references written from the formulas.

namespace
{
    float gainOf (float dB) { return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f); }
    float smoothingFor (float dt, float seconds) { return 1.0f - std::exp (-dt / seconds); }

    /** The chain after the voices, one sample at a time: gate, noise, sub-
        octave, tone tilt, amplifier character, compressor, DC blocker,
        output level and soft limiter. Its filters are the building blocks,
        which have tests of their own; everything else is written out here.

        Its inputs must be run-time values (the engine's rate and pitch):
        the compiler folds functions of constants exactly, which may differ
        in the last bit from the library's functions that the engine runs,
        and the chain's filters carry such a bit a long way. */
    struct ChainModel
    {
        ChainModel (const ParamSnapshot& snapshot, double sampleRate, int style)
            : s (snapshot), dt (1.0f / (float) sampleRate), sampled (style < 3), is808 (style == 4)
        {
            toneLp.setup (700.0f, sampleRate);
            dcBlock.setup (18.0f, sampleRate);
            subLp.setup (140.0f, sampleRate);
            tubeLp.coefficients.setup (5200.0f, 0.7f, sampleRate);
            diLp.coefficients.setup (7500.0f, 0.7f, sampleRate);
            lowPeak.coefficients.setup (110.0f, 0.8f, 3.0f, sampleRate);
            midPeak.coefficients.setup (900.0f, 0.9f, 1.8f, sampleRate);
        }

        /** One sample: the voices' sum, the noise, the loudest voice level,
            the sub-octave's note (mono pitch plus offset) and velocity. */
        float process (float total, float noise, float voiceLevel, float subNote, float velocity)
        {
            const float smoothing = smoothingFor (dt, 0.006f);

            if (s.clean > 0.005f && sampled)
            {
                const float threshold = gainOf (42.0f * s.clean - 80.0f);
                const float a = std::abs (total);
                gateEnv += (a - gateEnv) * smoothingFor (dt, a > gateEnv ? 0.002f : 0.08f);
                const float r = gateEnv / threshold;
                gateGain += ((r >= 1.0f ? 1.0f : r * r) - gateGain) * smoothing;
                total *= gateGain;
                lowestGateGain = std::min (lowestGateGain, gateGain);
            }

            total += noise;
            levelSmooth += (voiceLevel - levelSmooth) * smoothing;

            subPhase += 440.0f * std::pow (2.0f, (subNote - 69.0f) / 12.0f) * 0.5f * dt;

            if (subPhase >= 1.0f)
                subPhase -= 1.0f;

            if (s.sub > 0.001f && ! is808)
            {
                const float sub = subLp.lowPass (sineLookup (sineTable(), subPhase)) * levelSmooth * s.sub * 0.42f * velocity;
                total += sub;
                loudestSub = std::max (loudestSub, std::abs (sub));
            }

            const float low = toneLp.lowPass (total);
            float x = (total - low) * std::pow (std::max (2.0f * s.tone, 0.02f), 1.4f) + low * ((0.5f - s.tone) * 0.8f + 1.0f);

            if (s.amp == 1)
            {
                const float k = 9.0f * s.drive + 1.0f;
                const float y = (std::tanh (k * x + 0.18f) - std::tanh (0.18f + 0.0f * dt)) / std::sqrt (k) * 1.25f;
                x = tubeLp.process (midPeak.process (lowPeak.process (y))).low;
            }
            else if (s.amp == 2)
            {
                const float k = 7.0f * s.drive + 1.0f;
                x = diLp.process (std::tanh (k * x * 0.8f) / std::pow (k, 0.6f) * 1.2f).low;
            }
            else
            {
                const float k = 4.0f * s.drive + 1.0f;
                x += (std::tanh (k * x) / std::pow (k, 0.75f) - x) * std::min (8.0f * s.drive, 1.0f);
            }

            const float ax = std::abs (x);
            compEnv += (ax - compEnv) * smoothingFor (dt, ax > compEnv ? 0.004f : 0.12f);

            if (s.comp > 0.001f)
            {
                const float threshold = -6.0f - 24.0f * s.comp;
                const float slope = 1.0f - 1.0f / (5.0f * s.comp + 1.0f);
                const float over = std::max (20.0f * std::log10 (compEnv + 1.0e-9f), -100.0f) - threshold;
                compGain += ((over > 0.0f ? gainOf (slope * -over) : 1.0f) - compGain) * 0.02f;
                x *= gainOf (0.3f * slope * -threshold) * compGain;
                lowestCompGain = std::min (lowestCompGain, compGain);
            }

            x -= dcBlock.lowPass (x);
            x *= gainOf (s.level);
            loudestBeforeLimiter = std::max (loudestBeforeLimiter, std::abs (x));

            if (std::abs (x) > 0.9f)
                x = (x > 0.0f ? 1.0f : -1.0f) * (0.9f + 0.1f * std::tanh ((std::abs (x) - 0.9f) * 10.0f));

            return x;
        }

        ParamSnapshot s;
        float dt;
        bool sampled, is808;
        float gateEnv = 0.0f, gateGain = 1.0f, levelSmooth = 0.0f, subPhase = 0.0f, compEnv = 0.0f, compGain = 1.0f;
        OnePole toneLp, dcBlock, subLp;
        SvfFilter tubeLp, diLp;
        PeakingFilter lowPeak, midPeak;

        // What the stages did, so a test can tell that the stage it pins was at work.
        float lowestGateGain = 1.0f, lowestCompGain = 1.0f, loudestBeforeLimiter = 0.0f, loudestSub = 0.0f;
    };

    /** Index and size of the largest difference between two renders. */
    std::pair<size_t, float> largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        std::pair<size_t, float> worst { 0, 0.0f };

        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            if (! (std::abs (a[i] - b[i]) <= worst.second))
                worst = { i, std::abs (a[i] - b[i]) };

        return worst;
    }

    // A test take for the chain: near-silent, loud, offset, very loud and
    // quiet stretches of a low sine, played at its own pitch at 44100 Hz, so
    // the voices hand the chain exactly 1.35 times its values (full velocity).
    constexpr double takeRate = 44100.0;

    float chainTestSignal (int i)
    {
        const float t = (float) i / (float) takeRate;
        const float sine = std::sin (6.2831855f * 110.0f * t);

        if (t < 0.1f)  return 0.0005f * sine;
        if (t < 0.2f)  return 0.6f * sine;
        if (t < 0.3f)  return 0.3f * sine + 0.2f;
        if (t < 0.4f)  return 0.9f * std::sin (6.2831855f * 55.0f * t);
        return 0.004f * sine;
    }
}

TEST (ChainArithmetic, EveryStageFollowsItsFormulaSampleBySample)
{
    const auto take = test::makeTake ((int) (0.5 * takeRate), 40, chainTestSignal);
    const auto set = test::largoSet ({ take });
    const int n = take.length - 10;

    using Check = bool (*) (const ChainModel&);
    struct Case { const char* what; int amp; float drive, comp, clean, tone, level, sub; Check atWork; };

    const Check gate = [] (const ChainModel& m) { return m.lowestGateGain < 0.2f; };
    const Check compressor = [] (const ChainModel& m) { return m.lowestCompGain < 0.7f; };
    const Check limiter = [] (const ChainModel& m) { return m.loudestBeforeLimiter > 1.2f; };
    const Check sub = [] (const ChainModel& m) { return m.loudestSub > 0.05f; };
    const Check any = [] (const ChainModel&) { return true; };

    const Case cases[] = {
        { "gate at half cleanup",          0, 0.0f,  0.0f, 0.6f, 0.5f,  0.0f,  0.0f, gate },
        { "gate at full cleanup",          0, 0.0f,  0.0f, 1.0f, 0.5f,  0.0f,  0.0f, gate },
        { "Limpio, light drive",           0, 0.05f, 0.0f, 0.0f, 0.5f,  0.0f,  0.0f, any },
        { "Limpio, heavy drive",           0, 0.8f,  0.0f, 0.0f, 0.5f,  0.0f,  0.0f, any },
        { "Tubo without drive",            1, 0.0f,  0.0f, 0.0f, 0.5f,  0.0f,  0.0f, any },
        { "Tubo, heavy drive",             1, 0.9f,  0.0f, 0.0f, 0.5f,  0.0f,  0.0f, any },
        { "DI without drive",              2, 0.0f,  0.0f, 0.0f, 0.5f,  0.0f,  0.0f, any },
        { "DI, heavy drive",               2, 0.7f,  0.0f, 0.0f, 0.5f,  0.0f,  0.0f, any },
        { "compressor at its default",     0, 0.0f,  0.2f, 0.0f, 0.5f,  0.0f,  0.0f, compressor },
        { "compressor at full",            0, 0.0f,  1.0f, 0.0f, 0.5f,  0.0f,  0.0f, compressor },
        { "dark tone",                     0, 0.0f,  0.0f, 0.0f, 0.0f,  0.0f,  0.0f, any },
        { "bright tone",                   0, 0.0f,  0.0f, 0.0f, 1.0f,  0.0f,  0.0f, any },
        { "limiter knee at +6 dB",         0, 0.0f,  0.0f, 0.0f, 0.5f,  6.0f,  0.0f, limiter },
        { "quiet output at -24 dB",        0, 0.0f,  0.0f, 0.0f, 0.5f, -24.0f, 0.0f, any },
        { "sub-octave",                    0, 0.0f,  0.0f, 0.0f, 0.5f,  0.0f,  1.0f, sub },
        { "everything at once",            1, 0.4f,  0.6f, 0.8f, 0.7f,  3.0f,  0.5f, gate },
    };

    for (const auto& c : cases)
    {
        auto s = defaultSnapshot (0);
        s.amp = c.amp;
        s.drive = c.drive;
        s.comp = c.comp;
        s.clean = c.clean;
        s.tone = c.tone;
        s.level = c.level;
        s.sub = c.sub;

        PreparedEngine e (takeRate);
        e.engine.library = set.get();
        e.engine.handleNoteOn (40, 1.0f, s);
        const auto out = e.render (n, s);

        // The envelope opens on the second sample; from then on the take
        // plays at its own pitch, one take sample per output sample.
        ChainModel model (s, e.engine.sampleRate, 0);
        std::vector<float> expected ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            const float total = i == 0 ? 0.0f : take.data[(size_t) i + 1] * 1.35f;
            const float level = i == 0 ? 0.0f : std::min (take.rmsAt ((double) i + 1.0) / take.peakRms * 1.3f, 1.0f);
            expected[(size_t) i] = model.process (total, 0.0f, level, e.engine.pitch, 1.0f);
        }

        const auto [at, difference] = largestDifference (out, expected);
        EXPECT_LT (difference, 2.0e-6f) << c.what << ": at sample " << at << ", " << out[at] << " for " << expected[at];
        EXPECT_TRUE (c.atWork (model)) << c.what;
    }
}

TEST (ChainArithmetic, VoicesAreMixedAtTheirOwnLevels)
{
    // Each kind of voice, stepped on its own from the state the note-on gave
    // it, then mixed and sent through the chain as the formulas say.
    struct Case { const char* what; int style; float mix; };
    const Case cases[] = { { "string", 0, 0.62f }, { "short string", 1, 0.62f }, { "synth", 3, 1.0f }, { "808", 4, 0.9f } };

    for (const auto& c : cases)
    {
        auto s = defaultSnapshot (c.style);
        s.sub = 0.7f;
        s.tone = 0.3f;

        PreparedEngine e;
        e.engine.handleNoteOn (40, 0.8f, s);
        const int slot = e.engine.monoSlot;
        auto string = e.engine.modalStrings[slot];
        auto synth = e.engine.synthVoices[slot];
        auto kick = e.engine.voices808[slot];
        auto noise = e.engine.noise;

        const int n = 9600;
        const auto out = e.render (n, s);

        ChainModel model (s, e.engine.sampleRate, c.style);
        const float F = 440.0f * std::pow (2.0f, (e.engine.slotPitch[slot] - 69.0f) / 12.0f);
        const float cutoffExp = std::clamp (0.7f * s.tone + 0.15f, 0.0f, 1.0f);
        std::vector<float> expected ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            const float env = i == 0 ? 0.0f : 1.0f;
            float source = 0.0f;

            if (string.active)
                source += c.mix * string.step (F);

            if (c.style == 3)
                source += c.mix * synth.render (F, cutoffExp);

            if (kick.active)
                source += c.mix * kick.step (F);

            const float level = std::max ({ kick.ampEnv, synth.ampEnv, string.active ? string.level() : 0.0f });
            expected[(size_t) i] = model.process (source * env, noise.render(), level * env, e.engine.pitch, 0.8f);
        }

        const auto [at, difference] = largestDifference (out, expected);
        EXPECT_LT (difference, 2.0e-6f) << c.what << ": at sample " << at << ", " << out[at] << " for " << expected[at];
        EXPECT_GT (test::rms (out.data(), n), 0.02f) << c.what;
    }
}

TEST (ChainArithmetic, VibratoAndBendMoveTheNote)
{
    const auto set = test::largoSet ({ test::constantTake ((int) takeRate, 0.2f, 40) });

    for (const auto& [mod, bend, range] : { std::tuple { 1.0f, 0.0f, 2 }, { 0.4f, 0.5f, 7 }, { 0.0f, -1.0f, 12 } })
    {
        PreparedEngine e (takeRate);
        e.engine.library = set.get();
        auto s = defaultSnapshot (0);
        s.bend = range;
        e.engine.handleNoteOn (40, 1.0f, s);
        e.engine.mod = mod;
        e.engine.bend = bend;
        const auto& voice = e.engine.sampleVoices[e.engine.monoSlot];

        // 5.3 Hz, up to 0.35 semitone at full modulation, plus the bend.
        float phase = 0.0f, deepest = 0.0f;

        for (int i = 0; i < 20000; ++i)
        {
            e.render (1, s);
            phase += 5.3f / (float) takeRate;

            if (phase >= 1.0f)
                phase -= 1.0f;

            const float vibrato = sineLookup (sineTable(), phase) * 0.35f * mod;
            ASSERT_NEAR (voice.note, 40.0f + (vibrato + (float) range * bend), 1.0e-5f) << mod << " at " << i;
            deepest = std::max (deepest, std::abs (vibrato));
        }

        EXPECT_NEAR (deepest, 0.35f * mod, 1.0e-4f);
    }
}

TEST (ChainArithmetic, GlideFollowsItsCurve)
{
    // A slide: smooth-step from note to note, the pitch drawn to each whole
    // semitone it reaches with a 3 ms lag; a fret ticks at each new semitone.
    struct Slide { int from, to; float glide, velocity; bool fret; int style; };

    for (const auto& c : { Slide { 40, 45, 0.12f, 1.0f, false, 0 }, Slide { 50, 43, 0.3f, 0.6f, true, 1 },
                           Slide { 40, 41, 0.0f, 0.5f, false, 3 }, Slide { 40, 52, 0.05f, 0.9f, true, 2 } })
    {
        PreparedEngine e;
        auto s = defaultSnapshot (c.style);
        s.slide = true;
        s.fret = c.fret;
        s.glide = c.glide;
        auto& engine = e.engine;
        engine.handleNoteOn (c.from, 1.0f, s);
        e.render (480, s);
        engine.handleNoteOn (c.to, c.velocity, s);

        const float from = (float) c.from, to = (float) c.to, dt = 1.0f / 48000.0f;
        const float duration = std::clamp (std::abs (to - from) / 5.0f, 0.6f, 1.8f) * (c.glide >= 0.02f ? c.glide : 0.12f);
        EXPECT_EQ (engine.noise.slideTarget, (0.5f * c.velocity + 0.5f) * (c.fret ? 0.028f : 0.014f));

        float pitch = from, time = 0.0f;
        int step = c.from, ticks = 0;
        bool gliding = true;

        for (int i = 0; gliding; ++i)
        {
            ASSERT_LT (i, 48000) << c.from << " to " << c.to;

            time += dt;
            const float x = std::min (time / duration, 1.0f);
            const float shaped = from + (to - from) * (x * x) * (3.0f - 2.0f * x);
            const int semitone = x >= 1.0f ? c.to : (int) (to > from ? std::floor (shaped + 0.02f) : std::ceil (shaped - 0.02f));

            // The tick's band centre comes from the noise generator's next draw.
            auto draws = engine.noise;
            const float r = draws.draw();
            e.render (1, s);

            if (semitone != step)
            {
                step = semitone;
                ++ticks;

                if (c.style < 3)
                {
                    SvfCoefficients band;
                    band.setup (2100.0f + 900.0f * r, 2.2f, 48000.0);
                    ASSERT_EQ (engine.noise.fretGain, (0.5f * c.velocity + 0.5f) * (c.fret ? 0.05f : 0.022f)) << i;
                    ASSERT_EQ (engine.noise.fretBand.coefficients.g, band.g) << i;
                    ASSERT_EQ (engine.noise.fretBand.coefficients.k, band.k) << i;
                }
            }

            pitch += ((float) semitone - pitch) * (1.0f - std::exp (-dt / 0.003f));

            if (x >= 1.0f && std::abs (pitch - to) < 0.002f)
            {
                pitch = to;
                gliding = false;
            }

            ASSERT_NEAR (engine.pitch, pitch, 1.0e-5f) << c.from << " to " << c.to << " at " << i;
            ASSERT_EQ (engine.gliding, gliding) << c.from << " to " << c.to << " at " << i;
        }

        EXPECT_EQ (ticks, std::abs (c.to - c.from)) << c.from << " to " << c.to;
        EXPECT_EQ (engine.noise.slideTarget, 0.0f);
    }

    // Without a slide the pitch glides exponentially, its time constant
    // 0.45 of the glide time.
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    s.glide = 0.2f;
    e.engine.handleNoteOn (40, 1.0f, s);
    e.engine.handleNoteOn (52, 1.0f, s);
    float pitch = 40.0f;

    for (int i = 0; i < 9600; ++i)
    {
        e.render (1, s);
        pitch += (52.0f - pitch) * (1.0f - std::exp (-(1.0f / 48000.0f) / (0.45f * 0.2f)));
        ASSERT_NEAR (e.engine.pitch, pitch, 1.0e-5f) << i;
    }
}

TEST (NoiseBursts, SynthesisedStringsStartTheirBodyAndPick)
{
    struct Case { int style; float bodyHz, bodyGain, bodyDecay, pickHz, pickQ, pickGain, pickDecay; };

    for (const auto& c : { Case { 0, 420.0f, 0.18f, 0.01f, 2600.0f, 1.1f, 0.024f, 0.012f },
                           Case { 1, 300.0f, 0.25f, 0.012f, 2200.0f, 1.0f, 0.02f, 0.008f },
                           Case { 2, 420.0f, 0.18f, 0.01f, 2600.0f, 1.1f, 0.024f, 0.012f } })
    {
        PreparedEngine e;
        e.engine.handleNoteOn (45, 0.7f, defaultSnapshot (c.style));
        const auto& noise = e.engine.noise;

        SvfCoefficients body, pick;
        body.setup (c.bodyHz, 0.7f, 48000.0);
        pick.setup (c.pickHz, c.pickQ, 48000.0);

        EXPECT_EQ (noise.bodyBand.coefficients.g, body.g) << c.style;
        EXPECT_EQ (noise.bodyBand.coefficients.k, body.k) << c.style;
        EXPECT_EQ (noise.pickBand.coefficients.g, pick.g) << c.style;
        EXPECT_EQ (noise.pickBand.coefficients.k, pick.k) << c.style;
        EXPECT_EQ (noise.bodyGain, c.bodyGain * 0.7f) << c.style;
        EXPECT_EQ (noise.pickGain, c.pickGain * 0.7f) << c.style;
        EXPECT_EQ (noise.bodyDecay, c.bodyDecay) << c.style;
        EXPECT_EQ (noise.pickDecay, c.pickDecay) << c.style;
        EXPECT_EQ (noise.bodyLevel, 1.0f) << c.style;
        EXPECT_EQ (noise.pickLevel, 1.0f) << c.style;
        EXPECT_EQ (e.engine.modalStrings[e.engine.monoSlot].type, c.style == 1 ? 3 : 0) << c.style;
    }
}

TEST (NoiseBursts, PickNoiseOfEachNoteEvent)
{
    // The pick noise level each event makes with fret noise on in a sampled
    // style; 0 where it makes none.
    struct Case { const char* what; bool mono, legato, slide; std::vector<std::pair<bool, int>> events; float level; };
    const Case cases[] = {
        { "first note",                 true,  false, false, { { true, 40 } }, 0.0f },
        { "retriggered note",           true,  false, false, { { true, 40 }, { true, 43 } }, 0.04f },
        { "legato note",                false, true,  false, { { true, 40 }, { true, 43 } }, 0.05f },
        { "slid note",                  false, false, true,  { { true, 40 }, { true, 43 } }, 0.05f },
        { "legato back to a held note", false, true,  false, { { true, 40 }, { true, 43 }, { false, 43 } }, 0.04f },
        { "slid back to a held note",   false, false, true,  { { true, 40 }, { true, 43 }, { false, 43 } }, 0.04f },
        { "last key up",                true,  false, false, { { true, 40 }, { false, 40 } }, 0.02f },
        { "poly note",                  false, false, false, { { true, 40 }, { true, 43 } }, 0.0f },
        { "poly key up",                false, false, false, { { true, 40 }, { false, 40 } }, 0.02f },
    };

    for (const auto& c : cases)
    {
        PreparedEngine e;
        auto s = defaultSnapshot (0);
        s.mono = c.mono;
        s.legato = c.legato;
        s.slide = c.slide;
        s.fret = true;

        for (const auto& [on, note] : c.events)
        {
            e.render (4800, s);

            if (on)
                e.engine.handleNoteOn (note, 1.0f, s);
            else
                e.engine.handleNoteOff (note, s);
        }

        const auto& noise = e.engine.noise;
        EXPECT_EQ (noise.pickNoiseLevel > 0.5f ? noise.pickNoiseGain : 0.0f, c.level) << c.what;
    }
}
