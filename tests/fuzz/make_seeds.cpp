// Writes the fuzz targets' seeds as the instrument itself writes them:
//
//   kova_fuzz_seeds <folder>
//
// <folder>/state: the state a host saves, after each factory preset;
// <folder>/preset: every factory preset saved through the save dialog;
// <folder>/index: the synthesised sample set's "index.json";
// <folder>/photo: the synthesised set's photo, and small copies of it as
// PNG with and without alpha, JPEG and GIF (plain, interlaced, with a
// transparent colour).
//
// Saving a preset goes through a juce::AlertWindow, so this needs a display
// (the test command runs under xvfb-run).

#include "engine/processor.h"
#include "framework/photo_decoder.h"
#include "tests/support/gif_writer.h"
#include "tests/support/x_errors.h"
#include "tools/sample_set_maker.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
    bool writePhotoSeeds (const juce::File& photo, const juce::File& folder)
    {
        const auto picture = zel::readPhotoFile (photo, { 1 << 20, 1 << 20 });

        if (! picture.isValid() || ! photo.copyFileTo (folder.getChildFile ("set.png")))
            return false;

        const auto small = picture.rescaled (40, 40);
        auto translucent = small.createCopy();
        translucent.multiplyAllAlphas (0.5f);

        const auto write = [&] (const char* name, const juce::MemoryBlock& bytes)
        {
            return bytes.getSize() > 0 && folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        };

        const auto encoded = [] (juce::ImageFileFormat&& format, const juce::Image& image)
        {
            juce::MemoryOutputStream out;
            return format.writeImageToStream (image, out) ? out.getMemoryBlock() : juce::MemoryBlock();
        };

        const auto transparent = kova::test::gifPaletteIndex (small.getPixelAt (20, 20));

        return write ("small.png", encoded (juce::PNGImageFormat(), small.convertedToFormat (juce::Image::RGB)))
            && write ("alpha.png", encoded (juce::PNGImageFormat(), translucent))
            && write ("small.jpg", encoded (juce::JPEGImageFormat(), small))
            && write ("small.gif", kova::test::gifFromImage (small))
            && write ("interlaced.gif", kova::test::gifFromImage (small, { true, -1 }))
            && write ("transparent.gif", kova::test::gifFromImage (small, { false, transparent }));
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: kova_fuzz_seeds <folder>\n");
        return 2;
    }

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    // Saved presets land in the documents of a private, empty home.
    auto pattern = (std::filesystem::temp_directory_path() / "kova-seeds-XXXXXX").string();

    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;

    const juce::File home (pattern);
    ::setenv ("HOME", pattern.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    ::setenv ("KOVA_LIB", (pattern + "/none").c_str(), 1);

    kova::test::ignoreXErrors();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            std::fprintf (stderr, "kova_fuzz_seeds needs a display: run it under xvfb-run\n");
            result = 1;
        }
        else
        {
            out.deleteRecursively();

            for (const auto* sub : { "state", "preset", "index", "photo" })
                out.getChildFile (sub).createDirectory();

            KovaProcessor processor;
            auto& presets = processor.presets;

            for (int i = 0; i < (int) presets.factoryPresets.size(); ++i)
            {
                presets.applyPreset (i);

                juce::MemoryBlock state;
                processor.getStateInformation (state);
                out.getChildFile ("state").getChildFile ("state_" + juce::String (i) + ".bin").replaceWithData (state.getData(), state.getSize());

                juce::AlertWindow dialog ("Save", {}, juce::MessageBoxIconType::NoIcon);
                dialog.addTextEditor ("name", "preset_" + juce::String (i));
                presets.savePresetFromDialog (1, dialog, {});
            }

            for (const auto& file : presets.getUserPresetFiles())
                file.copyFileTo (out.getChildFile ("preset").getChildFile (file.getFileName()));

            const auto set = home.getChildFile ("set");

            if (kova::makeSampleSet (set, { 0.05, 1 }) == 0
                || ! set.getChildFile ("index.json").copyFileTo (out.getChildFile ("index").getChildFile ("index.json")))
                result = 1;

            if (presets.getUserPresetFiles().size() != (int) presets.factoryPresets.size())
                result = 1;

            if (! writePhotoSeeds (set.getChildFile ("foto.png"), out.getChildFile ("photo")))
                result = 1;
        }
    }

    home.deleteRecursively();
    return result;
}
