#pragma once

// Helpers shared by the sound tests: small sample sets written by the test
// itself, a default snapshot, and measurements of rendered audio.

#include "engine/processor.h"
#include "tools/offline_render.h"
#include "tools/sample_set_maker.h"

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace kova::test
{

/** One take of a test set: a steady sine at its root's own pitch, so the
    played pitch can be measured exactly. */
struct SineTake
{
    const char* mode;   // "largo", "corto" or "real"
    int root;
    float dyn;
    double seconds;
};

/** Writes "index.json" and one WAV file per take into the folder. */
inline bool writeSineSet (const juce::File& folder, const std::vector<SineTake>& takes)
{
    folder.createDirectory();
    juce::Array<juce::var> modes;

    for (const char* key : { "largo", "corto", "real" })
    {
        juce::Array<juce::var> samples;
        int index = 0;

        for (const auto& take : takes)
        {
            if (juce::String (take.mode) != key)
                continue;

            const int frames = (int) (take.seconds * 44100.0);
            juce::AudioBuffer<float> audio (1, frames);
            const double f = 440.0 * std::pow (2.0, (take.root - 69) / 12.0);

            for (int i = 0; i < frames; ++i)
                audio.setSample (0, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * f * i / 44100.0)));

            const auto name = juce::String (key) + "_" + juce::String (index++) + ".wav";

            if (! writeAudioFile (folder.getChildFile (name), audio, 44100.0))
                return false;

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("root", take.root);
            entry->setProperty ("dyn", take.dyn);
            entry->setProperty ("f", name);
            samples.add (juce::var (entry));
        }

        auto* mode = new juce::DynamicObject();
        mode->setProperty ("key", key);
        mode->setProperty ("samples", samples);
        modes.add (juce::var (mode));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("sr", 44100);
    root->setProperty ("modes", modes);
    return folder.getChildFile ("index.json").replaceWithText (juce::JSON::toString (juce::var (root)));
}

/** A take laid out as the loader lays it out: one zero before, three after,
    and a level curve over blocks of 441 samples. */
inline Sample makeTake (int length, int root, const std::function<float (int)>& value)
{
    Sample s;
    s.root = root;
    s.length = length;
    s.data.assign ((size_t) length + 4, 0.0f);

    for (int i = 0; i < length; ++i)
        s.data[(size_t) i + 1] = value (i);

    for (int b = 0; b < length; b += Sample::blockSize)
    {
        const int n = std::min (Sample::blockSize, length - b);
        double sum = 0.0;

        for (int i = 0; i < n; ++i)
            sum += (double) value (b + i) * value (b + i);

        s.rms.push_back ((float) std::sqrt (sum / n));
        s.peakRms = std::max (s.peakRms, s.rms.back());
    }

    return s;
}

inline Sample constantTake (int length, float value = 0.5f, int root = 45)
{
    return makeTake (length, root, [value] (int) { return value; });
}

/** A loaded set held in memory with the given "Largo" and "Corto" takes;
    the "Largo" ones also serve the notes the others leave. */
inline std::unique_ptr<LibraryData> sampleSet (std::vector<Sample> largo, std::vector<Sample> corto)
{
    auto set = std::make_unique<LibraryData>();
    set->modes[0] = std::move (largo);
    set->modes[1] = std::move (corto);
    set->buildNoteMaps();
    set->ok = true;
    return set;
}

/** A loaded set held in memory with the given "Largo" takes, which also
    serve "Corto" and "Bass Real" notes. */
inline std::unique_ptr<LibraryData> largoSet (std::vector<Sample> takes)
{
    return sampleSet (std::move (takes), {});
}

/** A random stream: notes, overlapping and not, with bends, the modulation
    wheel and now and then all-notes-off, at most maxGap seconds apart; time
    stamps in seconds. */
inline juce::MidiMessageSequence randomMidi (unsigned seed, double seconds, int lowNote = 20, int highNote = 100,
                                             double maxGap = 0.2)
{
    std::mt19937 random (seed);
    juce::MidiMessageSequence seq;

    for (double t = 0.0; t < seconds; t += maxGap * (double) (1 + random() % 100) / 100.0)
    {
        const int kind = (int) (random() % 24);
        const int note = lowNote + (int) (random() % (unsigned) (highNote - lowNote));

        if (kind < 10)
            seq.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random() % 127)), t);
        else if (kind < 19)
            seq.addEvent (juce::MidiMessage::noteOff (1, note), t);
        else if (kind < 21)
            seq.addEvent (juce::MidiMessage::pitchWheel (1, (int) (random() % 16384)), t);
        else if (kind < 23)
            seq.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (random() % 128)), t);
        else
            seq.addEvent (juce::MidiMessage::controllerEvent (1, random() % 2 ? 120 : 123, 0), t);
    }

    seq.sort();
    return seq;
}

/** A sequence cut into the MIDI buffers of consecutive blocks, made ahead so
    that filling them is not part of what is measured. */
inline std::vector<juce::MidiBuffer> midiBlocks (const juce::MidiMessageSequence& sequence, double sampleRate, int blockSize)
{
    const auto blocks = eventSample (sequence.getEndTime(), sampleRate) / blockSize + 1;
    std::vector<juce::MidiBuffer> result ((size_t) blocks);

    for (const auto* event : sequence)
    {
        const auto at = eventSample (event->message.getTimeStamp(), sampleRate);
        result[(size_t) (at / blockSize)].addEvent (event->message, (int) (at % blockSize));
    }

    return result;
}

/** The parameters' default values with a few chosen ones; the envelope is a
    plain gate (no delay, no attack, full sustain). */
inline ParamSnapshot defaultSnapshot (int style = 2)
{
    ParamSnapshot s;
    s.style = style;
    return s;
}

/** Demodulates x around f at a window centred on `centre` (Hann window). */
inline std::complex<double> demodulate (const float* x, int centre, int halfWidth, double f, double sampleRate)
{
    std::complex<double> sum;

    for (int i = -halfWidth; i < halfWidth; ++i)
    {
        const double w = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * i / halfWidth);
        const double t = (centre + i) / sampleRate;
        sum += (double) x[centre + i] * w * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * t);
    }

    return sum;
}

/** The frequency of the partial near `expected` in x[start, start + length),
    from the phase advance of its demodulated signal: first over a short
    span (unambiguous over +-50 Hz), then over the whole span. */
inline double measureFrequency (const float* x, int start, int length, double sampleRate, double expected)
{
    const int halfWidth = std::min ((int) (0.1 * sampleRate), length / 4);
    const auto phaseStep = [&] (int from, int to, double f)
    {
        return std::arg (demodulate (x, to, halfWidth, f, sampleRate) * std::conj (demodulate (x, from, halfWidth, f, sampleRate)));
    };

    const int first = start + halfWidth;
    const int shortSpan = (int) (0.01 * sampleRate);
    double f = expected + phaseStep (first, first + shortSpan, expected) * sampleRate / (2.0 * juce::MathConstants<double>::pi * shortSpan);

    const int longSpan = length - 2 * halfWidth - 1;
    f += phaseStep (first, first + longSpan, f) * sampleRate / (2.0 * juce::MathConstants<double>::pi * longSpan);
    return f;
}

inline double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

inline double midiToHz (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

inline float rms (const float* x, int length)
{
    double sum = 0.0;

    for (int i = 0; i < length; ++i)
        sum += (double) x[i] * x[i];

    return length > 0 ? (float) std::sqrt (sum / length) : 0.0f;
}

/** A temporary folder, removed again at the end of the test. */
struct TempFolder
{
    juce::TemporaryFile temp;
    juce::File folder { temp.getFile() };

    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

/** Steps a voice until it stops; the number of steps taken, or -1. */
template <typename Voice, typename Step>
inline int stepsUntilInactive (Voice& voice, Step&& step, int limit)
{
    for (int i = 0; i < limit; ++i)
    {
        step();

        if (! voice.active)
            return i + 1;
    }

    return -1;
}

} // namespace kova::test
