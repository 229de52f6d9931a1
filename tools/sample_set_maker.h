#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace kova
{

/** A writer into a new audio file whose format the file's extension picks
    (".wav", ".aif"/".aiff", ".flac", ".ogg"), at 24 bits where the format
    allows it; a file already there is replaced. Null when the format is
    unknown or the file cannot be made. */
std::unique_ptr<juce::AudioFormatWriter> createAudioFileWriter (const juce::File& file, double sampleRate, int numChannels);

/** Writes a buffer as an audio file through createAudioFileWriter. Returns
    false when no writer could be made or writing failed. */
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate = 44100.0);

/** How much a synthesised sample set holds. */
struct SampleSetOptions
{
    double lengthScale = 1.0;   // stretches every take's duration
    int takesPerLevel = 1;      // alternative takes of each root and level
};

/** Synthesises a complete sample set for the three sampled modes into a
    folder: decaying plucked-string takes at several roots from E1 to G3 in
    three dynamic levels, short takes, "Bass Real" takes whose roots have
    Largo partners, credits and a photo, all described by "index.json".
    Returns the number of takes written, or 0 when the folder could not be
    filled. */
int makeSampleSet (const juce::File& folder, const SampleSetOptions& options = {});

} // namespace kova
