#include "tests/support/audio_test_support.h"

#include <gtest/gtest.h>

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
// A render written to the file as it goes must be the very file that
// rendering into memory and writing it in one go gives, whatever the block
// size (down to one sample, and sizes that leave a short last block) and
// channel count.
TEST (RenderToFile, EqualsTheInMemoryRenderWrittenAtOnce)
{
    struct Case { int blockSize; int channels; double tail; };
    const Case cases[] = { { 512, 2, 0.5 }, { 333, 1, 0.25 }, { 1, 2, 0.01 }, { 4096, 2, 1.0 } };

    test::TempFolder temp;
    const auto midi = test::randomMidi (7, 1.5, 28, 60);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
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
