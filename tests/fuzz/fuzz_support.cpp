/*
 * Gives the fuzz targets one processor to work on, set up once per process in a temporary home
 * folder with a small generated sample set. A target can reset that processor, feed it its input,
 * then have it play a fixed phrase while parameters and output are checked for values that are not
 * finite. The environment must exist before the processor, because the environment variables it
 * sets have to be in place first; the accessors see to that themselves. Any failure aborts, so
 * that the fuzzer records the input.
 */
#include "tests/fuzz/fuzz_support.h"
#include "tools/offline_render.h"
#include "tools/sample_set_maker.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kova::fuzz
{

namespace
{
    // Declared ahead because removeFolder, inside the class, calls environment().
    struct Environment;
    Environment& environment();

    struct Environment
    {
        Environment()
        {
            // mkdtemp replaces the six X characters in this string in place, so pattern holds the
            // real folder name from then on.
            auto pattern = (std::filesystem::temp_directory_path() / "kova-fuzz-XXXXXX").string();

            if (::mkdtemp (pattern.data()) == nullptr)
                fail ("no temporary folder");

            work = juce::File (pattern);
            ::setenv ("HOME", pattern.c_str(), 1);
            ::setenv ("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);

            const auto library = work.getChildFile ("lib");

            if (makeSampleSet (library, { 0.05, 1 }) == 0)
                fail ("no sample set");

            ::setenv ("KOVA_LIB", library.getFullPathName().toRawUTF8(), 1);
            // Needs the finished library, whose index supplies the file names. The exit handler is
            // registered last, when work already points at the folder to remove.
            makeSetFolder (library);
            std::atexit (removeFolder);
        }

        // JUCE and the processor are left standing at exit (their statics
        // go in an order of their own); only the folder is removed.
        static void removeFolder() { environment().work.deleteRecursively(); }

        // Builds a set folder with a file for each name in the library's index. The names are
        // links to one short take, so a complete set costs a single 256-sample file.
        void makeSetFolder (const juce::File& library)
        {
            set = work.getChildFile ("set");
            const auto take = set.getChildFile ("t.wav");

            juce::AudioBuffer<float> audio (1, 256);

            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (0, i, 0.5f * std::sin (0.07f * (float) i));

            if (! set.createDirectory() || ! writeAudioFile (take, audio))
                fail ("no take");

            juce::Image photo (juce::Image::RGB, 8, 8, true);

            if (auto out = set.getChildFile ("foto.png").createOutputStream())
                juce::PNGImageFormat().writeImageToStream (photo, *out);

            const auto index = juce::JSON::parse (library.getChildFile ("index.json"));

            if (auto* modes = index.getProperty ("modes", {}).getArray())
            {
                for (const auto& mode : *modes)
                {
                    if (auto* samples = mode.getProperty ("samples", {}).getArray())
                    {
                        for (const auto& entry : *samples)
                        {
                            // A name may contain a subfolder, so the link's parent is created
                            // first. An existing link is overwritten, which lets the same name
                            // occur more than once in the index.
                            const auto link = set.getChildFile (entry.getProperty ("f", {}).toString());
                            link.getParentDirectory().createDirectory();
                            take.createSymbolicLink (link, true);
                        }
                    }
                }
            }
        }

        // Declared first so that JUCE is running before the constructor body uses files, audio and
        // images.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        juce::File work, set;
    };

    Environment& environment()
    {
        static auto* e = new Environment();
        return *e;
    }

    juce::MidiMessageSequence phrase()
    {
        // Overlapping notes (mono stack, legato, slide and polyphony all
        // see something), a bend, the wheel and the two "all off"
        // controllers, within 60 ms.
        juce::MidiMessageSequence s;
        // Times are in seconds. Note 47 begins at 8 ms while 40 is held and ends at 20 ms, so a
        // mono voice has to return to 40. Note 28 then overlaps the end of 40 at 30 ms.
        s.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 110), 0.0);
        s.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 0.004);
        s.addEvent (juce::MidiMessage::noteOn (1, 47, (juce::uint8) 60), 0.008);
        s.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0.012);
        s.addEvent (juce::MidiMessage::noteOff (1, 47), 0.02);
        s.addEvent (juce::MidiMessage::noteOn (1, 28, (juce::uint8) 127), 0.024);
        s.addEvent (juce::MidiMessage::noteOff (1, 40), 0.03);
        s.addEvent (juce::MidiMessage::noteOff (1, 28), 0.04);
        s.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0.05);
        s.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 0.06);
        return s;
    }
}

// Aborting gives the fuzzer a crash to record, and the flush gets the message out first. Exit
// handlers do not run on abort, so the temporary folder remains after a finding.
void fail (const char* what)
{
    std::fprintf (stderr, "kova fuzz finding: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

void initialise()
{
    environment();
    processor();
}

juce::File workFolder()
{
    return environment().work;
}

juce::File setFolder()
{
    return environment().set;
}

KovaProcessor& processor()
{
    environment();
    static auto* p = new KovaProcessor();
    // Loading is waited for once and the result is remembered, so later calls cost almost nothing.
    // Without this wait the first inputs could run before there were any samples to play.
    static const bool loaded = waitForLoader (*p) && p->library->current.load() != nullptr;

    if (! loaded)
        fail ("the sample set did not load");

    return *p;
}

void resetProcessor()
{
    // The processor is shared by all inputs of a run, so whatever one input changed would carry
    // over into the next without this.
    auto& p = processor();
    p.selectStateSlot (0);
    p.presets.applyPreset (1);
}

void playAndCheck()
{
    auto& p = processor();

    // Parameters are checked before rendering, so that a NaN or infinity in one is reported as
    // such and not as the bad output it may cause.
    for (auto* parameter : p.getParameters())
        if (! std::isfinite (parameter->getValue()))
            fail ("a parameter holds a value that is not finite");

    // A tail of 20 ms after the 60 ms phrase keeps each input short.
    OfflineRenderSettings settings;
    settings.blockSize = 128;
    settings.tailSeconds = 0.02;

    static const auto notes = phrase();
    const auto out = renderOffline (p, notes, settings);

    for (int c = 0; c < out.getNumChannels(); ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (! std::isfinite (out.getSample (c, i)))
                fail ("an output sample is not finite");
}

} // namespace kova::fuzz
