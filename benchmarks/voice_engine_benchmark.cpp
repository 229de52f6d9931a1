// Cost of the voice engine per output sample at 48 kHz, the whole chain on
// (tube amplifier, drive, compressor, gate, sub-octave): idle, and with 1 and
// 8 voices of each kind. Notes restart every 0.25 s, so the figures average
// over the fresh attack and the ringing that follows, as a bass line would.
//
// "voices_per_core" is how many voices of the kind fit, next to the engine's
// own idle cost, in 90 % of one core's real time; it is worked out from the
// 8-voice figure. The chain alone is timed on a plucked note, with the
// default preset and with the whole chain on. The last benchmark renders
// MIDI through a whole processor, the way kova_render does.

#include "engine/processor.h"
#include "engine/sample_library.h"
#include "tools/offline_render.h"
#include "tools/sample_set_maker.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <iostream>

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int restartEvery = 12000;

enum class Kind { idle, sampleVoice, modalString, synth, voice808 };

const kova::LibraryData& sampleSet()
{
    static const auto set = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kova-engine-bench-set");

        if (! kova::folderHasIndex (folder) && kova::makeSampleSet (folder) == 0)
            std::cerr << "could not write the benchmark set\n";

        auto data = std::make_unique<kova::LibraryData>();

        if (! data->load (folder, nullptr))
            std::cerr << "could not load the benchmark set: " << data->error << "\n";

        return data;
    }();

    return *set;
}

kova::ParamSnapshot wholeChain (Kind kind)
{
    kova::ParamSnapshot s;
    s.style = kind == Kind::synth ? 3 : kind == Kind::voice808 ? 4 : 0;
    s.mono = false;
    s.amp = 1;
    s.drive = 0.3f;
    s.comp = 0.4f;
    s.sub = 0.3f;
    s.clean = 0.2f;
    s.tone = 0.55f;
    return s;
}

struct EngineRig
{
    kova::VoiceEngine engine;
    kova::ParamSnapshot snapshot;
    std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
    int voices = 0;
    int sinceRestart = restartEvery;

    EngineRig (Kind kind, int numVoices) : snapshot (wholeChain (kind)), voices (kind == Kind::idle ? 0 : numVoices)
    {
        engine.prepare (rate);
        engine.library = kind == Kind::sampleVoice ? &sampleSet() : nullptr;
    }

    void renderBlock()
    {
        // As in processBlock, which the engine always runs inside.
        const juce::ScopedNoDenormals noDenormals;

        if (sinceRestart >= restartEvery)
        {
            engine.allNotesOff();

            // Roots 28 to 55 carry takes; every note here has one.
            for (int v = 0; v < voices; ++v)
                engine.handleNoteOn (31 + 3 * v, 0.8f, snapshot);

            sinceRestart = 0;
        }

        engine.render (left.data(), right.data(), blockSize, snapshot);
        sinceRestart += blockSize;
    }
};

double nanosecondsPerSample (Kind kind, int voices)
{
    EngineRig rig (kind, voices);
    const int blocks = (int) (4.0 * rate / blockSize);
    double best = 1.0e30;

    for (int round = 0; round < 3; ++round)
    {
        const auto start = std::chrono::steady_clock::now();

        for (int b = 0; b < blocks; ++b)
            rig.renderBlock();

        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min (best, took.count() / (blocks * blockSize));
    }

    return best;
}

void engineBenchmark (benchmark::State& state, Kind kind)
{
    const int voices = (int) state.range (0);
    EngineRig rig (kind, voices);

    for (auto _ : state)
    {
        rig.renderBlock();
        benchmark::DoNotOptimize (rig.left.data());
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["s_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    if (kind != Kind::idle && voices == 8)
    {
        // A voice's share is what 8 of them add to the idle engine.
        static const double idle = nanosecondsPerSample (Kind::idle, 0);
        const double budget = 0.9 * 1.0e9 / rate;
        const double perVoice = (nanosecondsPerSample (kind, 8) - idle) / 8.0;
        state.counters["voices_per_core"] = perVoice > 0.0 ? (budget - idle) / perVoice : 0.0;
    }
}

void chainBenchmark (benchmark::State& state, bool whole)
{
    const auto snapshot = whole ? wholeChain (Kind::sampleVoice) : kova::ParamSnapshot {};
    const auto settings = kova::ChainSettings::make (snapshot, rate, (kova::Style) snapshot.style);
    // Blocks as the engine hands them to the chain.
    constexpr int pass = kova::VoiceEngine::chunkSize;

    // A plucked 55 Hz note, with the pick noise that starts it.
    std::vector<float> note ((size_t) restartEvery), level ((size_t) restartEvery);

    for (size_t i = 0; i < note.size(); ++i)
    {
        level[i] = 0.8f * std::exp (-3.0f * (float) i / (float) rate);
        note[i] = level[i] * std::sin (juce::MathConstants<float>::twoPi * 55.0f * (float) i / (float) rate);
    }

    const std::vector<float> subNote ((size_t) pass, 33.0f);
    std::vector<float> signal ((size_t) pass);
    kova::Chain chain;
    kova::NoiseGenerator noise;
    chain.prepare (rate);
    noise.prepare (rate);
    const juce::ScopedNoDenormals noDenormals;
    size_t at = note.size();

    for (auto _ : state)
    {
        if (at + pass > note.size())
        {
            noise.triggerPick (0.5f);
            at = 0;
        }

        std::copy_n (note.data() + at, pass, signal.data());
        chain.process ({ signal.data(), &noise, level.data() + at, subNote.data(), pass }, 0.8f, settings);
        benchmark::DoNotOptimize (signal.data());
        at += pass;
    }

    state.counters["s_per_sample"] = benchmark::Counter ((double) state.iterations() * pass,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void offlineRender (benchmark::State& state)
{
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kova-engine-bench-set");
    sampleSet();

    KovaProcessor processor;
    kova::loadSampleSet (processor, folder);
    processor.setCurrentProgram (2);

    juce::MidiMessageSequence bassLine;

    for (int i = 0; i < 64; ++i)
    {
        const int note = 28 + (i * 7) % 24;
        bassLine.addEvent (juce::MidiMessage::noteOn (1, note, 0.7f + 0.004f * (float) i), i * 0.125);
        bassLine.addEvent (juce::MidiMessage::noteOff (1, note), i * 0.125 + 0.11);
    }

    bassLine.sort();
    const kova::OfflineRenderSettings settings { rate, blockSize, 2, 0.5 };
    double rendered = 0.0;

    for (auto _ : state)
    {
        const auto audio = kova::renderOffline (processor, bassLine, settings);
        rendered += audio.getNumSamples() / rate;
    }

    state.counters["realtime_factor"] = benchmark::Counter (rendered, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE (engineBenchmark, idle, Kind::idle)->Arg (0);
BENCHMARK_CAPTURE (engineBenchmark, sampleVoice, Kind::sampleVoice)->Arg (1)->Arg (8);
BENCHMARK_CAPTURE (engineBenchmark, modalString, Kind::modalString)->Arg (1)->Arg (8);
BENCHMARK_CAPTURE (engineBenchmark, synth, Kind::synth)->Arg (1)->Arg (8);
BENCHMARK_CAPTURE (engineBenchmark, voice808, Kind::voice808)->Arg (1)->Arg (8);
BENCHMARK_CAPTURE (chainBenchmark, defaultPreset, false);
BENCHMARK_CAPTURE (chainBenchmark, wholeChain, true);
BENCHMARK (offlineRender)->Unit (benchmark::kMillisecond);
