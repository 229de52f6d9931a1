#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace kova
{

/** What a generated bass line holds. */
struct BassLineOptions
{
    double minutes = 29.0;      // no note sounds past this
    juce::int64 seed = 1;       // the same seed gives the same line
    double tempo = 120.0;       // beats per minute
    int channel = 1;
    int program = -1;           // a program change at the start when 0..127
};

/** Lowest and highest notes of a line: E1 and G3. */
constexpr int bassLineLowest = 28, bassLineHighest = 55;

/** A bass line as a one-track Standard MIDI File: phrases of single notes
    from E1 to G3 (never two at once), moving by step, repeat and leap in a
    key that changes now and then, with varied lengths, articulation and
    velocities and a rest between phrases. */
juce::MidiFile makeBassLine (const BassLineOptions& options);

/** Writes a MIDI file (type 1); false when the file cannot be written. */
bool writeMidiFile (const juce::File& file, const juce::MidiFile& midi);

} // namespace kova
