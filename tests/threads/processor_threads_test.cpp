// The processor as a host drives it: an audio thread rendering blocks while
// the message thread changes parameters, presets, state, compare slots and
// programs, opens, ticks, paints and closes the editor, and the sample
// library publishes new sets. Built into the
// thread-sanitizer build as well, where any unsynchronised field shows up.

#include "editor/editor_window.h"
#include "engine/processor.h"
#include "../library/library_fixture.h"
#include "../support/message_pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

using namespace kova::test;

// Plays the host's audio callback on a thread of its own until stop(). The thread starts in the
// constructor's body, when every member, the atomics included, is already initialised, so run()
// can't meet an unset flag or counter. The processor is held by reference and must outlive this
// object.
struct AudioThread
{
    explicit AudioThread (KovaProcessor& p) : processor (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    // Clears the flag, then waits for the block in progress to finish. Once it returns, the
    // counters no longer change. The joinable() check lets the destructor call it again after the
    // test has done so.
    void stop()
    {
        keepGoing = false;

        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        // Denormal handling is a setting of the calling thread, so it has to be made here and not
        // in the constructor.
        juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        int note = 40;

        while (keepGoing)
        {
            midi.clear();

            // A busy stream: a note change, bend and mod wheel in every block.
            midi.addEvent (juce::MidiMessage::noteOff (1, note), random.nextInt (blockSize));
            // Notes run from 28 to 67. The positions are drawn separately, so the old note's off
            // may land after the new note's on: off at 100 and on at 20 leaves both sounding for
            // 80 samples.
            note = 28 + random.nextInt (40);
            // Velocity starts at 1, because a note-on with velocity 0 counts as a note-off.
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), random.nextInt (blockSize));
            midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (blockSize));
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), random.nextInt (blockSize));

            if (random.nextInt (50) == 0)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), random.nextInt (blockSize));

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto x = buffer.getSample (ch, i);

                    // NaN compares false with everything, so the range test alone would let it
                    // through. Exactly 1.0 is accepted.
                    if (! std::isfinite (x) || std::abs (x) > 1.0f)
                        badSamples.fetch_add (1);
                }

            // Counted after the scan, so a block that shows in the count has had its samples
            // checked.
            blocks.fetch_add (1);
        }
    }

    static constexpr int blockSize = 128;
    KovaProcessor& processor;
    std::atomic<bool> keepGoing { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int> badSamples { 0 };
    std::thread thread;
};

// ASSERT_TRUE leaves only this function when the write fails; the calling test carries on.
void writeUserPreset (const juce::String& name, float tone)
{
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZELPRESET product=\"KOVA\">\n"
                      "  <P id=\"tone\" v=\"" + juce::String (tone) + "\"/>\n  <P id=\"style\" v=\"3\"/>\n</ZELPRESET>\n";
    ASSERT_TRUE (zel::PresetManager::getPresetsFolder().getChildFile (name + ".zelp").replaceWithText (text));
}

TEST (ProcessorThreads, AudioRendersWhileTheMessageThreadChangesEverything)
{
    TempFolder setA, setB;
    writeSmallSet (setA.folder, "A", 3);
    writeSmallSet (setB.folder, "B", 3);
    writeUserPreset ("Uno", 0.1f);
    writeUserPreset ("Dos", 0.9f);

    KovaProcessor processor;
    processor.prepareToPlay (48000.0, AudioThread::blockSize);

    juce::Random random (11);
    const auto& ids = kova::parameterIds();
    auto& parameters = processor.getParameters();
    // Filled in round 2, 8, 14 and so on, and restored one round later, after two more parameter
    // changes. Case 2 comes before case 3, so the first restore already has data.
    juce::MemoryBlock state;

    {
        // Declared after the processor and in an inner scope: even when an ASSERT returns early,
        // the thread is joined before the processor goes away.
        AudioThread audio (processor);
        // Without this wait many of the changes could be over before the first block is rendered.
        ASSERT_TRUE (waitUntil ([&] { return audio.blocks.load() > 0; }));

        for (int round = 0; round < 1500; ++round)
        {
            auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameters[random.nextInt (20)]);
            const auto& range = ranged.getNormalisableRange();
            processor.setParameterById (ids[(size_t) random.nextInt (20)],
                                        range.start + random.nextFloat() * (range.end - range.start));
            ranged.setValueNotifyingHost (random.nextFloat());

            switch (round % 6)
            {
                case 0: processor.presets.applyPreset (random.nextInt (16)); break;
                case 1: processor.presets.stepPreset (random.nextBool() ? 1 : -1); break;
                case 2: processor.getStateInformation (state); break;
                case 3: processor.setStateInformation (state.getData(), (int) state.getSize()); break;
                case 4: processor.selectStateSlot (random.nextInt (2)); break;
                default: processor.setCurrentProgram (random.nextInt (16)); break;
            }

            // Loads are requested in rounds 150, 450, 750, 1050 and 1350, going A, B, A, B, A, so
            // each request names a different folder from the one before.
            if (round % 300 == 150)
                processor.library->requestLoad (round % 600 == 150 ? setA.folder : setB.folder);

            // Rounds 250, 750 and 1250. In round 750 the editor opens straight after a load was
            // requested.
            if (round % 500 == 250)
            {
                // An editor reads the meters, the keyboard state and the
                // library's flags on its ticks, as it does on screen.
                std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
                auto& kovaEditor = dynamic_cast<KovaEditor&> (*editor);

                // The ticks are called directly, so the test needn't wait for a real timer.
                for (int tick = 0; tick < 31; ++tick)
                    kovaEditor.timerCallback();

                kovaEditor.createComponentSnapshot (kovaEditor.getLocalBounds(), true, 0.5f);
            }

            dispatchPendingMessages();
        }

        // Let the last published set play too, then stop the audio thread.
        ASSERT_TRUE (waitIdle (*processor.library));
        // At least 21 more blocks must pass, 2688 samples or 56 ms of audio, counted from after
        // the library went idle.
        const auto blocksNow = audio.blocks.load();
        ASSERT_TRUE (waitUntil ([&] { return audio.blocks.load() > blocksNow + 20; }));
        audio.stop();

        EXPECT_GT (audio.blocks.load(), 20);
        EXPECT_EQ (audio.badSamples.load(), 0);
    }

    // Shows that a set really was published; otherwise the run could pass without the library
    // having taken part.
    ASSERT_NE (processor.library->current.load(), nullptr);
    processor.releaseResources();
}

} // namespace
