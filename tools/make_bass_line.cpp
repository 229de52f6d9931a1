// Writes a bass line as a Standard MIDI File, so renders and benchmarks can
// play a realistic line without MIDI from elsewhere.
//
//   make_bass_line <output.mid> [--minutes m] [--seed n] [--tempo bpm] [--program 0..127]

#include "tools/bass_line_maker.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    kova::BassLineOptions options;
    juce::String outputArg;
    bool valid = true;

    // Unknown options, a second file name and an option missing its value all reach the last
    // branch. Nothing sets valid back to true, so one mistake is enough to refuse the whole line.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();

        if (a == "--minutes" && hasValue)        options.minutes = args[++i].getDoubleValue();
        else if (a == "--seed" && hasValue)      options.seed = args[++i].getLargeIntValue();
        else if (a == "--tempo" && hasValue)     options.tempo = args[++i].getDoubleValue();
        else if (a == "--program" && hasValue)   options.program = args[++i].getIntValue();
        else if (outputArg.isEmpty() && ! a.startsWith ("--")) outputArg = a;
        else valid = false;
    }

    // Minutes or tempo that are not numbers parse as 0 and are refused here. A program of -1
    // passes along with the MIDI range 0 to 127.
    if (! valid || outputArg.isEmpty() || options.minutes <= 0.0 || options.tempo < 20.0 || options.tempo > 400.0
        || options.program < -1 || options.program > 127)
    {
        std::cerr << "usage: make_bass_line <output.mid> [--minutes m] [--seed n] [--tempo bpm] [--program 0..127]\n";
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (outputArg);
    const auto midi = kova::makeBassLine (options);

    if (! kova::writeMidiFile (output, midi))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    // Counts note-ons in the first track, which must exist because it is dereferenced. By default
    // isNoteOn() is false at velocity 0, so releases written that way are not counted as notes.
    int notes = 0;

    for (const auto* event : *midi.getTrack (0))
        notes += event->message.isNoteOn() ? 1 : 0;

    std::cout << notes << " notes written to " << output.getFullPathName() << "\n";
    return 0;
}
