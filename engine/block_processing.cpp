#include "engine/processor.h"

namespace
{
    float pitchWheelPosition (const juce::uint8* data) noexcept
    {
        const int value = data[2] * 128 + data[1];
        return juce::jlimit (-1.0f, 1.0f, (float) (value - 8192) / 8191.0f);
    }
}

void KovaProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    if (! buffer.hasBeenCleared())
        buffer.clear();

    const int n = buffer.getNumSamples();

    if (n <= 0)
        return;

    // The only lock of the audio thread: the on-screen keyboard's notes join
    // the incoming ones, and the incoming ones light up its keys.
    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    engine.library = library->current.load();
    const auto snapshot = readParamSnapshot();

    const int channels = buffer.getNumChannels();
    float* left = channels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    if (left == nullptr || right == nullptr)
    {
        // A missing channel is rendered all the same and dropped: a mono
        // output loses its right one, and a block without outputs still
        // plays its notes on time, so they sound right once outputs return.
        if (scratch.size() < (size_t) n)
            scratch.resize ((size_t) n, 0.0f);

        right = right != nullptr ? right : scratch.data();
        left = left != nullptr ? left : scratch.data();
    }

    const auto updateBend = [this] { engine.bend = juce::jlimit (-1.0f, 1.0f, pitchWheel.load() + midiBend); };
    updateBend();
    engine.mod = modWheel.load();

    int done = 0;

    for (const auto event : midi)
    {
        const int t = juce::jlimit (0, n, event.samplePosition);

        if (t > done)
        {
            engine.render (left + done, right + done, t - done, snapshot);
            done = t;
        }

        // Read from the raw bytes, so that no message object (which may
        // allocate for long system-exclusive data) is ever made.
        const auto* data = event.data;

        if (event.numBytes < 1)
            continue;

        const int status = data[0] & 0xf0;
        const bool hasTwoDataBytes = event.numBytes >= 3;

        if (status == 0x90 && hasTwoDataBytes && data[2] != 0)
            engine.handleNoteOn (data[1], (float) data[2] * (1.0f / 127.0f), snapshot);
        else if ((status == 0x80 || status == 0x90) && hasTwoDataBytes)
            engine.handleNoteOff (data[1], snapshot);
        else if (status == 0xb0 && hasTwoDataBytes && (data[1] == 123 || data[1] == 120))
            engine.allNotesOff();
        else if (status == 0xe0 && hasTwoDataBytes)
        {
            midiBend = pitchWheelPosition (data);
            updateBend();
        }
        else if (status == 0xb0 && hasTwoDataBytes && data[1] == 1)
        {
            modWheel.store ((float) data[2] / 127.0f);
            engine.mod = modWheel.load();
        }
    }

    if (done < n)
        engine.render (left + done, right + done, n - done, snapshot);

    meterLevel.store (engine.currentLevel());
    meterNote.store (engine.pitch);
}
