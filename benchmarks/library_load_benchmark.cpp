// How fast a sample set loads, next to how fast its files merely read, and
// what take names of many path steps add to a load.
//
// The set is synthesised once (over 100 MB of 24-bit WAV takes) into the
// folder named by KOVA_BENCH_SET, or a folder under the temporary directory,
// and reused by later runs. Both figures are taken with the files in the
// operating system's cache after the first round, so the comparison shows
// the cost of decoding, measuring and padding rather than of the disk.

#include "engine/sample_library.h"
#include "tools/sample_set_maker.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{

juce::File benchmarkSet()
{
    static const juce::File folder = []
    {
        const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KOVA_BENCH_SET", {});
        const auto dir = fromEnvironment.isNotEmpty()
                             ? juce::File::getCurrentWorkingDirectory().getChildFile (fromEnvironment)
                             : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kova-bench-set-x5");

        if (! kova::folderHasIndex (dir))
        {
            std::cerr << "synthesising the benchmark set into " << dir.getFullPathName() << "\n";
            kova::SampleSetOptions options;
            options.lengthScale = 5.0;

            if (kova::makeSampleSet (dir, options) == 0)
                std::cerr << "could not write the benchmark set\n";
        }

        return dir;
    }();

    return folder;
}

juce::Array<juce::File> setFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.wav");
}

void loadSet (benchmark::State& state)
{
    const auto folder = benchmarkSet();
    double decodedBytes = 0.0;

    for (auto _ : state)
    {
        kova::LibraryData set;

        if (! set.load (folder, nullptr))
        {
            state.SkipWithError (set.error.toRawUTF8());
            return;
        }

        decodedBytes = 0.0;

        for (const auto& mode : set.modes)
            for (const auto& take : mode)
                decodedBytes += (double) take.length * sizeof (float);

        benchmark::DoNotOptimize (set.count);
    }

    state.counters["decoded_MB"] = decodedBytes / 1.0e6;
    state.counters["decoded_MB/s"] = benchmark::Counter (decodedBytes / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void readFiles (benchmark::State& state)
{
    const auto files = setFiles (benchmarkSet());
    double fileBytes = 0.0;

    for (auto _ : state)
    {
        fileBytes = 0.0;

        for (const auto& file : files)
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            fileBytes += (double) data.getSize();
            benchmark::DoNotOptimize (data.getData());
        }
    }

    state.counters["file_MB"] = fileBytes / 1.0e6;
    state.counters["file_MB/s"] = benchmark::Counter (fileBytes / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

/** A set of one short take whose index also names three takes by a path of
    the given number of steps ("a/a/.../x.wav"): such a name must cost its
    length, not its length squared, and beyond any path that could be opened
    it is refused without being looked at. */
void loadTakeNamesOfManySteps (benchmark::State& state)
{
    const auto steps = (int) state.range (0);
    const juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    dir.createDirectory();

    juce::AudioBuffer<float> audio (1, 1000);
    audio.clear();
    kova::writeAudioFile (dir.getChildFile ("x.wav"), audio);

    const auto longName = juce::String::repeatedString ("a/", steps) + "x.wav";
    juce::MemoryOutputStream index;
    index << R"({"modes": [{"key": "largo", "samples": [{"f": "x.wav"})";

    for (int i = 0; i < 3; ++i)
        index << R"(, {"f": ")" << longName << R"("})";

    index << "]}]}";
    dir.getChildFile ("index.json").replaceWithText (index.toString());

    for (auto _ : state)
    {
        kova::LibraryData set;

        if (! set.load (dir, nullptr) || set.count != 1)
            state.SkipWithError ("the set did not load its one take");
    }

    state.counters["name_bytes"] = (double) longName.getNumBytesAsUTF8();
    dir.deleteRecursively();
}

BENCHMARK (loadSet)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (loadTakeNamesOfManySteps)->Arg (1000)->Arg (2045)->Arg (30000)->Arg (60000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (readFiles)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
