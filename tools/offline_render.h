#pragma once

#include "engine/processor.h"

#include <functional>

namespace kova
{

/** How an offline render runs: the rate and block size the processor is
    prepared with, the output channel count and the time rendered after the
    last MIDI event. */
struct OfflineRenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int numChannels = 2;
    double tailSeconds = 2.0;
};

/** Every track of a Standard MIDI File merged into one sequence, with time
    stamps in seconds. Empty (and false) when the file cannot be read. */
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& result);

/** The sample position of an event at a time in seconds. */
juce::int64 eventSample (double seconds, double sampleRate) noexcept;

/** The number of samples a render of the sequence produces: up to its last
    event, then the tail. */
juce::int64 renderLength (const juce::MidiMessageSequence& sequence, const OfflineRenderSettings& settings) noexcept;

/** Receives each rendered block in order, with the position of its first
    sample; returning false stops the render. */
using RenderedBlockSink = std::function<bool (const juce::AudioBuffer<float>& block, juce::int64 start)>;

/** Prepares the processor and renders the sequence (time stamps in seconds)
    block by block, each event at its own sample, the way a host would,
    handing every block to the sink; false when the sink stopped it. */
bool renderOffline (KovaProcessor& processor, const juce::MidiMessageSequence& sequence,
                    const OfflineRenderSettings& settings, const RenderedBlockSink& sink);

/** The whole render in memory. */
juce::AudioBuffer<float> renderOffline (KovaProcessor& processor, const juce::MidiMessageSequence& sequence,
                                        const OfflineRenderSettings& settings);

/** Called after each block with the samples rendered so far and the total. */
using RenderProgress = std::function<void (juce::int64 done, juce::int64 total)>;

/** Renders into an audio file (as writeAudioFile writes it) while rendering,
    so memory stays the same whatever the length; the file is written on a
    thread of its own, a few seconds behind the render. A failed write stops
    the render; on failure no file is left behind and the result is false. */
bool renderOfflineToFile (KovaProcessor& processor, const juce::MidiMessageSequence& sequence,
                          const OfflineRenderSettings& settings, const juce::File& output,
                          const RenderProgress& progress = {});

/** Applies a factory preset given by index or by name; false when none matches. */
bool applyFactoryPreset (KovaProcessor& processor, const juce::String& indexOrName);

/** Applies "id=value" (a plain value in the parameter's own units); false
    for text of another form or an unknown id. */
bool applyParameterOverride (KovaProcessor& processor, const juce::String& assignment);

/** Waits until the shared library's loader has nothing left to do, so that
    a render does not depend on when a load finishes; false on time-out. */
bool waitForLoader (KovaProcessor& processor, int timeoutMs = 60000);

/** Asks the shared library to load a folder and waits for the loader to
    finish; true when the set it then publishes came from that folder. */
bool loadSampleSet (KovaProcessor& processor, const juce::File& folder, int timeoutMs = 60000);

/** What the tools do with their "--samples" option: load the named folder
    (relative to the working directory), or, with none named, wait for the
    library's own search. False, with a message on stderr, when a named set
    cannot be loaded. */
bool useSampleSetOption (KovaProcessor& processor, const juce::String& folderOption);

} // namespace kova
