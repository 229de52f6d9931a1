/*
 * Checks the engine's per-sample arithmetic against a second implementation written out in the
 * test. Each test starts a note on a PreparedEngine, renders it, and steps a reference over the
 * same samples. For the chain the reference is ChainModel, fed with the voices' output; for
 * vibrato and glides it is a few lines inside the loop. Both sides must start from the same state
 * and advance once per sample, since envelopes, phases and filters carry any slip onward.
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
// The per-sample arithmetic, against references written from the formulas.

namespace
{
    // Anything at or below -100 dB becomes exactly zero, not just a very small gain.
    float gainOf (float dB) { return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f); }
    // The share of the remaining distance a one-pole follower covers in one step. At 48 kHz, 6 ms
    // gives about 0.0035, and after 6 ms some 63 % of a jump is covered.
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
            // These corner frequencies depend on the sample rate alone, so the filters are set up
            // once. What the snapshot changes is computed anew in process.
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
                // The detector rises in 2 ms and falls in 80 ms, so the gate opens quickly on an
                // attack but does not flutter between the swings of a low note.
                gateEnv += (a - gateEnv) * smoothingFor (dt, a > gateEnv ? 0.002f : 0.08f);
                const float r = gateEnv / threshold;
                // Below the threshold the gain falls with the square of the level, so the gate
                // fades sound out and does not chop it: half the threshold gives 0.25.
                gateGain += ((r >= 1.0f ? 1.0f : r * r) - gateGain) * smoothing;
                total *= gateGain;
                lowestGateGain = std::min (lowestGateGain, gateGain);
            }

            // The noise joins after the gate, so the gate neither hears it nor turns it down.
            total += noise;
            // The level and the phase below keep running when the sub-octave is off; only its
            // sound is left out.
            levelSmooth += (voiceLevel - levelSmooth) * smoothing;

            // The factor 0.5 puts the sine an octave below the note: 41.2 Hz for note 40, at 82.4
            // Hz. The step is far below 1, so a single subtraction is enough to wrap the phase.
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
            // The signal is split into what lies below the low-pass and the rest, and each part
            // gets its own gain. At tone 0.5 both gains are 1 and the parts add up to the input
            // again.
            float x = (total - low) * std::pow (std::max (2.0f * s.tone, 0.02f), 1.4f) + low * ((0.5f - s.tone) * 0.8f + 1.0f);

            if (s.amp == 1)
            {
                const float k = 9.0f * s.drive + 1.0f;
                // The offset of 0.18 makes the curve asymmetric, and taking away tanh (0.18)
                // brings silence back to zero. Adding 0 * dt changes no value; it makes the
                // argument a run-time one, so the compiler does not work out the tanh itself.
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
                // The drive also blends the curve in: at 0 the signal passes untouched, at 0.05
                // the blend is 0.4, and from 0.125 on it is complete.
                x += (std::tanh (k * x) / std::pow (k, 0.75f) - x) * std::min (8.0f * s.drive, 1.0f);
            }

            const float ax = std::abs (x);
            compEnv += (ax - compEnv) * smoothingFor (dt, ax > compEnv ? 0.004f : 0.12f);

            if (s.comp > 0.001f)
            {
                const float threshold = -6.0f - 24.0f * s.comp;
                const float slope = 1.0f - 1.0f / (5.0f * s.comp + 1.0f);
                // The tiny addend keeps the logarithm finite when the envelope is zero. That alone
                // would give -180 dB, which is then held at -100.
                const float over = std::max (20.0f * std::log10 (compEnv + 1.0e-9f), -100.0f) - threshold;
                // With a slope of 0.5, a level 10 dB over the threshold is aimed at a gain of -5
                // dB. The gain moves 2 % of the way per sample, whatever the sample rate.
                compGain += ((over > 0.0f ? gainOf (slope * -over) : 1.0f) - compGain) * 0.02f;
                x *= gainOf (0.3f * slope * -threshold) * compGain;
                lowestCompGain = std::min (lowestCompGain, compGain);
            }

            // Subtracting the part below 18 Hz removes the offset that the asymmetric curve or the
            // take itself brings in.
            x -= dcBlock.lowPass (x);
            x *= gainOf (s.level);
            loudestBeforeLimiter = std::max (loudestBeforeLimiter, std::abs (x));

            // The curve leaves 0.9 with a slope of 1, so there is no kink, and approaches 1
            // without passing it. An input of 1.0 comes out at about 0.976.
            if (std::abs (x) > 0.9f)
                x = (x > 0.0f ? 1.0f : -1.0f) * (0.9f + 0.1f * std::tanh ((std::abs (x) - 0.9f) * 10.0f));

            return x;
        }

        ParamSnapshot s;
        float dt;
        bool sampled, is808;
        // The starting values must be those of a freshly prepared engine: gains open, envelopes
        // and phase at zero.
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
        // Compares up to the end of the shorter render. Identical renders give index 0 and
        // difference 0.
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

        // With the voices' factor of 1.35 this peaks at about -63 dB, under the gate's threshold
        // of -54.8 dB at a cleanup of 0.6.
        if (t < 0.1f)  return 0.0005f * sine;
        if (t < 0.2f)  return 0.6f * sine;
        if (t < 0.3f)  return 0.3f * sine + 0.2f;
        // 0.9 * 1.35 is about 1.2, already above the limiter's knee before any gain is added.
        if (t < 0.4f)  return 0.9f * std::sin (6.2831855f * 55.0f * t);
        return 0.004f * sine;
    }
}

// Each case sets one stage to work with the others at rest, and the last one runs them together.
// Besides the match, `atWork` must confirm that the stage really acted, since a gate that never
// closed would agree with the model just as well.
TEST (ChainArithmetic, EveryStageFollowsItsFormulaSampleBySample)
{
    const auto take = test::makeTake ((int) (0.5 * takeRate), 40, chainTestSignal);
    const auto set = test::largoSet ({ take });
    // Stopping ten samples early keeps the look-up at i + 1 inside the take.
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
        // The engine receives a plain pointer, so `set` has to outlive every engine made in the
        // loop.
        e.engine.library = set.get();
        e.engine.handleNoteOn (40, 1.0f, s);
        const auto out = e.render (n, s);

        // The envelope opens on the second sample; from then on the take
        // plays at its own pitch, one take sample per output sample.
        ChainModel model (s, e.engine.sampleRate, 0);
        std::vector<float> expected ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            // Output sample 0 is silent, and output sample 1 is compared with take sample 2: the
            // take has already moved on while the envelope was closed.
            const float total = i == 0 ? 0.0f : take.data[(size_t) i + 1] * 1.35f;
            // The level is the take's RMS relative to its loudest point. With the factor 1.3 it is
            // full from about 77 % of that peak on; it drives the sub-octave's loudness.
            const float level = i == 0 ? 0.0f : std::min (take.rmsAt ((double) i + 1.0) / take.peakRms * 1.3f, 1.0f);
            expected[(size_t) i] = model.process (total, 0.0f, level, e.engine.pitch, 1.0f);
        }

        const auto [at, difference] = largestDifference (out, expected);
        EXPECT_LT (difference, 2.0e-6f) << c.what << ": at sample " << at << ", " << out[at] << " for " << expected[at];
        EXPECT_TRUE (c.atWork (model)) << c.what;
    }
}

// The sub-octave is turned up so that each voice's reported level matters as well as its sound.
// For the 808, which has no sub-octave, only the mix itself is tested.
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
        // These are copies, so stepping them leaves the engine alone. They must be taken after the
        // note-on has set the voices up and before render moves them on.
        auto string = e.engine.modalStrings[slot];
        auto synth = e.engine.synthVoices[slot];
        auto kick = e.engine.voices808[slot];
        auto noise = e.engine.noise;

        const int n = 9600;
        const auto out = e.render (n, s);

        ChainModel model (s, e.engine.sampleRate, c.style);
        const float F = 440.0f * std::pow (2.0f, (e.engine.slotPitch[slot] - 69.0f) / 12.0f);
        // The same line as in the chain's settings: 0.7 * 0.3 + 0.15 = 0.36.
        const float cutoffExp = std::clamp (0.7f * s.tone + 0.15f, 0.0f, 1.0f);
        std::vector<float> expected ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            // Only the envelope is zero on the first sample. The voices are still stepped, or they
            // would run one sample behind the engine from then on.
            const float env = i == 0 ? 0.0f : 1.0f;
            float source = 0.0f;

            if (string.active)
                source += c.mix * string.step (F);

            if (c.style == 3)
                source += c.mix * synth.render (F, cutoffExp);

            if (kick.active)
                source += c.mix * kick.step (F);

            // The sub-octave follows the loudest voice, not their sum.
            const float level = std::max ({ kick.ampEnv, synth.ampEnv, string.active ? string.level() : 0.0f });
            // The noise generator is stepped on every sample, as its random sequence must stay
            // aligned with the engine's.
            expected[(size_t) i] = model.process (source * env, noise.render(), level * env, e.engine.pitch, 0.8f);
        }

        const auto [at, difference] = largestDifference (out, expected);
        EXPECT_LT (difference, 2.0e-6f) << c.what << ": at sample " << at << ", " << out[at] << " for " << expected[at];
        EXPECT_GT (test::rms (out.data(), n), 0.02f) << c.what;
    }
}

// The cases cover full vibrato without bend, some of both (0.5 * 7 = 3.5 semitones up), and a full
// downward bend of 12 semitones without vibrato.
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
        // A reference, not a copy: it has to show the playing voice's note after each render.
        const auto& voice = e.engine.sampleVoices[e.engine.monoSlot];

        // 5.3 Hz, up to 0.35 semitone at full modulation, plus the bend.
        float phase = 0.0f, deepest = 0.0f;

        // At 5.3 Hz one cycle takes about 8321 samples, so 20000 samples hold more than two. The
        // vibrato thus reaches its full depth for the check after the loop, and the one-second
        // take does not run out.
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

    // The cases cover upward and downward slides, a single semitone, a whole octave, and a glide
    // time of zero.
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
        // The first note sounds for 10 ms and is not released, so the second note-on finds a held
        // note to slide from.
        e.render (480, s);
        engine.handleNoteOn (c.to, c.velocity, s);

        const float from = (float) c.from, to = (float) c.to, dt = 1.0f / 48000.0f;
        // The time grows with the distance, within limits. Five semitones take the glide time
        // itself, 0.12 s; twelve would give 2.4 and are held at 1.8 * 0.05 = 0.09 s. Settings
        // under 0.02 s count as 0.12, so the one-semitone slide takes 0.6 * 0.12 = 0.072 s.
        const float duration = std::clamp (std::abs (to - from) / 5.0f, 0.6f, 1.8f) * (c.glide >= 0.02f ? c.glide : 0.12f);
        EXPECT_EQ (engine.noise.slideTarget, (0.5f * c.velocity + 0.5f) * (c.fret ? 0.028f : 0.014f));

        float pitch = from, time = 0.0f;
        int step = c.from, ticks = 0;
        bool gliding = true;

        for (int i = 0; gliding; ++i)
        {
            // Ends the test after one second if the glide never finishes; the loop has no other
            // limit.
            ASSERT_LT (i, 48000) << c.from << " to " << c.to;

            time += dt;
            const float x = std::min (time / duration, 1.0f);
            const float shaped = from + (to - from) * (x * x) * (3.0f - 2.0f * x);
            // A semitone counts as reached 0.02 early, so a rising slide switches to 41 at 40.98.
            // At the end the target is taken directly, so rounding cannot leave the slide one
            // semitone short.
            const int semitone = x >= 1.0f ? c.to : (int) (to > from ? std::floor (shaped + 0.02f) : std::ceil (shaped - 0.02f));

            // The tick's band centre comes from the noise generator's next draw.
            auto draws = engine.noise;
            // The draw is taken from a copy made before each rendered sample, so the engine's own
            // sequence is not moved on.
            const float r = draws.draw();
            e.render (1, s);

            if (semitone != step)
            {
                step = semitone;
                ++ticks;

                // The synth and the 808 pass through the same steps but make no fret noise.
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

            // The glide is over only when its time is up and the lagging pitch has come within
            // 0.002 semitone. It then snaps to the exact note.
            if (x >= 1.0f && std::abs (pitch - to) < 0.002f)
            {
                pitch = to;
                gliding = false;
            }

            ASSERT_NEAR (engine.pitch, pitch, 1.0e-5f) << c.from << " to " << c.to << " at " << i;
            ASSERT_EQ (engine.gliding, gliding) << c.from << " to " << c.to << " at " << i;
        }

        // One tick for every semitone crossed: 50 down to 43 gives seven. A skipped or repeated
        // step would change the count.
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

    // The time constant is 0.45 * 0.2 = 0.09 s, or 4320 samples. After 9600 samples about 1.3 of
    // the 12 semitones remain, so the comparison covers the curve while it is still moving.
    for (int i = 0; i < 9600; ++i)
    {
        e.render (1, s);
        pitch += (52.0f - pitch) * (1.0f - std::exp (-(1.0f / 48000.0f) / (0.45f * 0.2f)));
        ASSERT_NEAR (e.engine.pitch, pitch, 1.0e-5f) << i;
    }
}
