#pragma once

// Helpers for the strip, keyboard and credits tests, beside the editor's
// shared ones: pixels read from a transparent rendering, a recorder of what
// reaches the keyboard state, sample sets loaded into the real library and
// blocks rendered by the real processor.

#include "engine/processor.h"
#include "tests/library/library_fixture.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kova::test
{

/** The component painted onto a transparent image, so that the alpha of
    what it draws can be read back. */
inline juce::Image renderClear (juce::Component& component)
{
    return render (component, juce::Colours::transparentBlack);
}

/** A pixel's colour, checked and reported with its position. */
inline ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
{
    auto result = coloursNear (image.getPixelAt (x, y), expected, tolerance);

    if (! result)
        result << " at (" << x << ", " << y << ")";

    return result;
}

/** What reaches a keyboard state from the message thread, one entry per
    call: "on:<channel>:<note>" or "off:<channel>:<note>", with velocities. */
struct KeyboardRecorder : juce::MidiKeyboardState::Listener
{
    explicit KeyboardRecorder (juce::MidiKeyboardState& s) : state (s) { state.addListener (this); }
    ~KeyboardRecorder() override { state.removeListener (this); }

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back ("on:" + std::to_string (channel) + ":" + std::to_string (note));
        velocities.push_back (velocity);
    }

    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        events.push_back ("off:" + std::to_string (channel) + ":" + std::to_string (note));
    }

    juce::MidiKeyboardState& state;
    std::vector<std::string> events;
    std::vector<float> velocities;
};

/** Loads a folder into the processor's shared library and waits for it;
    true when the published set came from that folder. */
inline bool loadSet (KovaProcessor& processor, const juce::File& folder)
{
    auto& library = *processor.library;
    library.requestLoad (folder);

    if (! waitIdle (library))
        return false;

    const juce::ScopedLock sl (library.lock);
    return library.current.load() != nullptr && library.loadedFolder == folder && library.lastError.isEmpty();
}

/** Renders blocks of 512 samples for the given time; returns the RMS of the
    last quarter second. */
inline float renderFor (KovaProcessor& processor, double seconds, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, 512);
    const int blocks = (int) std::ceil (seconds * 48000.0 / 512.0);
    const int tailBlocks = (int) std::ceil (0.25 * 48000.0 / 512.0);
    double sum = 0.0;
    int count = 0;

    for (int b = 0; b < blocks; ++b)
    {
        processor.processBlock (buffer, midi);
        midi.clear();

        if (b >= blocks - tailBlocks)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);

            count += buffer.getNumSamples();
        }
    }

    return (float) std::sqrt (sum / juce::jmax (1, count));
}

} // namespace kova::test
