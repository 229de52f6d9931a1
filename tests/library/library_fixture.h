#pragma once

// Small sample sets built by the tests themselves: a temporary folder, takes
// written with JUCE's writers, and an "index.json" written as text, so each
// fixture shows exactly the case it tests.

#include "engine/sample_library.h"
#include "tools/sample_set_maker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace kova::test
{

/** A fresh folder under the temporary directory, removed again at the end. */
struct TempFolder
{
    // mkdtemp, because test processes run side by side and a name that is
    // merely unused now may be taken by another process a moment later.
    TempFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("kova-library-XXXXXX").getFullPathName().toStdString();

        if (::mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);

        EXPECT_TRUE (folder.isDirectory());
    }

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }

    juce::File folder;
};

/** A take whose sample i is value (i), on every channel unless a channel
    function is given. */
inline juce::AudioBuffer<float> makeAudio (int frames, std::function<float (int)> value,
                                           int channels = 1,
                                           std::function<float (int, int)> channelValue = {})
{
    juce::AudioBuffer<float> audio (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, channelValue ? channelValue (c, i) : value (i));

    return audio;
}

/** Writes a mono take of the given length, with a ramp that is exact at 24 bits. */
inline void writeTake (const juce::File& file, int frames)
{
    ASSERT_TRUE (writeAudioFile (file, makeAudio (frames, [] (int i) { return (float) (i % 64) / 128.0f; })));
}

inline void writeIndex (const juce::File& folder, const juce::String& json)
{
    ASSERT_TRUE (folder.getChildFile ("index.json").replaceWithText (json));
}

/** A complete set: one Largo take per given file name (written as 200 frames),
    listed with the given credit name. */
inline void writeSmallSet (const juce::File& folder, const juce::String& creditName, int takes = 1)
{
    juce::String samples;

    for (int i = 0; i < takes; ++i)
    {
        const auto name = "t" + juce::String (i) + ".wav";
        writeTake (folder.getChildFile (name), 200);
        samples << (i > 0 ? "," : "") << "{\"root\": " << (30 + i % 30) << ", \"f\": \"" << name << "\"}";
    }

    writeIndex (folder, "{\"credit\": {\"name\": \"" + creditName + "\"}, "
                        "\"modes\": [{\"key\": \"largo\", \"samples\": [" + samples + "]}]}");
}

/** Polls a condition until it holds or ten seconds pass; a synchronisation
    aid for the loader thread, not a time limit on anything. */
inline bool waitUntil (const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

/** Waits until the library has finished all its requests. */
inline bool waitIdle (const SharedLibrary& library)
{
    return waitUntil ([&] { return ! library.loading.load(); });
}

} // namespace kova::test
