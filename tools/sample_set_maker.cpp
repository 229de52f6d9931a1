/*
 * Synthesises plucked-string takes and writes them to disk with an index that describes them.
 * makeSampleSet walks mode, root, level and take, passes each combination to pluck for a mono
 * buffer, and hands that to writeAudioFile, which gets its writer from createAudioFileWriter. Each
 * written take also becomes an index entry, and index.json is saved last, after the files it
 * refers to. One random generator runs through the whole set, so the order of the loops is part of
 * the result.
 */
#include "tools/sample_set_maker.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <complex>

namespace kova
{

std::unique_ptr<juce::AudioFormatWriter> createAudioFileWriter (const juce::File& file, double sampleRate, int numChannels)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    auto* format = formats.findFormatForFileExtension (file.getFileExtension());

    // createDirectory also succeeds for a folder that exists already, and this call is what makes
    // the mode subfolders of a sample set.
    if (format == nullptr || ! file.getParentDirectory().createDirectory())
        return nullptr;

    const auto depths = format->getPossibleBitDepths();
    const int bits = depths.contains (24) ? 24 : depths.getFirst();

    // A JUCE file output stream opens an existing file at its end, so without the delete new audio
    // would land after the old data.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return nullptr;

    // The writer takes the stream over only on success; on failure the unique_ptr still holds it
    // and closes it.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate,
                                                                              (unsigned int) numChannels,
                                                                              bits, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns the stream now

    return writer;
}

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // The writer lives until the return, and its destruction completes the file.
    const auto writer = createAudioFileWriter (file, sampleRate, audio.getNumChannels());
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

namespace
{
    // The index's "sr" and the default rate of writeAudioFile repeat this value, so all three must
    // change together.
    constexpr double rate = 44100.0;

    struct TakeShape
    {
        double seconds;       // duration before lengthScale
        double decay;         // time constant of the fundamental, seconds
        double attackNoise;   // level of the pick's noise burst
        double pluckPoint;    // where along the string it is plucked, 0..1
    };

    // A plucked string as a sum of decaying, slightly stretched partials:
    // higher partials die faster, louder plucks are brighter.
    juce::AudioBuffer<float> pluck (int root, float loudness, const TakeShape& shape,
                                    double lengthScale, juce::Random& random)
    {
        // lengthScale changes the duration but not the decay, so a shorter take is cut off earlier
        // in its ringing. The minimum of 64 frames leaves room for both fades: 32 in, then 16 out
        // starting at frame 48.
        const int frames = juce::jmax (64, (int) (shape.seconds * lengthScale * rate));
        juce::AudioBuffer<float> out (1, frames);
        out.clear();
        auto* y = out.getWritePointer (0);

        // Equal temperament around A = 440 Hz at note 69: root 28 gives about 41.2 Hz, root 55
        // about 196 Hz.
        const double f0 = 440.0 * std::pow (2.0, (root - 69) / 12.0);
        // Ratio between successive partials, 0.63 at loudness 0.2 and 0.95 at 1.0. It stays below
        // 1 for loudness up to 1, so the partials keep shrinking.
        const double brightness = 0.55 + 0.4 * loudness;

        for (int k = 1; k <= 48; ++k)
        {
            const double f = f0 * k * std::sqrt (1.0 + 0.00012 * k * k);

            // Stops short of half the sample rate, where partials would alias. Frequencies rise
            // with k, so the rest can be skipped too.
            if (f > 0.45 * rate)
                break;

            // Partials with a node at the plucking point vanish: at 0.25, k = 4 gives sin(pi) = 0.
            const double amplitude = std::sin (k * juce::MathConstants<double>::pi * shape.pluckPoint)
                                     * std::pow (brightness, k - 1) / k;
            const double tau = shape.decay / (1.0 + 0.35 * (k - 1));
            // Multiplying by this number turns z by one sample of phase and shrinks it by one
            // sample of decay, which saves a sine and an exponential per sample. With tau = 2.2 s,
            // z falls to 1/e after 97020 samples.
            const std::complex<double> step = std::polar (std::exp (-1.0 / (tau * rate)),
                                                          juce::MathConstants<double>::twoPi * f / rate);
            std::complex<double> z = std::polar (amplitude, random.nextDouble() * juce::MathConstants<double>::twoPi);

            for (int i = 0; i < frames; ++i)
            {
                y[i] += (float) z.imag();
                z *= step;
            }
        }

        // 12 ms, or 529 samples, over which the noise falls linearly to nothing.
        const int noiseFrames = (int) (0.012 * rate);

        for (int i = 0; i < juce::jmin (noiseFrames, frames); ++i)
            y[i] += (float) (shape.attackNoise * (1.0 - (double) i / noiseFrames) * (random.nextDouble() * 2.0 - 1.0));

        // A short fade-in against clicks and a fade-out so every take ends in silence.
        const int fadeIn = 32, fadeOut = juce::jmin (frames / 4, (int) (0.03 * rate));
        out.applyGainRamp (0, fadeIn, 0.0f, 1.0f);
        out.applyGainRamp (frames - fadeOut, fadeOut, 1.0f, 0.0f);

        // Measured after the fades, so the finished peak is 0.9 times the loudness: 0.18, 0.45 and
        // 0.9 for the three levels. The check avoids dividing by zero on a silent buffer.
        const float peak = out.getMagnitude (0, frames);

        if (peak > 0.0f)
            out.applyGain (0.9f * loudness / peak);

        return out;
    }

    juce::Image makePhoto()
    {
        juce::Image image (juce::Image::RGB, 256, 256, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a2418), 0, 0,
                                                 juce::Colour (0xff0e0b0a), 256, 256, false));
        g.fillAll();
        g.setColour (juce::Colour (0xffc98a5e));
        g.fillEllipse (88, 48, 80, 96);
        // Reaches down to y = 270, so the image's lower edge crops it.
        g.fillRoundedRectangle (52, 150, 152, 120, 60);
        g.setColour (juce::Colour (0xffff8a4c).withAlpha (0.5f));
        g.drawRect (image.getBounds(), 6);
        return image;
    }

    // juce::String's plain char constructor expects ASCII, so accented text has to be decoded
    // explicitly.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    juce::var makeCredit()
    {
        auto* credit = new juce::DynamicObject();
        credit->setProperty ("name", utf8 ("Martín Olivera"));
        credit->setProperty ("instrument", utf8 ("Bajo eléctrico de cuatro cuerdas"));
        credit->setProperty ("bio", utf8 ("Muestras sintetizadas de cuerda pulsada, hechas para probar los estilos "
                                    "grabados sin tomas reales. Tres dinámicas por nota, de Mi1 a Sol3."));
        credit->setProperty ("social", "@kova.muestras");
        credit->setProperty ("social_url", "https://example.com/kova");
        credit->setProperty ("city", "Montevideo");
        // Must match the file name makeSampleSet gives the picture.
        credit->setProperty ("photo", "foto.png");
        return credit;
    }
}

int makeSampleSet (const juce::File& folder, const SampleSetOptions& options)
{
    if (! folder.createDirectory())
        return 0;

    struct Mode
    {
        // Serves both as the subfolder of the takes and as the mode's key in the index.
        const char* key;
        TakeShape shape;
    };

    const Mode modes[] = {
        { "largo", { 4.0, 2.2, 0.05, 0.22 } },
        { "corto", { 0.6, 0.22, 0.08, 0.18 } },
        { "real",  { 1.5, 0.9, 0.18, 0.12 } },
    };

    const int roots[] = { 28, 31, 34, 37, 40, 43, 46, 49, 52, 55 };  // E1 .. G3
    const float levels[] = { 0.2f, 0.5f, 1.0f };
    // Runs parallel to levels: the same index picks the loudness of a take and the "dyn" value
    // stored for it.
    const float dyns[] = { -4.0f, 0.0f, 4.0f };  // the velocity targets of soft, medium and hard notes

    // The fixed seed makes runs with equal options produce the same takes. An added draw, or
    // another loop order, changes every take after it.
    juce::Random random (20240611);
    juce::Array<juce::var> modeList;
    int written = 0;

    for (const auto& mode : modes)
    {
        juce::Array<juce::var> samples;

        for (const int root : roots)
        {
            for (int level = 0; level < 3; ++level)
            {
                // Zero or a negative takesPerLevel still gives one take. The defaults make 3 modes
                // x 10 roots x 3 levels = 90 files.
                for (int take = 0; take < juce::jmax (1, options.takesPerLevel); ++take)
                {
                    // For example "largo/28_E1_d0_1.wav": levels count from 0, takes from 1. The
                    // path is relative to the set's folder and goes into the index unchanged.
                    const auto name = juce::String (mode.key) + "/" + juce::String (root) + "_"
                                      + juce::MidiMessage::getMidiNoteName (root, true, true, 4)
                                      + "_d" + juce::String (level) + "_" + juce::String (take + 1) + ".wav";

                    const auto audio = pluck (root, levels[level], mode.shape, options.lengthScale, random);

                    if (! writeAudioFile (folder.getChildFile (name), audio))
                        return 0;

                    auto* entry = new juce::DynamicObject();
                    entry->setProperty ("root", root);
                    entry->setProperty ("dyn", dyns[level]);
                    entry->setProperty ("f", name);
                    // The var made here holds a counted reference, which keeps the entry alive
                    // without a delete.
                    samples.add (entry);
                    ++written;
                }
            }
        }

        auto* modeObject = new juce::DynamicObject();
        modeObject->setProperty ("key", mode.key);
        modeObject->setProperty ("samples", samples);
        modeList.add (modeObject);
    }

    const auto photoFile = folder.getChildFile ("foto.png");
    // Removed first for the same reason as an audio file: the stream would append to it.
    photoFile.deleteFile();

    if (auto photo = photoFile.createOutputStream(); photo == nullptr
        || ! juce::PNGImageFormat().writeImageToStream (makePhoto(), *photo))
        return 0;

    auto* index = new juce::DynamicObject();
    index->setProperty ("sr", 44100);
    index->setProperty ("credit", makeCredit());
    index->setProperty ("modes", modeList);

    if (! folder.getChildFile ("index.json").replaceWithText (juce::JSON::toString (juce::var (index))))
        return 0;

    return written;
}

} // namespace kova
