/*
 * Passes audio from the producing thread to a writer thread through a ring of equal chunks.
 * write() fills a chunk and handOver() queues it; run() takes the chunks in the same order and
 * counts each one back once written. The mutex guards the queue count, the stored lengths and the
 * finishing flag as the threads exchange them, while the audio is copied and written outside it.
 */
#include "tools/background_writer.h"

namespace kova
{

BackgroundWriter::BackgroundWriter (juce::AudioFormatWriter& w, int numChannels, int chunkLength, int numChunks)
    : writer (w),
      chunkSamples (std::max (1, chunkLength)),
      lengths ((size_t) std::max (1, numChunks), 0)
{
    for (size_t i = 0; i < lengths.size(); ++i)
        chunks.emplace_back (std::max (1, numChannels), chunkSamples);

    // Started last, when the chunks it will read are in place.
    thread = std::thread ([this] { run(); });
}

BackgroundWriter::~BackgroundWriter()
{
    stop();
}

bool BackgroundWriter::write (const juce::AudioBuffer<float>& block)
{
    const int channels = chunks.front().getNumChannels();
    jassert (block.getNumChannels() == channels && ! finishing);

    if (finishing)
        return false;

    // A block may span several chunks. With chunks of 100 samples and 30 already filled, a block
    // of 250 is copied as 70, 100 and 80.
    for (int done = 0; done < block.getNumSamples();)
    {
        if (failed)
            return false;

        const int count = std::min (block.getNumSamples() - done, chunkSamples - filled);

        for (int c = 0; c < channels; ++c)
            chunks[(size_t) filling].copyFrom (c, filled, block, c, done, count);

        filled += count;
        done += count;

        if (filled == chunkSamples && ! handOver())
            return false;
    }

    return ! failed;
}

bool BackgroundWriter::handOver()
{
    {
        std::unique_lock<std::mutex> l (lock);
        lengths[(size_t) filling] = filled;
        ++queued;
        queuedMore.notify_one();

        // The next chunk is free once fewer than all of them are queued.
        writtenOne.wait (l, [this] { return queued < (int) chunks.size() || failed; });
    }

    filling = (filling + 1) % (int) chunks.size();
    filled = 0;
    return ! failed;
}

bool BackgroundWriter::finish()
{
    if (filled > 0 && ! failed)
    {
        // Does not wait for a free chunk, as no more will be filled; stop() wakes the thread.
        const std::lock_guard<std::mutex> l (lock);
        lengths[(size_t) filling] = filled;
        ++queued;
        filled = 0;
    }

    stop();
    return ! failed;
}

void BackgroundWriter::stop()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        // Set under the lock, so the thread cannot miss it between testing its condition and going
        // to sleep.
        finishing = true;
    }

    queuedMore.notify_one();

    // After finish() the destructor comes here again, and the thread is no longer joinable.
    if (thread.joinable())
        thread.join();
}

void BackgroundWriter::run()
{
    juce::Thread::setCurrentThreadName ("file writer"); // at most 15 characters on Linux

    for (;;)
    {
        int length = 0;

        {
            std::unique_lock<std::mutex> l (lock);
            queuedMore.wait (l, [this] { return queued > 0 || finishing; });

            // Finishing alone does not end the loop: chunks still queued are written first.
            if (queued == 0)
                return;

            length = lengths[(size_t) nextToWrite];
        }

        // The chunk is this thread's until it is counted as written.
        const bool ok = writer.writeFromAudioSampleBuffer (chunks[(size_t) nextToWrite], 0, length);

        {
            const std::lock_guard<std::mutex> l (lock);
            --queued;
            nextToWrite = (nextToWrite + 1) % (int) chunks.size();

            if (! ok)
                failed = true;
        }

        // Also sent after a failure, or a producer waiting on a full ring would never wake.
        writtenOne.notify_one();

        if (! ok)
            return;
    }
}

} // namespace kova
