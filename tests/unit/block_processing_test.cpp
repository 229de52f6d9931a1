/*
 * Plays MIDI through a whole KovaProcessor and checks the result: pitch to within one cent, event
 * timing, output bounds, controllers and unusual buffers. Tests of longer passages go through
 * renderOffline and measure the finished audio, while the block-level tests call prepareToPlay,
 * then processOneBlock, and read the processor's and engine's fields between blocks. Takes are
 * written to a temporary folder and loaded from there. Parameters are set after the loader has
 * finished and after a program change, so that the values a test sets by hand are the last ones
 * written.
 */
#include "tests/support/audio_test_support.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kova;

namespace
{
    /** The chain set to pass the voices through unchanged (no drive, flat
        tone, no compressor, gate or sub), so the voices themselves are heard. */
    void neutralChain (KovaProcessor& p, int style)
    {
        p.setParameterById ("style", (float) style);
        p.setParameterById ("tone", 0.5f);
        p.setParameterById ("drive", 0.0f);
        p.setParameterById ("comp", 0.0f);
        p.setParameterById ("sub", 0.0f);
        p.setParameterById ("amp", 0.0f);
        p.setParameterById ("clean", 0.0f);
        // The output level of -6 dB is a factor of about 0.5. The soft limiter starts at 0.9, so
        // the voices stay in its straight range up to a peak of about 1.8.
        p.setParameterById ("level", -6.0f);
    }

    juce::MidiMessageSequence heldNote (int note, double seconds, float velocity = 0.8f)
    {
        // Event times are in seconds. A test that measures a steady note has to end its window
        // before `seconds`, where the note-off stands.
        juce::MidiMessageSequence seq;
        seq.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0.0);
        seq.addEvent (juce::MidiMessage::noteOff (1, note), seconds);
        return seq;
    }

    // The MIDI buffer is taken by value because processBlock wants a modifiable reference. This
    // way a caller can pass a temporary or nothing at all, and its own buffer stays as it was.
    void processOneBlock (KovaProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer midi = {})
    {
        p.processBlock (buffer, midi);
    }

    /** A set of steady sine takes: Largo at 40 and 45, Corto at 45, Bass
        Real at 45 (with the Largo 45 as its partner). */
    const std::vector<test::SineTake> sineTakes {
        { "largo", 40, 0.0f, 3.0 }, { "largo", 45, 0.0f, 3.0 }, { "corto", 45, 0.0f, 3.0 }, { "real", 45, 0.0f, 0.6 },
    };
}

//==============================================================================
TEST (PlayedPitch, EveryStyleWithinOneCent)
{
    test::TempFolder temp;
    ASSERT_TRUE (test::writeSineSet (temp.folder, sineTakes));

    // Measured from `from` over `seconds`: after the 808's pitch sweep, before
    // the short Corto string has died away.
    struct Case { const char* what; int style; int note; bool samples; double from, seconds; };
    // Every window ends before the note-off at 1 s, the latest at 0.35 + 0.6 = 0.95 s. Notes 43
    // and 41 have no take of their own: 43 lies two semitones below the take at 45, and 41 one
    // above the take at 40. The Bass Real take lasts 0.6 s, so the later part of its window can
    // only come from the partner.
    const Case cases[] = {
        { "Largo take", 0, 45, true, 0.35, 0.6 },
        { "Largo take transposed down", 0, 43, true, 0.35, 0.6 },
        { "Largo take transposed up", 0, 41, true, 0.35, 0.6 },
        { "Corto take", 1, 45, true, 0.35, 0.6 },
        { "Bass Real take handing over to its partner", 2, 45, true, 0.35, 0.6 },
        { "modal string", 0, 40, false, 0.35, 0.6 },
        { "modal string, Corto", 1, 52, false, 0.01, 0.2 },
        { "808", 4, 45, false, 0.35, 0.6 },
    };

    for (const auto& c : cases)
    {
        KovaProcessor p;

        // Styles 0 and 1 appear both with and without takes. With no set loaded their notes come
        // from the modal string instead.
        if (c.samples)
            ASSERT_TRUE (loadSampleSet (p, temp.folder));
        else
            ASSERT_TRUE (waitForLoader (p));

        neutralChain (p, c.style);
        p.setParameterById ("erel", 0.05f);

        const auto out = renderOffline (p, heldNote (c.note, 1.0), {});
        const double expected = test::midiToHz (c.note);

        const int start = (int) (c.from * 48000.0);
        const int length = (int) (c.seconds * 48000.0);
        // A nearly silent window would make the frequency measurement meaningless, so the level is
        // checked first and ends the test if it is too low.
        ASSERT_GT (test::rms (out.getReadPointer (0) + start, length), 0.01f) << c.what;

        // The expected pitch is handed to the measurement as its reference. For note 45, at 110
        // Hz, the one cent allowed below is about 0.064 Hz.
        const double f = test::measureFrequency (out.getReadPointer (0), start, length, 48000.0, expected);
        EXPECT_NEAR (test::cents (f, expected), 0.0, 1.0) << c.what << ": " << f << " Hz";
    }
}

// At 110 Hz the neighbours lie at 109.67 and 110.66 Hz. Twelve seconds separate lines about 1/12 =
// 0.083 Hz apart, so neither neighbour blurs into the line being measured.
TEST (PlayedPitch, SynthFundamentalIsTheUndetunedOscillator)
{
    // Its two other oscillators lie 0.3 % below and 0.6 % above; a window of
    // 12 s resolves the three, and the strongest near the note is the note.
    KovaProcessor p;
    ASSERT_TRUE (waitForLoader (p));
    neutralChain (p, 3);
    p.setParameterById ("tone", 0.2f);

    const auto out = renderOffline (p, heldNote (45, 13.0), { 48000.0, 512, 2, 0.1 });
    // The window skips the first second with its onset and ends at 13 s, just as the note is
    // released.
    const float* x = out.getReadPointer (0) + 48000;
    const int length = 12 * 48000;

    const auto magnitude = [&] (double f) { return std::abs (test::demodulate (x, length / 2, length / 2, f, 48000.0)); };

    // The bracket leaves out both detuned oscillators, so there is one peak inside it. The search
    // below relies on that.
    double lo = 109.8, hi = 110.2;

    for (int i = 0; i < 25; ++i)
    {
        // A golden-section search: two inner points are compared and the part beyond the weaker
        // one is dropped. The first pair is about 109.953 and 110.047 Hz. Each round keeps 0.618
        // of the bracket, so 25 rounds shrink 0.4 Hz to a few millionths of a hertz.
        const double a = lo + (hi - lo) * 0.382, b = lo + (hi - lo) * 0.618;

        if (magnitude (a) < magnitude (b))
            lo = a;
        else
            hi = b;
    }

    EXPECT_NEAR (test::cents ((lo + hi) / 2.0, 110.0), 0.0, 1.0) << (lo + hi) / 2.0;
}

TEST (PlayedPitch, PitchBendAndItsRange)
{
    KovaProcessor p;
    ASSERT_TRUE (waitForLoader (p));
    neutralChain (p, 4);
    p.setParameterById ("bend", 7.0f);

    auto seq = heldNote (45, 1.0);
    // The bend stands at the same time as the note-on, so it is in force long before the
    // measurement begins. 16383 is the top of the wheel and gives the full range of 7 semitones:
    // 45 + 7 = 52.
    seq.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0.0);
    seq.sort();

    const auto out = renderOffline (p, seq, {});
    const double expected = test::midiToHz (52.0);
    // At 48 kHz these are 0.35 s and 0.6 s in samples, the window used for the held notes above.
    const double f = test::measureFrequency (out.getReadPointer (0), 16800, 28800, 48000.0, expected);
    EXPECT_NEAR (test::cents (f, expected), 0.0, 1.0);
}

//==============================================================================
TEST (BlockProcessing, EventsAreSampleAccurateAtAnyBlockSize)
{
    test::TempFolder temp;
    ASSERT_GT (makeSampleSet (temp.folder), 0);

    struct Case { int preset; bool poly; };

    for (const auto& c : { Case { 1, false }, Case { 2, true }, Case { 7, false }, Case { 11, false },
                           Case { 12, false }, Case { 14, true }, Case { 15, false } })
    {
        std::vector<juce::AudioBuffer<float>> renders;

        // With a block size of 1 every event falls on a block start, and that render is the
        // reference. The size 17 shifts the block edges against the events all the time, while 64
        // and 512 put several events inside one block.
        for (const int blockSize : { 1, 17, 64, 512 })
        {
            // Each render gets a new processor, since envelopes, filters or noise carried over
            // from the render before would make the outputs differ.
            KovaProcessor p;
            ASSERT_TRUE (loadSampleSet (p, temp.folder));
            p.setCurrentProgram (c.preset);

            if (c.poly)
                p.setParameterById ("mono", 0.0f);

            // The preset number is the random seed, so the four renders of a preset receive the
            // same notes.
            renders.push_back (renderOffline (p, test::randomMidi ((unsigned) c.preset, 2.0, 28, 70), { 48000.0, blockSize, 2, 0.5 }));
        }

        for (size_t r = 1; r < renders.size(); ++r)
        {
            ASSERT_EQ (renders[r].getNumSamples(), renders[0].getNumSamples());

            // The bytes are compared, not the values within a tolerance. A rounding difference in
            // the last bit counts as a failure, as does a zero of the other sign.
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (std::memcmp (renders[r].getReadPointer (ch), renders[0].getReadPointer (ch),
                                        sizeof (float) * (size_t) renders[0].getNumSamples()), 0)
                    << "preset " << c.preset << ", render " << r << ", channel " << ch;
        }

        // Two silent renders would also be identical, so the reference must be audible. A NaN
        // fails this comparison too.
        EXPECT_GT (test::rms (renders[0].getReadPointer (0), renders[0].getNumSamples()), 0.001f) << c.preset;
    }
}

TEST (BlockProcessing, EveryPresetAndStyleStaysBoundedAndClean)
{
    test::TempFolder temp;
    ASSERT_GT (makeSampleSet (temp.folder), 0);

    // One processor goes through all the combinations, so every program change after the first
    // meets an instance that has already played.
    KovaProcessor p;
    ASSERT_TRUE (loadSampleSet (p, temp.folder));

    for (int preset = 0; preset < p.getNumPrograms(); ++preset)
    {
        for (int style = 0; style < 5; ++style)
        {
            // The program comes first: set before it, the style and mono values could be
            // overwritten by the preset's own.
            p.setCurrentProgram (preset);
            p.setParameterById ("style", (float) style);
            // Every third combination plays polyphonically, for example preset 0 with styles 0 and
            // 3, and preset 1 with style 2.
            p.setParameterById ("mono", (preset + style) % 3 == 0 ? 0.0f : 1.0f);

            // The seed differs for each pair because style stays below 5: preset 2 with style 3
            // gives 13, and no other pair does.
            const auto out = renderOffline (p, test::randomMidi ((unsigned) (preset * 5 + style), 3.0), { 48000.0, 256, 2, 1.0 });
            float peak = 0.0f;

            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const float x = out.getSample (0, i);
                // These are ASSERTs so that the first bad sample ends the test; a whole render of
                // bad samples would otherwise print one message each. Subnormal values are refused
                // because arithmetic on them is very slow on many processors.
                ASSERT_TRUE (std::isfinite (x)) << preset << "/" << style << " at " << i;
                ASSERT_NE (std::fpclassify (x), FP_SUBNORMAL) << preset << "/" << style << " at " << i;
                ASSERT_LE (std::abs (x), 1.0f) << preset << "/" << style << " at " << i;
                ASSERT_EQ (x, out.getSample (1, i)) << preset << "/" << style << " at " << i;
                peak = std::max (peak, std::abs (x));
            }

            EXPECT_GT (peak, 0.01f) << preset << "/" << style;
        }
    }
}

// The note ends at 0.5 s and the quiet window runs from 1.5 to 1.7 s, so it starts a full second,
// or ten times the release setting, after the note-off.
TEST (BlockProcessing, SilenceAfterTheRelease)
{
    for (int style = 0; style < 5; ++style)
    {
        KovaProcessor p;
        ASSERT_TRUE (waitForLoader (p));
        p.setCurrentProgram (1);
        p.setParameterById ("style", (float) style);
        p.setParameterById ("erel", 0.1f);

        const auto out = renderOffline (p, heldNote (40, 0.5), { 48000.0, 512, 2, 1.5 });
        // The first 0.1 s, well inside the held note, shows that the style sounded at all. Without
        // it the silence afterwards would prove nothing.
        const float during = test::rms (out.getReadPointer (0), 4800);
        const float after = test::rms (out.getReadPointer (0) + (int) (1.5 * 48000.0), 9600);

        EXPECT_GT (during, 0.01f) << style;
        EXPECT_LT (after, 1.0e-4f) << style;
        EXPECT_LT (p.meterLevel.load(), 1.0e-3f) << style;
    }
}

//==============================================================================
TEST (BlockProcessing, PitchWheelMapping)
{
    KovaProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);

    struct Case { int value; float bend; };

    // The centre is 8192, with 8191 steps above it and 8192 below. The upper half is therefore
    // divided by 8191 to reach exactly 1 at 16383, and 12288 gives 4096 / 8191, slightly more than
    // a half. That case has to stay last, because the check of the strip below builds on its bend.
    for (const auto& c : { Case { 8192, 0.0f }, Case { 16383, 1.0f }, Case { 0, -1.0f }, Case { 12288, 4096.0f / 8191.0f } })
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::pitchWheel (1, c.value), 10);
        processOneBlock (p, buffer, midi);
        EXPECT_EQ (p.midiBend, c.bend) << c.value;
        EXPECT_EQ (p.engine.bend, c.bend) << c.value;
    }

    // The on-screen strip adds to the MIDI bend, clamped to the full range;
    // the MIDI value is kept across blocks.
    p.pitchWheel = -0.75f;
    processOneBlock (p, buffer);
    // No wheel event came in this block, so the 4096 / 8191 from the loop still counts: 0.50006 -
    // 0.75 is about -0.25.
    EXPECT_FLOAT_EQ (p.engine.bend, 4096.0f / 8191.0f - 0.75f);

    juce::MidiBuffer down;
    down.addEvent (juce::MidiMessage::pitchWheel (1, 0), 0);
    processOneBlock (p, buffer, down);
    // The strip still stands at -0.75, so the sum is -1.75 before it is clamped.
    EXPECT_EQ (p.engine.bend, -1.0f);

    p.pitchWheel = 1.0f;
    juce::MidiBuffer up;
    up.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    processOneBlock (p, buffer, up);
    // Here both are at the top: 1 + 1 = 2 is clamped to 1.
    EXPECT_EQ (p.engine.bend, 1.0f);
}

// The wheel arrives on channel 1, the first note on channel 3 and the controllers that stop the
// notes on channel 16, so the test also pins that events take effect whatever their channel.
TEST (BlockProcessing, ModulationWheelAndAllNotesOff)
{
    KovaProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    midi.addEvent (juce::MidiMessage::noteOn (3, 40, 1.0f), 0);
    processOneBlock (p, buffer, midi);
    EXPECT_EQ (p.modWheel.load(), 1.0f);
    EXPECT_EQ (p.engine.mod, 1.0f);
    EXPECT_GT (p.meterLevel.load(), 0.0f);

    // In MIDI, controller 120 is All Sound Off and 123 is All Notes Off. Both must cut the sound
    // within the block, leaving no release to fade out.
    for (const int controller : { 120, 123 })
    {
        // A new note in each round makes the level positive again, so the zero below is the work
        // of the controller under test.
        juce::MidiBuffer on;
        on.addEvent (juce::MidiMessage::noteOn (1, 45, 1.0f), 0);
        processOneBlock (p, buffer, on);
        EXPECT_GT (p.meterLevel.load(), 0.0f);

        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::controllerEvent (16, controller, 0), 0);
        processOneBlock (p, buffer, off);
        EXPECT_EQ (p.meterLevel.load(), 0.0f) << controller;
        EXPECT_EQ (p.engine.heldCount, 0) << controller;
        EXPECT_FALSE (p.engine.gate) << controller;
    }

    // Two events at one position: handled in order, with nothing rendered between.
    juce::MidiBuffer both;
    both.addEvent (juce::MidiMessage::noteOn (1, 45, 1.0f), 100);
    // A MidiBuffer keeps events at the same position in the order they were added. The other way
    // round, the note would be left sounding.
    both.addEvent (juce::MidiMessage::allNotesOff (1), 100);
    processOneBlock (p, buffer, both);
    EXPECT_EQ (p.meterLevel.load(), 0.0f);
}

// A block of zero samples must leave the state alone, even when it brings events. The note-off
// would close the gate and the wheel would set the bend to -1, and neither may happen.
TEST (BlockProcessing, EmptyBlockHandlesNothing)
{
    KovaProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 45, 1.0f), 0);
    processOneBlock (p, buffer, on);
    // The meters are read before the empty block, because it must not reset or recompute them.
    const float level = p.meterLevel.load();
    const float note = p.meterNote.load();
    EXPECT_EQ (note, 45.0f);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 45), 0);
    off.addEvent (juce::MidiMessage::pitchWheel (1, 0), 0);
    processOneBlock (p, empty, off);

    EXPECT_EQ (p.meterLevel.load(), level);
    EXPECT_EQ (p.meterNote.load(), note);
    EXPECT_EQ (p.midiBend, 0.0f);
    EXPECT_TRUE (p.engine.gate);
}

TEST (BlockProcessing, EventsOutsideTheBlockAreHandledAtItsEdges)
{
    // Two blocks with one note-on, each placed outside the block and on its
    // edge: both renders must be the same.
    const auto twoBlocks = [] (int position)
    {
        KovaProcessor p;
        // EXPECT is used because an ASSERT returns without a value, which a lambda that returns a
        // vector cannot do.
        EXPECT_TRUE (waitForLoader (p));
        neutralChain (p, 3);
        p.prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> out (2, 512), block (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 45, 1.0f), position);

        for (int b = 0; b < 2; ++b)
        {
            // Only the first block carries the event; the second shows what the note does
            // afterwards. The same block buffer is used twice, so its content is copied out after
            // each pass.
            processOneBlock (p, block, b == 0 ? midi : juce::MidiBuffer());
            out.copyFrom (0, b * 256, block, 0, 0, 256);
        }

        return std::vector<float> (out.getReadPointer (0), out.getReadPointer (0) + 512);
    };

    // Valid positions run from 0 to 255. Both 256 and 1000 are handled after the last sample of
    // the first block, so the note begins with sample 256 of the joined output.
    const auto late = twoBlocks (1000);
    EXPECT_EQ (late, twoBlocks (256));
    EXPECT_EQ (*std::max_element (late.begin(), late.begin() + 256), 0.0f);
    EXPECT_GT (test::rms (late.data() + 256, 256), 0.01f);

    // A position before the block counts as 0, so the note sounds from the first block on.
    const auto early = twoBlocks (-50);
    EXPECT_EQ (early, twoBlocks (0));
    EXPECT_GT (test::rms (early.data(), 256), 0.01f);
}

// Unlike an empty block, a buffer without channels still has a length. Its 256 samples of time
// must pass for the envelopes and its events must be handled.
TEST (BlockProcessing, ZeroOutputChannelsRenderNothingAndKeepTheNotes)
{
    KovaProcessor p;
    ASSERT_TRUE (waitForLoader (p));
    neutralChain (p, 3);
    p.setParameterById ("erel", 0.1f);
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> none (0, 256), stereo (2, 256);

    // A note that arrives while there is nothing to write to is played...
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 45, 1.0f), 10);
    processOneBlock (p, none, on);
    EXPECT_TRUE (p.keyboardState.isNoteOn (1, 45));
    EXPECT_TRUE (p.engine.gate);
    EXPECT_EQ (p.meterNote.load(), 45.0f);
    EXPECT_GT (p.meterLevel.load(), 0.0f);

    // No new note-on is sent here, so the sound can only come from the note that began without
    // outputs.
    processOneBlock (p, stereo);
    EXPECT_GT (test::rms (stereo.getReadPointer (0), 256), 0.01f);

    // ...and its release, too: the notes' time runs on without outputs.
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 45), 0);
    processOneBlock (p, none, off);
    EXPECT_FALSE (p.keyboardState.isNoteOn (1, 45));
    EXPECT_FALSE (p.engine.gate);

    // 375 blocks of 256 samples are 96000 samples, or 2 s, against a release setting of 0.1 s. If
    // time stood still without outputs, the next stereo block would still contain the note.
    for (int block = 0; block < 375; ++block)
        processOneBlock (p, none);

    processOneBlock (p, stereo);
    EXPECT_LT (stereo.getMagnitude (0, 0, 256), 1.0e-4f);
    EXPECT_LT (p.meterLevel.load(), 1.0e-4f);
}

TEST (BlockProcessing, HostileParameterValuesKeepTheOutputFiniteAndBounded)
{
    // NaN fails every ordered comparison, so it can slip through a clamp that holds back the
    // infinities and the huge values.
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };

    KovaProcessor p;
    ASSERT_TRUE (waitForLoader (p));
    // The passage is short because it is rendered 25 times for each parameter: five values in five
    // styles.
    const auto midi = test::randomMidi (7, 0.3, 28, 70, 0.03);

    for (const auto& id : parameterIds())
    {
        for (const float value : hostile)
        {
            for (int style = 0; style < 5; ++style)
            {
                // A busy chain: every stage at work.
                p.setCurrentProgram (9);
                p.setParameterById ("style", (float) style);
                p.setParameterById ("sub", 0.6f);
                p.setParameterById ("clean", 0.4f);
                p.setParameterById ("comp", 0.7f);
                // The value goes straight into the raw parameter, past whatever range handling the
                // normal setter has. It is written last, so when `id` is one of the parameters set
                // above, the hostile value replaces that setting.
                p.getRawParameter (id)->store (value);

                const auto out = renderOffline (p, midi, { 48000.0, 256, 2, 0.1 });

                for (int i = 0; i < out.getNumSamples(); ++i)
                {
                    const float x = out.getSample (0, i);
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f) << id << " = " << value << ", style " << style << " at " << i;
                }
            }
        }
    }
}

// With one output channel the right side is rendered into `scratch`. The block of 2048 samples
// exceeds the 512 that preparation left there, so the vector must grow before anything is written
// to it.
TEST (BlockProcessing, MonoOutputRendersIntoChannelZero)
{
    KovaProcessor p;
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.scratch.size(), 512u);

    // A block larger than prepared grows the substitute right channel.
    juce::AudioBuffer<float> buffer (1, 2048);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 45, 1.0f), 0);
    processOneBlock (p, buffer, on);

    EXPECT_EQ (p.scratch.size(), 2048u);
    // The second half lies wholly beyond the prepared size, so sound there shows that the large
    // block was rendered to its end.
    EXPECT_GT (test::rms (buffer.getReadPointer (0) + 1024, 1024), 0.01f);
    // Both sides carry the same signal, so the substitute channel must match the real one byte for
    // byte.
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), p.scratch.data(), 2048 * sizeof (float)), 0);
}

TEST (BlockProcessing, OnScreenKeyboardNotesPlayAndIncomingNotesLightIt)
{
    KovaProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    // A note set on a MidiKeyboardState waits there until the next block merges it into the MIDI
    // stream, so it is heard only after processOneBlock.
    p.keyboardState.noteOn (1, 50, 0.9f);
    processOneBlock (p, buffer);
    EXPECT_GT (p.meterLevel.load(), 0.0f);
    EXPECT_EQ (p.engine.targetPitch, 50.0f);

    juce::MidiBuffer incoming;
    incoming.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 3);
    // This is the opposite direction: a note from outside must show on the keyboard. Note 50 is
    // still held, and the newest note becomes the target.
    processOneBlock (p, buffer, incoming);
    EXPECT_TRUE (p.keyboardState.isNoteOn (1, 57));
    EXPECT_EQ (p.engine.targetPitch, 57.0f);
}

TEST (BlockProcessing, PreparationHandsOverTheLoadedSet)
{
    test::TempFolder temp;
    ASSERT_TRUE (test::writeSineSet (temp.folder, sineTakes));

    KovaProcessor p;
    ASSERT_TRUE (waitForLoader (p));
    p.prepareToPlay (44100.0, 128);
    // Nothing has been loaded yet, so the engine has no library to play from.
    EXPECT_EQ (p.engine.library, nullptr);
    EXPECT_EQ (p.engine.sampleRate, 44100.0);
    EXPECT_EQ (p.engine.sampleVoices[3].rate, 1.0);

    ASSERT_TRUE (loadSampleSet (p, temp.folder));
    // Preparation alone must pass the set to the engine, since no block is processed in this test.
    p.prepareToPlay (48000.0, 128);
    EXPECT_EQ (p.engine.library, p.library->current.load());
    // Two null pointers would also be equal, so the comparison above needs this check as well.
    EXPECT_NE (p.engine.library, nullptr);
}
