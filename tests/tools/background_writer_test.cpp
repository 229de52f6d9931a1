#include "tools/background_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace kova;

namespace
{
    constexpr double rate = 48000.0;

    /** Noise in [-1, 1], different on every channel, so a chunk written twice,
        out of order or on the wrong channel shows in the bytes. */
    juce::AudioBuffer<float> noise (int channels, int length)
    {
        std::mt19937 random (1234);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        juce::AudioBuffer<float> audio (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, value (random));

        return audio;
    }

    /** A 24-bit WAV writer into memory, as the render tool makes for files. */
    std::unique_ptr<juce::AudioFormatWriter> wavWriter (juce::MemoryBlock& bytes, int channels)
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate,
                                                                                                 (unsigned int) channels,
                                                                                                 24, {}, 0));
        if (writer != nullptr)
            stream.release();

        return writer;
    }

    /** Hands the audio over in blocks of blockSize (the last one shorter);
        the samples write() accepted before it first refused. */
    int writeInBlocks (BackgroundWriter& background, const juce::AudioBuffer<float>& audio, int blockSize)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int length = std::min (blockSize, audio.getNumSamples() - start);
            const juce::AudioBuffer<float> block (const_cast<float* const*> (audio.getArrayOfReadPointers()),
                                                  audio.getNumChannels(), start, length);

            if (! background.write (block))
                return start;
        }

        return audio.getNumSamples();
    }

    /** Keeps what it is given, as floats, and fails once more than `limit`
        samples would have been written; each write can be held until the
        test lets it go. */
    class StandInWriter final : public juce::AudioFormatWriter
    {
    public:
        StandInWriter (int channels, juce::int64 failAfter)
            : juce::AudioFormatWriter (nullptr, "stand-in", rate, (unsigned int) channels, 32),
              limit (failAfter)
        {
            usesFloatingPointData = true;
            open.signal();
        }

        bool write (const int** data, int numSamples) override
        {
            open.wait();
            ++calls;

            if (written + numSamples > limit)
            {
                ++failures;
                return false;
            }

            written += numSamples;
            return true;
        }

        juce::WaitableEvent open { true };
        const juce::int64 limit;
        std::atomic<juce::int64> written { 0 };
        std::atomic<int> calls { 0 }, failures { 0 };
    };
}

//==============================================================================
// Whatever the lengths of the blocks, the chunks and the whole, the bytes
// written are those that writing the audio in one go gives.
TEST (BackgroundWriter, WritesTheSameBytesAsWritingDirectly)
{
    struct Case { int chunkSamples; int chunks; int blockSize; int total; int channels; };
    const Case cases[] = {
        { 100, 4, 37, 0, 2 },       // nothing at all
        { 100, 4, 37, 55, 2 },      // less than one chunk
        { 100, 4, 25, 400, 2 },     // exactly the ring, no partial chunk
        { 100, 4, 37, 1013, 1 },    // round the ring more than twice
        { 100, 1, 37, 333, 2 },     // a single chunk: no overlap at all
        { 64, 3, 1000, 2500, 2 },   // blocks longer than the whole ring
        { 1, 2, 7, 50, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chunkSamples) + " x " + juce::String (c.chunks) + ", blocks of "
                      + juce::String (c.blockSize) + ", " + juce::String (c.total) + " samples");
        const auto audio = noise (c.channels, c.total);

        juce::MemoryBlock direct, background;

        {
            auto writer = wavWriter (direct, c.channels);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, c.total));
        }

        {
            auto writer = wavWriter (background, c.channels);
            BackgroundWriter bw (*writer, c.channels, c.chunkSamples, c.chunks);
            EXPECT_EQ (writeInBlocks (bw, audio, c.blockSize), c.total);
            EXPECT_TRUE (bw.finish());
        }

        EXPECT_TRUE (background == direct);

        const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (background, false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.total);
        EXPECT_EQ ((int) reader->numChannels, c.channels);
    }
}

// With the writer stuck, the producer fills every chunk and then waits:
// it neither drops audio nor queues more than the ring holds.
TEST (BackgroundWriter, WaitsForAChunkWhenAllAreInFlight)
{
    constexpr int chunkSamples = 100, chunks = 4, blocks = 10;
    StandInWriter writer (1, blocks * chunkSamples);
    writer.open.reset();

    BackgroundWriter bw (writer, 1, chunkSamples, chunks);
    const auto audio = noise (1, chunkSamples);
    std::atomic<int> accepted { 0 };

    std::thread producer ([&]
    {
        for (int b = 0; b < blocks; ++b)
            if (bw.write (audio))
                ++accepted;
    });

    // The writer holds one chunk, the others fill up; the write that fills
    // the last free one waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (accepted < chunks - 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_EQ (accepted.load(), chunks - 1);
    EXPECT_EQ (writer.written.load(), 0);

    writer.open.signal();
    producer.join();

    EXPECT_TRUE (bw.finish());
    EXPECT_EQ (accepted.load(), blocks);
    EXPECT_EQ (writer.written.load(), blocks * chunkSamples);
}

// A write that fails is reported to the producer soon after (not at the end
// of a long render), by finish() too, and nothing more is written after it,
// wherever it happens, even in the last, partial chunk only finish() hands
// over.
TEST (BackgroundWriter, ReportsAFailedWriteAndStopsWriting)
{
    constexpr int chunkSamples = 100, chunks = 4, blockSize = 30, total = 5050;
    const juce::int64 failures[] = { 0, 250, 2600, total - 10 };
    const auto audio = noise (2, total);

    for (const auto failAfter : failures)
    {
        SCOPED_TRACE (failAfter);
        StandInWriter writer (2, failAfter);
        BackgroundWriter bw (writer, 2, chunkSamples, chunks);

        const int accepted = writeInBlocks (bw, audio, blockSize);
        EXPECT_FALSE (bw.finish());

        // The failing chunk, the ones queued behind it and the one filling.
        const auto failingChunkEnd = (failAfter / chunkSamples + 1) * chunkSamples;
        EXPECT_LE (accepted, failingChunkEnd + (chunks + 1) * chunkSamples);

        EXPECT_EQ (writer.failures.load(), 1);
        EXPECT_EQ (writer.calls.load(), (int) (failAfter / chunkSamples) + 1);
        EXPECT_EQ (writer.written.load(), failAfter / chunkSamples * chunkSamples);
    }
}

// Going away without finish() (a render that stopped) neither hangs nor
// leaves the writer thread running on a destroyed object.
TEST (BackgroundWriter, CanBeDestroyedUnfinished)
{
    StandInWriter writer (1, 1 << 20);

    {
        BackgroundWriter bw (writer, 1, 100, 4);
        EXPECT_TRUE (bw.write (noise (1, 350)));
    }

    EXPECT_EQ (writer.written.load(), 300);
}
