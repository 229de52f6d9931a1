// Synthesises a complete sample set into a folder, so the sampled styles can
// be tried (and rendered, and measured) without recorded takes.
//
//   make_sample_set <folder> [--scale <length factor>] [--takes <per level>]

#include "tools/sample_set_maker.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    kova::SampleSetOptions options;
    juce::String folderArg;

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--scale" && i + 1 < args.size())
            options.lengthScale = args[++i].getDoubleValue();
        else if (args[i] == "--takes" && i + 1 < args.size())
            options.takesPerLevel = args[++i].getIntValue();
        else if (folderArg.isEmpty() && ! args[i].startsWith ("--"))
            folderArg = args[i];
        else
            folderArg = {};
    }

    if (folderArg.isEmpty() || options.lengthScale <= 0.0 || options.takesPerLevel < 1)
    {
        std::cerr << "usage: make_sample_set <folder> [--scale <length factor>] [--takes <per level>]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderArg);
    const int takes = kova::makeSampleSet (folder, options);

    if (takes == 0)
    {
        std::cerr << "could not write the sample set into " << folder.getFullPathName() << "\n";
        return 1;
    }

    std::cout << takes << " takes written to " << folder.getFullPathName() << "\n";
    return 0;
}
