#include "tests/support/audio_test_support.h"

#include <gtest/gtest.h>

#include <csignal>

#if JUCE_LINUX || JUCE_MAC
 #include <sys/resource.h>
#endif

using namespace kova;

namespace
{
    juce::AudioBuffer<float> readAudioFile (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }
}

//==============================================================================
// A render written to the file as it goes (a second per chunk, behind the
// render) must be the very file that rendering into memory and writing it
// in one go gives, whatever the block size (down to one sample, and sizes
// that leave a short last block), the channel count and the length: less
// than one chunk, or round the chunks more than once.
TEST (RenderToFile, EqualsTheInMemoryRenderWrittenAtOnce)
{
    struct Case { int blockSize; int channels; double seconds; double tail; };
    const Case cases[] = {
        { 512, 2, 1.5, 0.5 }, { 333, 1, 1.5, 0.25 }, { 1, 2, 1.5, 0.01 }, { 4096, 2, 1.5, 1.0 },
        { 256, 2, 0.6, 0.2 }, { 500, 2, 7.0, 2.0 },
    };

    test::TempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.blockSize) + ", " + juce::String (c.seconds + c.tail) + " s");
        const auto midi = test::randomMidi (3, c.seconds, 28, 60);
        const OfflineRenderSettings settings { 48000.0, c.blockSize, c.channels, c.tail };
        const auto streamed = temp.folder.getChildFile ("streamed.wav");
        const auto atOnce = temp.folder.getChildFile ("at-once.wav");

        KovaProcessor first, second;
        ASSERT_TRUE (waitForLoader (first));

        ASSERT_TRUE (renderOfflineToFile (first, midi, settings, streamed));
        const auto inMemory = renderOffline (second, midi, settings);
        ASSERT_TRUE (writeAudioFile (atOnce, inMemory, settings.sampleRate));

        EXPECT_TRUE (streamed.hasIdenticalContentTo (atOnce));

        // And it is what was rendered: every sample, to the file's 24 bits.
        const auto back = readAudioFile (streamed);
        ASSERT_EQ (back.getNumChannels(), c.channels);
        ASSERT_EQ (back.getNumSamples(), inMemory.getNumSamples());
        ASSERT_EQ ((juce::int64) back.getNumSamples(), renderLength (midi, settings));
        EXPECT_GT (test::rms (back.getReadPointer (0), back.getNumSamples()), 1.0e-3f);

        float worst = 0.0f;

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < back.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (back.getSample (ch, i) - inMemory.getSample (ch, i)));

        EXPECT_LE (worst, 1.0f / 8388608.0f);
    }
}

TEST (RenderToFile, ReportsProgressAfterEveryBlockUpToTheTotal)
{
    test::TempFolder temp;
    const OfflineRenderSettings settings { 48000.0, 500, 2, 0.3 };
    const auto midi = test::randomMidi (3, 0.7);
    const auto total = renderLength (midi, settings);

    std::vector<juce::int64> reports;
    KovaProcessor p;
    ASSERT_TRUE (renderOfflineToFile (p, midi, settings, temp.folder.getChildFile ("out.wav"),
                                      [&] (juce::int64 done, juce::int64 of)
                                      {
                                          EXPECT_EQ (of, total);
                                          reports.push_back (done);
                                      }));

    ASSERT_EQ ((juce::int64) reports.size(), (total + 499) / 500);

    for (size_t i = 0; i + 1 < reports.size(); ++i)
        EXPECT_EQ (reports[i], (juce::int64) (i + 1) * 500);

    EXPECT_EQ (reports.back(), total);
}

TEST (RenderToFile, FailsWithoutLeavingAFileWhereNoWriterCanBeMade)
{
    test::TempFolder temp;
    const auto plainFile = temp.folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));

    const juce::File outputs[] = { temp.folder.getChildFile ("out.xyz"), plainFile.getChildFile ("out.wav") };

    for (const auto& output : outputs)
    {
        KovaProcessor p;
        EXPECT_FALSE (renderOfflineToFile (p, test::randomMidi (1, 0.2), {}, output)) << output.getFullPathName();
        EXPECT_FALSE (output.exists());
    }
}

#if JUCE_LINUX || JUCE_MAC
// The disk filling up: the process may not make files longer than a limit,
// so the writes past it fail as they would on a full disk. Early on, the
// render stops soon after; near the end, in the last, partial second that
// is written only once the render is done, the failure still counts.
TEST (RenderToFile, FailsWithoutLeavingAFileWhenTheDiskFillsUp)
{
    struct FileSizeLimit
    {
        explicit FileSizeLimit (rlim_t bytes)
        {
            ::getrlimit (RLIMIT_FSIZE, &previous);
            auto limit = previous;
            limit.rlim_cur = bytes;
            ::setrlimit (RLIMIT_FSIZE, &limit);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN); // the write fails instead
        }

        ~FileSizeLimit()
        {
            ::setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    constexpr int frameBytes = 2 * 3;
    struct Case { double tail; juce::int64 framesLeftOut; bool stopsEarly; };
    const Case cases[] = {
        { 30.0, 1440001 - 174762, true },   // full after about 3.6 s of 30
        { 5.5, 16000, false },              // full within the last 24001 samples
    };

    test::TempFolder temp;
    const auto output = temp.folder.getChildFile ("out.wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tail);
        const OfflineRenderSettings settings { 48000.0, 512, 2, c.tail };
        const auto total = renderLength ({}, settings);
        juce::int64 lastDone = 0;

        KovaProcessor p;
        bool written = true;

        {
            const FileSizeLimit limit ((rlim_t) ((total - c.framesLeftOut) * frameBytes));
            written = renderOfflineToFile (p, {}, settings, output, [&] (juce::int64 done, juce::int64) { lastDone = done; });
        }

        EXPECT_FALSE (written);
        EXPECT_FALSE (output.exists());
        EXPECT_GT (lastDone, 0);

        if (c.stopsEarly)
            EXPECT_LT (lastDone, total / 2) << "of " << total;
    }
}
#endif

TEST (RenderOffline, StopsAtTheBlockWhoseSinkRefuses)
{
    const OfflineRenderSettings settings { 48000.0, 256, 2, 1.0 };
    std::vector<juce::int64> starts;

    KovaProcessor p;
    EXPECT_FALSE (renderOffline (p, {}, settings, [&] (const juce::AudioBuffer<float>& block, juce::int64 start)
    {
        EXPECT_EQ (block.getNumSamples(), 256);
        starts.push_back (start);
        return starts.size() < 3;
    }));

    EXPECT_EQ (starts, (std::vector<juce::int64> { 0, 256, 512 }));
}
