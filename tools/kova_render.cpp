// Renders a Standard MIDI File through the instrument offline into a WAV
// file, so that it can be heard and measured without an audio device. The
// file is written as the render goes, so a render of any length needs no
// more memory than a short one.

#include "tools/offline_render.h"
#include "tools/sample_set_maker.h"

#include <cstdio>
#include <iomanip>
#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
    // Returns 2 so that callers can write "return usage()": a bad command line exits with 2, while
    // work that fails later exits with 1.
    int usage()
    {
        std::cerr << "usage: kova_render <input.mid> <output.wav> [--rate Hz] [--block samples]\n"
                     "                   [--preset index|name] [--set id=value]... [--samples folder]\n"
                     "                   [--tail seconds] [--mono]\n";
        return 2;
    }

    bool stderrIsTerminal()
    {
       #if JUCE_WINDOWS
        return _isatty (_fileno (stderr)) != 0;
       #else
        return isatty (fileno (stderr)) != 0;
       #endif
    }

    /** A carriage-return progress line on stderr, for renders long enough to
        wait for; nothing at all when stderr is not a terminal, so logs and
        pipes see only the summary. */
    class ProgressLine
    {
    public:
        // Reads the clock here, so the delay before the first line counts from construction; build
        // the object just before the render starts.
        explicit ProgressLine (double sampleRate)
            : rate (sampleRate), enabled (stderrIsTerminal()), started (now())
        {
        }

        ~ProgressLine()
        {
            // A drawn line ends without a newline, so it is closed here. Otherwise the next
            // message would land on the same row.
            if (shown)
                std::cerr << "\n";
        }

        // Called after each rendered block, so it has to be cheap: most calls end at one of the
        // two time checks. Once past the first delay, the call with done equal to total skips the
        // 200 ms spacing, so the last line drawn reads 100 %.
        void update (juce::int64 done, juce::int64 total)
        {
            if (! enabled)
                return;

            const auto t = now();

            // Short renders finish before the first line would appear.
            if (t - started < firstAfterMs || (t - lastShown < everyMs && done < total))
                return;

            lastShown = t;
            shown = true;
            // The carriage return redraws over the previous line, and the trailing spaces cover
            // what a longer one left behind. With 480000 of 960000 samples done at 48000 Hz it
            // shows "10.0 of 20.0 s (50 %)". The max keeps a total of zero from dividing by zero.
            std::cerr << "\rrendering " << std::fixed << std::setprecision (1) << (double) done / rate
                      << " of " << (double) total / rate << " s ("
                      << std::setprecision (0) << 100.0 * (double) done / (double) std::max ((juce::int64) 1, total)
                      << " %)   " << std::defaultfloat << std::flush;
        }

    private:
        static double now() { return juce::Time::getMillisecondCounterHiRes(); }

        static constexpr double firstAfterMs = 500.0, everyMs = 200.0;
        const double rate;
        const bool enabled;
        const double started;
        double lastShown = 0.0;
        bool shown = false;
    };
}

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last: JUCE's message manager has to outlive the
    // processor created below.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::StringArray positional;
    juce::StringArray overrides;
    juce::String preset, samples;
    kova::OfflineRenderSettings settings;

    // An option that takes a value consumes the next argument through ++i. If it stands last,
    // hasValue is false and it falls through to the "--" test, which prints the usage. Repeated
    // --set options add up in order; for the other valued options the last one wins.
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

    // Text that is not a number parses as 0, so "--rate abc" and "--block abc" are both refused
    // here.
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

    // The helper prints its own message on failure, so none is added here.
    if (! kova::useSampleSetOption (processor, samples))
        return 1;

    if (preset.isNotEmpty() && ! kova::applyFactoryPreset (processor, preset))
    {
        std::cerr << "no factory preset " << preset << "\n";
        return 1;
    }

    // Overrides come after the preset, so a --set value is the last to write its parameter. The
    // first bad one ends the run before any audio is rendered.
    for (const auto& o : overrides)
    {
        if (! kova::applyParameterOverride (processor, o))
        {
            std::cerr << "bad parameter setting " << o << "\n";
            return 1;
        }
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    bool written = false;

    {
        // The inner scope destroys the progress line before anything else is printed, so its
        // closing newline precedes the summary or the error.
        ProgressLine progress (settings.sampleRate);
        written = kova::renderOfflineToFile (processor, sequence, settings, output,
                                             [&progress] (juce::int64 done, juce::int64 total) { progress.update (done, total); });
    }

    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    if (! written)
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    // Uses the same length function as the renderer, so the figure matches the file. A last event
    // at 10 s with a 2 s tail at 48000 Hz gives 576001 samples.
    const double duration = (double) kova::renderLength (sequence, settings) / settings.sampleRate;
    std::cout << "rendered " << duration << " s in " << wallSeconds << " s ("
              << (wallSeconds > 0.0 ? duration / wallSeconds : 0.0) << "x real time)"
              << ", takes: " << (processor.library->current.load() != nullptr ? processor.library->current.load()->count : 0)
              << "\n";
    return 0;
}
