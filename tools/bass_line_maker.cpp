/*
 * Composes a random bass line as a MIDI file in memory and writes MIDI files to disk. One
 * generator, seeded from the options, makes the choices in sequence, so adding, removing or
 * reordering a draw changes the line that a seed gives. Phrases wander over a key's notes by
 * position in the scale, and the key is drawn anew after several phrases. The line ends at the
 * first note that would not finish within the requested time.
 */
#include "tools/bass_line_maker.h"

#include <cmath>
#include <vector>

namespace kova
{
namespace
{
    constexpr int ticksPerBeat = 480;
    constexpr int sixteenth = ticksPerBeat / 4;

    /** Every note of a scale on a root inside the bass range, ascending. */
    std::vector<int> scaleNotes (int root, const std::vector<int>& steps)
    {
        std::vector<int> notes;

        // Starts an octave below the root and lets the range check drop what does not fit. The
        // steps ascend and stay under 12, so the result is sorted without further work.
        for (int octave = -1; octave <= 3; ++octave)
            for (const int step : steps)
                if (const int note = root + 12 * octave + step; note >= bassLineLowest && note <= bassLineHighest)
                    notes.push_back (note);

        return notes;
    }

    template <typename T>
    const T& pickOne (juce::Random& random, const std::vector<T>& choices)
    {
        // The list must not be empty, since there would be no valid index to draw.
        return choices[(size_t) random.nextInt ((int) choices.size())];
    }

    /** A position in the scale after one melodic move: mostly steps and
        repeats, sometimes a wider leap, an octave or a return home. */
    int nextIndex (juce::Random& random, int index, int home, int notesPerOctave)
    {
        // Both values are drawn before the choice, so each move uses up the same number of draws.
        // The result may lie outside the scale and has to go through reflect().
        const float move = random.nextFloat();
        const int direction = random.nextBool() ? 1 : -1;

        if (move < 0.2f)  return index;
        if (move < 0.6f)  return index + direction;
        if (move < 0.75f) return index + 2 * direction;
        if (move < 0.88f) return index + notesPerOctave * direction;
        return home;
    }

    /** Keeps a scale position inside the range by turning back at its ends. */
    int reflect (int index, int size)
    {
        if (index < 0)
            index = -index;

        // Mirrors around the last position: with 20 notes, 21 becomes 17. The final limit catches
        // a leap too wide for one reflection.
        if (index >= size)
            index = 2 * (size - 1) - index;

        return juce::jlimit (0, size - 1, index);
    }

    struct Key
    {
        std::vector<int> notes;
        int home = 0;
        int notesPerOctave = 5;
    };

    Key pickKey (juce::Random& random)
    {
        static const std::vector<int> roots { 28, 30, 31, 33, 35 }; // E, F#, G, A, B
        static const std::vector<std::vector<int>> scales { { 0, 3, 5, 7, 10 },           // minor pentatonic
                                                            { 0, 2, 3, 5, 7, 9, 10 },     // dorian
                                                            { 0, 2, 4, 5, 7, 9, 11 } };   // major
        const int root = pickOne (random, roots);
        const auto& scale = pickOne (random, scales);

        Key key;
        key.notes = scaleNotes (root, scale);
        key.notesPerOctave = (int) scale.size();

        // Home is the position of the root itself, not of its octaves.
        for (size_t i = 0; i < key.notes.size(); ++i)
            if (key.notes[i] == root)
                key.home = (int) i;

        return key;
    }
}

juce::MidiFile makeBassLine (const BassLineOptions& options)
{
    juce::Random random (options.seed);
    const int channel = juce::jlimit (1, 16, options.channel);
    // Minutes times tempo gives beats: 2 minutes at 120 are 240 beats, or 115200 ticks.
    const auto endTick = (juce::int64) std::floor (options.minutes * options.tempo * ticksPerBeat);

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::textMetaEvent (3, "Bass"), 0.0);
    // MIDI stores the tempo as microseconds per quarter note, so 120 becomes 500000.
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / options.tempo)), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    if (juce::isPositiveAndBelow (options.program, 128))
        track.addEvent (juce::MidiMessage::programChange (channel, options.program), 0.0);

    // Repeated entries act as weights: four draws in ten give an eighth, three a quarter.
    static const std::vector<int> stepsInSixteenths { 2, 2, 2, 2, 1, 4, 4, 4, 6, 8 };
    Key key = pickKey (random);
    int phrasesLeftInKey = 6 + random.nextInt (5);
    juce::int64 tick = 0;
    bool full = false;

    while (! full)
    {
        if (phrasesLeftInKey-- == 0)
        {
            key = pickKey (random);
            phrasesLeftInKey = 6 + random.nextInt (5);
        }

        const int notesInPhrase = 4 + random.nextInt (9);
        const int phraseVelocity = 64 + random.nextInt (41);
        const float articulation = 0.5f + 0.45f * random.nextFloat(); // staccato to nearly legato
        // Three phrases in ten start an octave above home.
        int index = random.nextFloat() < 0.3f ? reflect (key.home + key.notesPerOctave, (int) key.notes.size()) : key.home;

        for (int n = 0; n < notesInPhrase; ++n)
        {
            const int step = pickOne (random, stepsInSixteenths) * sixteenth;
            const float gate = juce::jlimit (0.3f, 0.95f, articulation + 0.1f * (random.nextFloat() - 0.5f));
            // The gate stays at or below 0.95 and the minimum is half a sixteenth, so a note ends
            // before the next one starts. A sixteenth with gate 0.3 would last 36 ticks and is
            // raised to 60.
            const int length = std::max (sixteenth / 2, (int) std::lround ((float) step * gate));

            // Tests the note's end, not its start, so no note is cut off by the time limit.
            if (tick + length > endTick)
            {
                full = true;
                break;
            }

            // The first note of a phrase and notes on a beat are played louder.
            const bool accent = n == 0 || tick % ticksPerBeat == 0;
            const int velocity = juce::jlimit (20, 127, phraseVelocity + (accent ? 10 : 0) + random.nextInt (17) - 8);
            const int note = key.notes[(size_t) index];

            track.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), (double) tick);
            track.addEvent (juce::MidiMessage::noteOff (channel, note), (double) (tick + length));

            tick += step;
            index = reflect (nextIndex (random, index, key.home, key.notesPerOctave), (int) key.notes.size());
        }

        tick += (2 + random.nextInt (7)) * 2 * sixteenth; // one to four beats of rest
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerBeat);
    file.addTrack (track);
    return file;
}

bool writeMidiFile (const juce::File& file, const juce::MidiFile& midi)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    // The stream would otherwise append to an existing file.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! midi.writeTo (stream, 1))
        return false;

    // Flushed before the status is read, so that an error in writing the buffered rest is reported
    // too.
    stream.flush();
    return stream.getStatus().wasOk();
}

} // namespace kova
