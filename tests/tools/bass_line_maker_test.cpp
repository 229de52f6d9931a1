/*
 * Checks generated bass lines by what ends up in a MIDI file, so the generator, the file writer
 * and, in two of the tests, the reader are exercised together. One helper makes, writes and reads
 * back a line; another pairs its note-ons and note-offs into notes and fails where they overlap.
 * The tests then look at the range, density and phrasing of the notes, at the program change in
 * front of them, and at whether equal seeds give equal files. Temporary folders hold the output.
 */
#include "tests/support/audio_test_support.h"
#include "tools/bass_line_maker.h"

#include <gtest/gtest.h>

#include <set>

using namespace kova;

namespace
{
    /** A line written to a file and read back the way kova_render reads it. */
    juce::MidiMessageSequence writtenAndRead (const BassLineOptions& options, const juce::File& file)
    {
        juce::MidiMessageSequence sequence;
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value. After a failure the caller still gets whatever the sequence holds.
        EXPECT_TRUE (writeMidiFile (file, makeBassLine (options)));
        EXPECT_TRUE (readMidiFile (file, sequence));
        return sequence;
    }

    // Times are in seconds. An off of -1 marks a note whose end hasn't been met yet.
    struct Note { int number, velocity; double on, off; };

    /** The notes in order; fails the test where one starts while another sounds. */
    std::vector<Note> singleNotes (const juce::MidiMessageSequence& sequence, int channel)
    {
        std::vector<Note> notes;
        bool sounding = false;

        for (const auto* event : sequence)
        {
            const auto& m = event->message;

            if (m.isNoteOn())
            {
                // Where one note ends at the very time the next starts, the note-off has to come
                // first in the sequence, or this fails.
                EXPECT_FALSE (sounding) << "a second note at " << m.getTimeStamp();
                EXPECT_EQ (m.getChannel(), channel);
                notes.push_back ({ m.getNoteNumber(), m.getVelocity(), m.getTimeStamp(), -1.0 });
                sounding = true;
            }
            else if (m.isNoteOff())
            {
                EXPECT_TRUE (sounding && notes.back().number == m.getNoteNumber()) << "a stray note-off at " << m.getTimeStamp();
                notes.back().off = m.getTimeStamp();
                sounding = false;
            }
        }

        // The last note must be ended too, not left hanging at the end of the file.
        EXPECT_FALSE (sounding);
        return notes;
    }
}

//==============================================================================
TEST (BassLine, PlaysPhrasesOfSingleBassNotesWithRestsBetween)
{
    test::TempFolder temp;
    BassLineOptions options;
    options.minutes = 4.0;
    options.channel = 3;
    // Seconds per beat: a tempo of 120 would give 0.5.
    const double beat = 60.0 / options.tempo;

    const auto notes = singleNotes (writtenAndRead (options, temp.folder.getChildFile ("line.mid")), 3);
    // Stops here on an empty line, because notes.back() below needs at least one note.
    ASSERT_FALSE (notes.empty());

    std::set<int> pitches, velocities;
    int rests = 0, smallMoves = 0;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        EXPECT_GE (n.number, bassLineLowest);
        EXPECT_LE (n.number, bassLineHighest);
        EXPECT_GT (n.off, n.on);
        pitches.insert (n.number);
        velocities.insert (n.velocity);

        if (i > 0)
        {
            // Within a phrase a note follows the last one's step (at most
            // two beats); a phrase ends with one to four beats of rest.
            const double gap = n.on - notes[i - 1].off;
            EXPECT_LE (gap, 6.0 * beat);
            // The gap runs from the last note's end, not its start, so a half-beat note in a
            // two-beat step would leave 1.5 beats and count as a rest as well.
            rests += gap > beat ? 1 : 0;
            // Five semitones, a fourth, up or down; moves across a rest are included.
            smallMoves += std::abs (n.number - notes[i - 1].number) <= 5 ? 1 : 0;
        }
    }

    const double seconds = options.minutes * 60.0;
    EXPECT_LE (notes.back().off, seconds);
    // With four minutes asked for, the last note has to end between 230 and 240 seconds, so the
    // line neither overruns nor gives out early.
    EXPECT_GT (notes.back().off, seconds - 10.0);
    EXPECT_GT ((double) notes.size() / options.minutes, 60.0);   // a busy line, yet
    EXPECT_LT ((double) notes.size() / options.minutes, 240.0);  // one a player could play
    // Integer division: 480 notes give 34, so at least 35 rests would be needed, about one for
    // every 14 notes.
    EXPECT_GT (rests, (int) notes.size() / 14);
    EXPECT_GT (smallMoves, (int) notes.size() / 2);
    EXPECT_GE (pitches.size(), 12u);
    EXPECT_GE (velocities.size(), 30u);
}

TEST (BassLine, StartsWithTheProgramAskedFor)
{
    test::TempFolder temp;

    // A negative program asks for no program change at all.
    for (const int program : { -1, 33 })
    {
        BassLineOptions options;
        options.minutes = 0.2;
        options.program = program;
        const auto sequence = writtenAndRead (options, temp.folder.getChildFile ("line.mid"));

        std::vector<int> programs;
        bool beforeNotes = true;

        for (const auto* event : sequence)
        {
            if (event->message.isProgramChange())
            {
                EXPECT_TRUE (beforeNotes);
                EXPECT_EQ (event->message.getChannel(), options.channel);
                programs.push_back (event->message.getProgramChangeNumber());
            }

            // Updated after the check above and, once a note-on has cleared it, stays false, so a
            // program change later in the line fails.
            beforeNotes = beforeNotes && ! event->message.isNoteOn();
        }

        // Comparing the whole list catches a repeated program change as well as a missing or wrong
        // one.
        EXPECT_EQ (programs, program < 0 ? std::vector<int>() : std::vector<int> { program });
    }
}

TEST (BassLine, TheSeedAloneDecidesTheLine)
{
    test::TempFolder temp;
    // Each call starts from fresh default options, so the seed is the only setting that differs
    // between the files.
    const auto write = [&] (juce::int64 seed, const char* name)
    {
        BassLineOptions options;
        options.minutes = 1.0;
        options.seed = seed;
        const auto file = temp.folder.getChildFile (name);
        EXPECT_TRUE (writeMidiFile (file, makeBassLine (options)));
        return file;
    };

    // Separate names keep all three files on disk for the comparisons.
    const auto a = write (5, "a.mid"), again = write (5, "again.mid"), other = write (6, "other.mid");
    EXPECT_TRUE (a.hasIdenticalContentTo (again));
    EXPECT_FALSE (a.hasIdenticalContentTo (other));
}
