/*
 * Plays notes on a prepared VoiceEngine and checks the pitch, slots, held keys, envelopes and the
 * slide, fret and pick noise that result. Tests take a ParamSnapshot for one of five styles, edit
 * it, and hand it to handleNoteOn, handleNoteOff and render, so changing the snapshot between
 * calls changes the handling mid-note. Sound advances during render, at 48 samples per
 * millisecond; a check placed straight after a note event sees what the event itself set. Several
 * tests run a table of cases, often against every style, with a new engine for each run so that no
 * held key carries over.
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
TEST (VoiceEngine, SlideMovesInSemitoneStepsOverItsDuration)
{
    // The expected durations fit glide x semitones / 5, with that factor held between 0.6 and 1.8:
    // 5 semitones give 1.0 x 0.12 = 0.12 s, 2 give 0.6 x 0.12 = 0.072 s and 10 give 1.8 x 0.1 =
    // 0.18 s.
    struct Case { int from, to; float glide; double duration; };

    // The last case has a glide of 0 and is expected to slide as if it were 0.12: 4 / 5 x 0.12 =
    // 0.096 s.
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

        // The noise target drops to 0 when the slide's time is up, so counting samples until then
        // measures the duration. The limit of one second makes a slide that never ends fail the
        // test instead of hanging it.
        while (e.engine.noise.slideTarget > 0.0f && steps < 48000)
        {
            e.render (1, s);
            ++steps;
            const float p = e.engine.pitch;
            // A straight ramp would be within 0.1 of a whole semitone for about 20% of the time,
            // so the 60% asked for below can be met by a stepped slide but not by an even one.
            nearWhole += std::abs (p - std::round (p)) < 0.1f ? 1 : 0;
        }

        // The tolerance of 0.0002 s is just under 10 samples.
        EXPECT_NEAR (steps / 48000.0, c.duration, 0.0002) << c.from << " to " << c.to;
        EXPECT_GT (nearWhole, steps * 6 / 10) << c.from << " to " << c.to;

        // Then the pitch settles on the note within milliseconds.
        e.render (960, s);
        EXPECT_FALSE (e.engine.gliding);
        // Exact equality: the pitch has to land on the note, not merely approach it.
        EXPECT_EQ (e.engine.pitch, (float) c.to);
    }
}

TEST (VoiceEngine, SlideTicksAtEachFretInTheSampledStylesOnly)
{
    // Styles 0 to 2 are the sampled ones. The slide noise is expected in all five, the fret ticks
    // in those three.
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

        // 0.2 s of single samples, longer than the 0.12 s slide, so the last fret is passed and
        // the noise target is back at 0 before the checks below.
        for (int i = 0; i < 9600; ++i)
        {
            // The fret level decays between ticks, so a rise from one sample to the next marks a
            // new tick.
            const float before = e.engine.noise.fretLevel;
            e.render (1, s);
            ticks += e.engine.noise.fretLevel > before ? 1 : 0;
        }

        // From 40 to 45 the slide reaches 41, 42, 43, 44 and 45, one tick for each.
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
    // The pitch is set by hand to leave a distance of 41 - 40.6 = 0.4 semitones, below the half at
    // which a glide is worth starting. startGlide then sets the pitch at once.
    e.engine.pitch = 40.6f;
    e.engine.startGlide (41.0f, s);
    EXPECT_FALSE (e.engine.gliding);
    EXPECT_EQ (e.engine.pitch, 41.0f);
}

TEST (VoiceEngine, GlideWithoutLegatoGlidesTheNewTakeIn)
{
    PreparedEngine e;
    auto s = defaultSnapshot (3);
    // Neither slide nor legato is switched on here, so the glide time alone makes the new note
    // start from the old pitch.
    s.glide = 0.2f;
    e.engine.handleNoteOn (40, 1.0f, s);
    e.engine.handleNoteOn (52, 1.0f, s);

    // A new start on the other slot, from the old pitch toward the new note
    // with a time constant of 0.45 x glide.
    EXPECT_EQ (e.engine.monoSlot, 0);
    // The note event leaves the pitch where it was; it moves as samples are rendered.
    EXPECT_EQ (e.engine.pitch, 40.0f);
    // 0.09 s is exactly one time constant, 0.45 x 0.2. The distance of 12 semitones has then
    // shrunk to 12 / e, about 4.41, which puts the pitch near 47.59.
    e.render ((int) (0.09 * 48000.0), s);
    EXPECT_NEAR (e.engine.pitch, 52.0f - 12.0f * std::exp (-1.0f), 0.02f);
}

//==============================================================================
TEST (VoiceEngine, MonoNotesAlternateBetweenTwoSlots)
{
    PreparedEngine e;
    auto s = defaultSnapshot (0);
    // Pick noise between notes depends on this switch, so the noise checks below would have
    // nothing to see without it.
    s.fret = true;
    auto& engine = e.engine;

    engine.handleNoteOn (48, 0.7f, s);                     // C3
    // The first note lands in slot 1, not 0, and the slots alternate from there: 1, 0, 1.
    EXPECT_EQ (engine.monoSlot, 1);
    EXPECT_EQ (engine.noise.pickNoiseLevel, 0.0f);         // the first note makes no pick noise
    e.render (480, s);

    engine.handleNoteOn (52, 0.9f, s);                     // E3 over C3
    EXPECT_EQ (engine.monoSlot, 0);
    EXPECT_EQ (engine.noise.pickNoiseGain, 0.04f);
    EXPECT_EQ (engine.noise.pickNoiseLevel, 1.0f);
    EXPECT_EQ (engine.slotPitch[0], 52.0f);
    // One second lets the burst die away, so that a level near 0 after the next event proves that
    // the event made no new burst.
    e.render (48000, s);
    EXPECT_LT (engine.noise.pickNoiseLevel, 1.0e-4f);

    // Releasing E3 returns to C3 by a new start at the last velocity, quietly.
    engine.handleNoteOff (52, s);
    // The retrigger takes the other slot again, so the release of E3 can overlap the new start of
    // C3.
    EXPECT_EQ (engine.monoSlot, 1);
    EXPECT_EQ (engine.pitch, 48.0f);
    // 0.9 is the velocity of E3. C3 was first played at 0.7, but that value is not brought back.
    EXPECT_EQ (engine.lastVelocity, 0.9f);
    EXPECT_LT (engine.noise.pickNoiseLevel, 1.0e-4f);
    EXPECT_TRUE (engine.gate);
    e.render (480, s);

    // Releasing C3 releases the sounding slot, with pick noise 0.02.
    engine.handleNoteOff (48, s);
    EXPECT_FALSE (engine.gate);
    // Slot 1 is the one the return to C3 started in, so this is the slot that has to be released.
    EXPECT_EQ (engine.envelopes[1].stage, EnvelopeStage::release);
    EXPECT_EQ (engine.noise.pickNoiseGain, 0.02f);
    EXPECT_EQ (engine.noise.pickNoiseLevel, 1.0f);
}

TEST (VoiceEngine, SeventeenthHeldNoteIsPlayedButNotStacked)
{
    PreparedEngine e;
    const auto s = defaultSnapshot (3);

    // Plays notes 30 to 46 without letting go of one. The stack of held notes is full at 16, after
    // note 45.
    for (int n = 0; n < 17; ++n)
        e.engine.handleNoteOn (30 + n, 1.0f, s);

    EXPECT_EQ (e.engine.heldCount, 16);
    // Note 46 does sound, although the full stack has no record of it.
    EXPECT_EQ (e.engine.targetPitch, 46.0f);

    // Releasing the unstacked note still ends it: the pitch falls back to 45, the top of the
    // stack, and the gate stays open for the keys still down.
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

    // With free slots left, poly notes fill them in ascending order, so note 40 + n sits in slot
    // n. The steals below rely on this mapping.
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
    // No released slot is left, and slots 0, 3 and 6 have been restarted, so slot 1 now holds the
    // oldest note.
    EXPECT_EQ (engine.monoSlot, 1);

    // Switching to mono starts from silence.
    s.mono = true;
    engine.handleNoteOn (50, 1.0f, s);
    // The poly keys still down do not move to the mono stack; it holds note 50 alone.
    EXPECT_EQ (engine.heldCount, 1);

    // slotHeld marks keys held in poly handling. It is clear for the slot that now sounds note 50
    // as well, since a mono note is tracked by the stack.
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

    // Renders 0.1 s and measures the last 10 ms of it, past the attack, as the loudness to compare
    // with.
    const float before = test::rms (e.render (4800, s).data() + 4320, 480);
    EXPECT_GT (e.engine.currentLevel(), 0.1f);

    e.engine.allNotesOff();
    // Nothing is rendered between allNotesOff and these checks, so the level must be 0 at once,
    // without a release.
    EXPECT_EQ (e.engine.currentLevel(), 0.0f);
    EXPECT_EQ (e.engine.heldCount, 0);
    EXPECT_FALSE (e.engine.gate);

    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (e.engine.envelopes[j].stage, EnvelopeStage::idle);

    // What remains is the DC blocker's settling.
    const auto& out = e.render (480, s);
    // The first 5 ms are skipped, and the rest may hold at most 5% of the earlier loudness.
    EXPECT_LT (test::rms (out.data() + 240, 240), 0.05f * before);
}

//==============================================================================
// Every note falls silent once its key is up, however it was played.

namespace
{
    /** A sampled set of one long steady take at note 40. */
    std::unique_ptr<LibraryData> longTakeSet()
    {
        // A sine of amplitude 0.5 with about 400 samples per cycle (2 pi / 0.0157). It does not
        // fade by itself, so any silence in a test has to come from the note handling and the
        // envelopes.
        return test::largoSet ({ test::makeTake (3 * 44100, 40, [] (int i) { return 0.5f * std::sin ((float) i * 0.0157f); }) });
    }

    /** Holds 40 for 0.1 s, then slides to the note for 10 ms. */
    void slideUpFrom40 (PreparedEngine& e, const ParamSnapshot& s, int note)
    {
        // The snapshot must have slide on and a glide long enough to outlast the 10 ms rendered
        // below, or the last check here fails.
        e.engine.handleNoteOn (40, 1.0f, s);
        e.render (4800, s);
        e.engine.handleNoteOn (note, 1.0f, s);
        e.render (480, s);
        // Confirms that the noise is running. Without it, a later check that the noise has ended
        // could pass on a slide that never began.
        EXPECT_GT (e.engine.noise.slideTarget, 0.0f);
    }

    /** After every key is up: 2 s for the releases, then half a second that
        must be silent. */
    void expectSilenceAfterTheRelease (PreparedEngine& e, const ParamSnapshot& s, const std::string& what)
    {
        // The caller must have released every key first; a held note would keep sounding through
        // both renders.
        e.render (2 * 48000, s);
        EXPECT_LT (test::rms (e.render (24000, s).data(), 24000), 1.0e-5f) << what;
        EXPECT_LT (e.engine.noise.slideLevel, 1.0e-5f) << what;

        // Silence alone is not enough: a slot may be inaudible and still count as busy, which
        // would keep it from being free for the next note.
        for (int j = 0; j < VoiceEngine::numSlots; ++j)
            EXPECT_FALSE (e.engine.isBusy (j)) << what << ", slot " << j;
    }
}

TEST (StuckSound, EveryGlideThatEndsOrIsSkippedEndsItsSlideNoise)
{
    // Hold 40, slide up to 45, and switch from slide to legato 10 ms in.
    static const auto slideThenSwitchToLegato = [] (PreparedEngine& e, ParamSnapshot& s)
    {
        slideUpFrom40 (e, s, 45);
        s.slide = false;
        s.legato = true;
    };

    struct Case
    {
        const char* what;
        // The snapshot is passed by reference because a case may switch the handling midway, and
        // the checks after it have to render with the changed settings.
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
              // After 20 ms the pitch has barely left 40, so the way back is a jump and not a
              // glide. No glide remains to run out and stop the noise, so the jump has to stop it.
              e.render (960, s);
              e.engine.handleNoteOff (40, s);
          } },
        { "a slide cut short by a legato note", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              slideThenSwitchToLegato (e, s);
              e.engine.handleNoteOn (47, 1.0f, s);
              e.render (480, s);

              // Keys go up from the newest to the oldest, so the first two releases each return to
              // a held note by legato before the last one closes the gate.
              for (int note : { 47, 45, 40 })
                  e.engine.handleNoteOff (note, s);
          } },
        { "a slide cut short by a legato release", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              slideThenSwitchToLegato (e, s);
              // Goes back to the held 40 by legato, which takes the place of the slide that was
              // under way.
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
            // slideTarget is the value slideLevel lags toward. It is read before anything more is
            // rendered, so the slide must already have been ended by the events in the case.
            EXPECT_EQ (e.engine.noise.slideTarget, 0.0f) << c.what << ", style " << style;
            expectSilenceAfterTheRelease (e, s, c.what + (", style " + std::to_string (style)));
        }
    }
}

TEST (StuckSound, NoSlideNoiseOutlastsTheKeysAfterAMonoRetrigger)
{
    // Every case slides from 40 up to 50: ten semitones with glide 1 s last
    // 1.8 s, long after the checks below, so only the note handling can have
    // ended the slide noise.
    struct Case
    {
        const char* what;
        std::function<void (PreparedEngine&, ParamSnapshot&)> play;
    };

    const Case cases[] = {
        { "all notes off mid-slide, then a new first note", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              slideUpFrom40 (e, s, 50);
              // Clears the held keys, so 45 counts as a first note and does not slide. The target
              // of the interrupted slide must not survive into it.
              e.engine.allNotesOff();
              e.engine.handleNoteOn (45, 1.0f, s);
              e.render (960, s);
              e.engine.handleNoteOff (45, s);
          } },
        { "slide switched off mid-slide, then a new note", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              slideUpFrom40 (e, s, 50);
              s.slide = false;
              // The loop below starts each case with mono off, so switching slide off alone would
              // fall into poly handling. Setting mono keeps the retrigger path under test.
              s.mono = true;
              e.engine.handleNoteOn (45, 1.0f, s);
              e.render (960, s);

              // 45 is the sounding note, so its release returns to 50, the next one to 40, and the
              // last closes the gate.
              for (int note : { 45, 50, 40 })
              {
                  e.engine.handleNoteOff (note, s);
                  e.render (480, s);
              }
          } },
        { "slide switched off mid-slide, then a key up", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              // The retrigger back to the held key leaves the slide running.
              slideUpFrom40 (e, s, 50);
              s.slide = false;
              s.mono = true;
              e.engine.handleNoteOff (50, s);
              e.render (480, s);
              // Shows that the slide is still alive at this point, so it is the release of the
              // last key that has to end it.
              EXPECT_TRUE (e.engine.gliding);
              e.engine.handleNoteOff (40, s);
          } },
    };

    for (const auto& c : cases)
    {
        for (int style = 0; style < 5; ++style)
        {
            const auto what = c.what + (", style " + std::to_string (style));
            PreparedEngine e;
            auto s = defaultSnapshot (style);
            // Mono handling comes from slide at first, not from this switch.
            s.mono = false;
            s.slide = true;
            s.glide = 1.0f;
            c.play (e, s);

            // Every key is up: the slide noise falls from here with its
            // 15 ms lag and is idle within 0.15 s.
            EXPECT_FALSE (e.engine.gate) << what;
            EXPECT_FALSE (e.engine.gliding) << what;
            EXPECT_EQ (e.engine.noise.slideTarget, 0.0f) << what;
            // 0.15 s is ten times the 15 ms lag, which leaves about 1 / 22000 of the starting
            // level.
            e.render (7200, s);
            EXPECT_LE (e.engine.noise.slideLevel, 1.0e-5f) << what;
            expectSilenceAfterTheRelease (e, s, what);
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

    // The engines are given a plain pointer to this set, so it is created before the loops and
    // outlives each of them.
    const auto set = longTakeSet();

    for (const auto& c : cases)
    {
        for (int style = 0; style < 5; ++style)
        {
            for (const bool withTakes : { false, true })
            {
                // Takes are tried in the sampled styles, 0 to 2; for 3 and 4 the run without takes
                // is enough.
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
                // The notes must be audible before the switch, or the silence expected at the end
                // would prove nothing.
                ASSERT_GT (e.engine.currentLevel(), 0.01f) << what;

                // Nothing is rendered after the switch, so the key releases are the first calls to
                // meet the new handling while the slots still hold notes from the old one.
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
              // Eight notes fill every slot, so none is free until its envelope has ended.
              for (int n = 0; n < 8; ++n)
                  e.engine.handleNoteOn (40 + n, 1.0f, s);

              e.render (4800, s);

              for (int n = 0; n < 8; ++n)
                  e.engine.handleNoteOff (40 + n, s);

              e.render (2 * 48000, s);
          } },
        { "the decay reaches a sustain of 0 with the keys held", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              // No key goes up in this case. With a sustain of 0 the envelope runs out during the
              // decay, and the slot has to be given up while its key is still down.
              s.edec = 0.1f;
              s.esus = 0.0f;

              for (int n = 0; n < 8; ++n)
                  e.engine.handleNoteOn (40 + n, 1.0f, s);

              e.render (48000, s);
          } },
        { "the keys go up during the delay", [] (PreparedEngine& e, ParamSnapshot& s)
          {
              // With a delay of 0.5 s and keys up after 10 ms, the envelope has not opened yet.
              // Nothing is rendered after the releases, so they must free the slots themselves.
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

                // Starts again from the defaults, so a delay or a zero sustain set by the case
                // does not affect the new note. This also resets mono, which has to be switched
                // off again.
                s = defaultSnapshot (style);
                s.mono = false;
                e.engine.handleNoteOn (60, 1.0f, s);
                EXPECT_EQ (e.engine.monoSlot, 0) << what;
            }
        }
    }
}

TEST (NoiseBursts, SynthesisedStringsStartTheirBodyAndPick)
{
    struct Case { int style; float bodyHz, bodyGain, bodyDecay, pickHz, pickQ, pickGain, pickDecay; };

    // Styles 0 and 2 share one set of values; style 1 has a lower, longer body and a shorter pick.
    for (const auto& c : { Case { 0, 420.0f, 0.18f, 0.01f, 2600.0f, 1.1f, 0.024f, 0.012f },
                           Case { 1, 300.0f, 0.25f, 0.012f, 2200.0f, 1.0f, 0.02f, 0.008f },
                           Case { 2, 420.0f, 0.18f, 0.01f, 2600.0f, 1.1f, 0.024f, 0.012f } })
    {
        PreparedEngine e;
        // The engine is given no takes here, so the string is synthesised. Velocity 0.7 scales
        // both gains, for example 0.18 x 0.7 = 0.126 for the body of style 0.
        e.engine.handleNoteOn (45, 0.7f, defaultSnapshot (c.style));
        const auto& noise = e.engine.noise;

        SvfCoefficients body, pick;
        // The same setup routine produces the expected coefficients, which allows exact
        // comparison. The body has a Q of 0.7 in every style.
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
        // Both levels are still at their full starting value because nothing has been rendered
        // since the note began.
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
            // The 0.1 s before each event lets an earlier burst fade, so a high level afterwards
            // belongs to the newest event.
            e.render (4800, s);

            if (on)
                e.engine.handleNoteOn (note, 1.0f, s);
            else
                e.engine.handleNoteOff (note, s);
        }

        const auto& noise = e.engine.noise;
        // The gain keeps its value after a burst has faded, so it cannot show by itself that the
        // last event made noise. A level above 0.5 shows that a burst has just started.
        EXPECT_EQ (noise.pickNoiseLevel > 0.5f ? noise.pickNoiseGain : 0.0f, c.level) << c.what;
    }
}
