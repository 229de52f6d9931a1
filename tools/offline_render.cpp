/*
 * Turns a MIDI file into audio by driving the processor block by block, with no audio device.
 * Events are merged into one sequence timed in seconds, converted to sample positions, and handed
 * over with the block they fall in. One render loop serves both outputs: a sink either copies
 * blocks into a buffer or queues them for a file. The remaining functions set up presets,
 * parameters and samples, and belong before the render.
 */
#include "tools/offline_render.h"
#include "tools/background_writer.h"
#include "tools/sample_set_maker.h"

#include <cmath>
#include <iostream>

namespace kova
{

// Merges the tracks into one time-ordered sequence. The result is cleared first, so a failed read
// leaves it empty rather than holding old events.
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& result)
{
    result.clear();
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;

    if (! stream.openedOk() || ! midiFile.readFrom (stream))
        return false;

    // Must precede the merge: the conversion needs the file's time format and tempo events, which
    // a bare sequence does not apply.
    midiFile.convertTimestampTicksToSeconds();

    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        result.addSequence (*midiFile.getTrack (t), 0.0);

    // Merging copies the messages without their note-on to note-off links, so these are rebuilt
    // once all tracks are in.
    result.updateMatchedPairs();
    return true;
}

// Rounds to the nearest sample and lifts negative times to 0: 0.5 s at 44100 Hz gives sample
// 22050.
juce::int64 eventSample (double seconds, double sampleRate) noexcept
{
    return std::max ((juce::int64) 0, (juce::int64) std::llround (seconds * sampleRate));
}

// The extra sample keeps the last event inside the render even without a tail: an event at sample
// 22050 needs a length of 22051.
juce::int64 renderLength (const juce::MidiMessageSequence& sequence, const OfflineRenderSettings& settings) noexcept
{
    const double lastTime = sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0;
    return eventSample (lastTime, settings.sampleRate) + eventSample (settings.tailSeconds, settings.sampleRate) + 1;
}

bool renderOffline (KovaProcessor& processor, const juce::MidiMessageSequence& sequence,
                    const OfflineRenderSettings& settings, const RenderedBlockSink& sink)
{
    const int blockSize = std::max (1, settings.blockSize);
    const int channels = std::max (1, settings.numChannels);
    const double rate = settings.sampleRate;

    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // The layout and block details are set before prepareToPlay, so the processor prepares for the
    // channels and sizes it will get.
    processor.setBusesLayout ({ {}, { layout } });
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    const auto total = renderLength (sequence, settings);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    // Carries over from block to block, so each event is delivered once. This relies on the
    // sequence being sorted by time.
    int next = 0;

    for (juce::int64 start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
        const int length = (int) std::min ((juce::int64) blockSize, total - start);
        midi.clear();

        for (; next < sequence.getNumEvents(); ++next)
        {
            const auto& message = sequence.getEventPointer (next)->message;
            const auto at = eventSample (message.getTimeStamp(), rate);

            // An event on the boundary belongs to the next block. With start 512 and length 512,
            // sample 1023 gets offset 511 and sample 1024 waits.
            if (at >= start + length)
                break;

            midi.addEvent (message, (int) (at - start));
        }

        // Refers to the block's memory without copying it. The next pass overwrites it, so a sink
        // must copy what it wants to keep.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), channels, length);
        processor.processBlock (view, midi);

        if (! sink (view, start))
            return false;
    }

    return true;
}

// Holds the whole render in memory, so its length in samples must fit an int.
juce::AudioBuffer<float> renderOffline (KovaProcessor& processor, const juce::MidiMessageSequence& sequence,
                                        const OfflineRenderSettings& settings)
{
    juce::AudioBuffer<float> out (std::max (1, settings.numChannels), (int) renderLength (sequence, settings));

    renderOffline (processor, sequence, settings, [&out] (const juce::AudioBuffer<float>& block, juce::int64 start)
    {
        for (int c = 0; c < out.getNumChannels(); ++c)
            out.copyFrom (c, (int) start, block, c, 0, block.getNumSamples());

        return true;
    });

    return out;
}

bool renderOfflineToFile (KovaProcessor& processor, const juce::MidiMessageSequence& sequence,
                          const OfflineRenderSettings& settings, const juce::File& output,
                          const RenderProgress& progress)
{
    const int channels = std::max (1, settings.numChannels);
    auto writer = createAudioFileWriter (output, settings.sampleRate, channels);

    if (writer == nullptr)
        return false;

    const auto total = renderLength (sequence, settings);

    // About a second of audio per chunk: few enough hand-overs that the
    // threads barely meet, and a ceiling on the memory at any rate.
    const int chunkSamples = (int) juce::jlimit (1.0, 262144.0, std::ceil (settings.sampleRate));
    bool written = false;

    {
        // Borrows the writer, so this scope has to end before the writer is reset below.
        BackgroundWriter background (*writer, channels, chunkSamples);

        const bool rendered = renderOffline (processor, sequence, settings,
                                             [&] (const juce::AudioBuffer<float>& block, juce::int64 start)
        {
            if (! background.write (block))
                return false;

            if (progress)
                progress (start + block.getNumSamples(), total);

            return true;
        });

        // finish() stands first so that it runs even when the render stopped early; the other
        // order would skip it.
        written = background.finish() && rendered;
    }

    writer.reset(); // completes the file's header

    // Removes a partial file, after the writer has let go of it.
    if (! written)
        output.deleteFile();

    return written;
}

bool applyFactoryPreset (KovaProcessor& processor, const juce::String& indexOrName)
{
    const auto& list = processor.presets.factoryPresets;

    for (size_t i = 0; i < list.size(); ++i)
    {
        // The digits test matters because getIntValue() turns other text into 0, which would
        // select the first preset for any unknown name.
        if (list[i].name == indexOrName || (indexOrName.containsOnly ("0123456789") && indexOrName.getIntValue() == (int) i))
        {
            processor.presets.applyPreset ((int) i);
            return true;
        }
    }

    return false;
}

bool applyParameterOverride (KovaProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();

    // An unknown id is refused here, before anything is set.
    if (! assignment.contains ("=") || value.isEmpty() || processor.apvts.getParameter (id) == nullptr)
        return false;

    processor.setParameterById (id, value.getFloatValue());
    return true;
}

bool waitForLoader (KovaProcessor& processor, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (processor.library->loading.load())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (2);
    }

    return true;
}

// An idle loader does not prove success, so the outcome is read under the library's lock: a set is
// present, it came from this folder, and no error was recorded. An earlier set from another folder
// does not count.
bool loadSampleSet (KovaProcessor& processor, const juce::File& folder, int timeoutMs)
{
    auto& library = *processor.library;
    library.requestLoad (folder);

    if (! waitForLoader (processor, timeoutMs))
        return false;

    const juce::ScopedLock sl (library.lock);
    return library.current.load() != nullptr && library.loadedFolder == folder && library.lastError.isEmpty();
}

// Without a folder it lets a load already under way settle and reports success whatever the wait
// returns.
bool useSampleSetOption (KovaProcessor& processor, const juce::String& folderOption)
{
    if (folderOption.isEmpty())
    {
        waitForLoader (processor);
        return true;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderOption);

    if (loadSampleSet (processor, folder))
        return true;

    std::cerr << "cannot load the sample set in " << folder.getFullPathName() << "\n";
    return false;
}

} // namespace kova
