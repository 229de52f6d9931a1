// Renders the editor of a real processor into a PNG file, so the whole
// window can be seen without a display: at a chosen width, on either tab,
// with a sample set, the credits card shown or a note held.

#include "editor/editor_window.h"
#include "tools/offline_render.h"

#include <iostream>

namespace
{
    int usage()
    {
        std::cerr << "usage: kova_snapshot <output.png> [--width 720..1920] [--envelope] [--samples folder]\n"
                     "                     [--credits] [--note midi-note]\n";
        return 2;
    }

    /** Holds a note on the keyboard and renders a quarter second, so the
        meters the editor reads carry its level and pitch. */
    void holdNote (KovaProcessor& processor, int note)
    {
        processor.prepareToPlay (48000.0, 512);
        processor.keyboardState.noteOn (1, note, 0.8f);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 24; ++block)
        {
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::StringArray positional;
    juce::String samples;
    int width = KovaEditor::designWidth, note = -1;
    bool envelope = false, credits = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();

        if (a == "--width" && hasValue)          width = args[++i].getIntValue();
        else if (a == "--samples" && hasValue)   samples = args[++i];
        else if (a == "--note" && hasValue)      note = args[++i].getIntValue();
        else if (a == "--envelope")              envelope = true;
        else if (a == "--credits")               credits = true;
        else if (a.startsWith ("--"))            return usage();
        else                                     positional.add (a);
    }

    if (positional.size() != 1 || width < KovaEditor::minimumWidth || width > KovaEditor::maximumWidth
        || (note != -1 && (note < 0 || note > 127)))
        return usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto output = cwd.getChildFile (positional[0]);

    KovaProcessor processor;

    if (! kova::useSampleSetOption (processor, samples))
        return 1;

    if (note >= 0)
        holdNote (processor, note);

    juce::Image image;
    {
        KovaEditor editor (processor);
        editor.setSize (width, juce::roundToInt ((float) width * 700.0f / 1200.0f));

        // The size is the snapshot's, not the user's: leave the remembered
        // width alone.
        editor.sizeDirty = false;

        if (envelope)
            editor.content->showTab (1);

        if (credits)
            editor.content->credits->show();

        // A few ticks move the string away from its resting phase.
        for (int i = 0; i < 3; ++i)
            editor.tickContent();

        image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }

    output.deleteFile();
    juce::FileOutputStream stream (output);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
