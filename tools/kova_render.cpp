// Renders a Standard MIDI File through the instrument offline into a WAV
// file, so that it can be heard and measured without an audio device.

#include "tools/offline_render.h"
#include "tools/sample_set_maker.h"

#include <iostream>

namespace
{
    int usage()
    {
        std::cerr << "usage: kova_render <input.mid> <output.wav> [--rate Hz] [--block samples]\n"
                     "                   [--preset index|name] [--set id=value]... [--samples folder]\n"
                     "                   [--tail seconds] [--mono]\n";
        return 2;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::StringArray positional;
    juce::StringArray overrides;
    juce::String preset, samples;
    kova::OfflineRenderSettings settings;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();

        if (a == "--rate" && hasValue)           settings.sampleRate = args[++i].getDoubleValue();
        else if (a == "--block" && hasValue)     settings.blockSize = args[++i].getIntValue();
        else if (a == "--preset" && hasValue)    preset = args[++i];
        else if (a == "--set" && hasValue)       overrides.add (args[++i]);
        else if (a == "--samples" && hasValue)   samples = args[++i];
        else if (a == "--tail" && hasValue)      settings.tailSeconds = args[++i].getDoubleValue();
        else if (a == "--mono")                  settings.numChannels = 1;
        else if (a.startsWith ("--"))            return usage();
        else                                     positional.add (a);
    }

    if (positional.size() != 2 || settings.sampleRate < 8000.0 || settings.blockSize < 1)
        return usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto input = cwd.getChildFile (positional[0]);
    const auto output = cwd.getChildFile (positional[1]);

    juce::MidiMessageSequence sequence;

    if (! kova::readMidiFile (input, sequence))
    {
        std::cerr << "cannot read MIDI file " << input.getFullPathName() << "\n";
        return 1;
    }

    KovaProcessor processor;

    if (samples.isNotEmpty())
    {
        const auto folder = cwd.getChildFile (samples);

        if (! kova::loadSampleSet (processor, folder))
        {
            std::cerr << "cannot load the sample set in " << folder.getFullPathName() << "\n";
            return 1;
        }
    }
    else
    {
        kova::waitForLoader (processor);
    }

    if (preset.isNotEmpty() && ! kova::applyFactoryPreset (processor, preset))
    {
        std::cerr << "no factory preset " << preset << "\n";
        return 1;
    }

    for (const auto& o : overrides)
    {
        if (! kova::applyParameterOverride (processor, o))
        {
            std::cerr << "bad parameter setting " << o << "\n";
            return 1;
        }
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto audio = kova::renderOffline (processor, sequence, settings);
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    if (! kova::writeAudioFile (output, audio, settings.sampleRate))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    const double duration = audio.getNumSamples() / settings.sampleRate;
    std::cout << "rendered " << duration << " s in " << wallSeconds << " s ("
              << (wallSeconds > 0.0 ? duration / wallSeconds : 0.0) << "x real time)"
              << ", takes: " << (processor.library->current.load() != nullptr ? processor.library->current.load()->count : 0)
              << "\n";
    return 0;
}
