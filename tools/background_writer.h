#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kova
{

/** Hands audio to an AudioFormatWriter on a thread of its own, so that the
    thread producing the audio does not wait for the sample conversion and
    the file's writes.

    The audio is copied into a fixed ring of large chunks, all allocated up
    front: memory stays the same whatever the length written. When every
    chunk is waiting to be written, write() waits for the oldest to come
    back, so nothing is dropped. The chunks reach the writer in order, each
    through writeFromAudioSampleBuffer, so the file holds the same bytes as
    writing the blocks directly would give.

    A failed write is kept: from then on write() and finish() return false
    and nothing more is written. write() and finish() belong to one thread. */
class BackgroundWriter
{
public:
    /** Starts the thread. The writer must outlive this object. */
    BackgroundWriter (juce::AudioFormatWriter& writer, int numChannels, int chunkSamples, int numChunks = 4);

    /** Waits for the chunks already handed over to be written; a partly
        filled chunk that finish() did not hand over is dropped. */
    ~BackgroundWriter();

    /** Copies the block (numChannels channels) for writing; false once a
        write has failed. */
    bool write (const juce::AudioBuffer<float>& block);

    /** Hands over the partly filled chunk and waits until everything has
        been written; true when every write succeeded. Nothing can be
        written after it. */
    bool finish();

private:
    bool handOver();
    void stop();
    void run();

    juce::AudioFormatWriter& writer;
    const int chunkSamples;
    std::vector<juce::AudioBuffer<float>> chunks;
    std::vector<int> lengths;

    int filling = 0, filled = 0;    // the producer's chunk, never queued
    int nextToWrite = 0;            // the writer thread's own

    std::mutex lock;
    std::condition_variable queuedMore, writtenOne;
    int queued = 0;                 // chunks handed over and not yet written
    bool finishing = false;
    std::atomic<bool> failed { false };

    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (BackgroundWriter)
};

} // namespace kova
