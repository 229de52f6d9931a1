// How fast a sample set loads, next to how fast its files merely read.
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

BENCHMARK (loadSet)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (readFiles)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
