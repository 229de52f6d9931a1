/*
 * Exercises KovaProcessor directly, through the calls a host makes and through its public state.
 * Each test builds its own processor, so none depends on what another left behind. The tests cover
 * what the processor reports and its bus layouts, the values it starts with, what prepareToPlay
 * resets, and how setParameterById rounds, clamps and notifies the host.
 */
#include "tests/support/processor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace kova::test;

TEST (Processor, AnswersTheHostsQuestions)
{
    // createPluginFilter is the function JUCE's plug-in wrappers call to make the processor. It
    // hands over ownership, which the unique_ptr takes.
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    ASSERT_NE (dynamic_cast<KovaProcessor*> (p.get()), nullptr);

    EXPECT_EQ (p->getName(), "KOVA");
    EXPECT_EQ (p->getTailLengthSeconds(), 3.0);
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getCurrentProgram(), 1); // "Bass Real"
}

TEST (Processor, HasOneStereoOutputNamedOutputAndNoInput)
{
    KovaProcessor p;
    EXPECT_EQ (p.getBusCount (true), 0);
    // Fatal on failure, because the bus fetched next is used without a null check.
    ASSERT_EQ (p.getBusCount (false), 1);

    auto* out = p.getBus (false, 0);
    EXPECT_EQ (out->getName(), "Output");
    EXPECT_EQ (out->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (out->isEnabledByDefault());
}

TEST (Processor, AcceptsOnlyMonoOrStereoOutput)
{
    KovaProcessor p;
    const std::pair<juce::AudioChannelSet, bool> layouts[] = {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& [set, accepted] : layouts)
    {
        // The input list stays empty to match a processor without input buses: JUCE turns down a
        // layout whose bus counts differ before it looks at the channels.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), accepted) << set.getDescription();
    }

    EXPECT_TRUE (p.setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::mono()));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
    // Asked for while the bus is mono, so the count of 1 below shows that a refused layout leaves
    // the current one in place and does not bring back stereo.
    EXPECT_FALSE (p.setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::create5point1()));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
}

TEST (Processor, StartsWithBassReal)
{
    KovaProcessor p;
    EXPECT_EQ (p.presets.currentName, "Bass Real");

    const std::pair<const char*, float> bassReal[] = {
        { "style", 2 }, { "tone", 0.5f }, { "drive", 0 }, { "comp", 0.2f }, { "sub", 0 }, { "glide", 0 },
        { "amp", 0 }, { "clean", 0 }, { "level", -3 }, { "edel", 0 }, { "eatk", 0 }, { "ehold", 0 },
        { "edec", 1 }, { "esus", 1 }, { "erel", 0.25f }, { "mono", 1 }, { "legato", 0 }, { "slide", 0 },
        { "fret", 0 }, { "bend", 2 },
    };

    for (const auto& [id, value] : bassReal)
    {
        // Checks the value twice, through the parameter and through the raw atomic, because the
        // two could disagree until a first change is made.
        EXPECT_NEAR (plain (p, id), value, 1.0e-6f) << id;
        EXPECT_NEAR (p.getRawParameter (id)->load(), value, 1.0e-6f) << id;
    }

    EXPECT_EQ (p.pitchWheel.load(), 0.0f);
    EXPECT_EQ (p.modWheel.load(), 0.0f);
    EXPECT_EQ (p.meterLevel.load(), 0.0f);
    EXPECT_EQ (p.meterNote.load(), 40.0f);
    EXPECT_FALSE (p.abSlots[0].isValid());
    EXPECT_FALSE (p.abSlots[1].isValid());
    EXPECT_EQ (p.abIndex, 0);
    EXPECT_EQ (p.midiBend, 0.0f);
    EXPECT_TRUE (p.scratch.empty());
}

TEST (Processor, ScratchHoldsTwiceTheBlockAndAtLeast512Zeros)
{
    KovaProcessor p;

    // The size is the larger of twice the block and 512: 257 gives 514, while 0 still gives 512.
    // Going from 1024 to 0 also shows that the buffer shrinks again.
    for (const auto& [blockSize, expected] : { std::pair { 256, 512u }, { 1024, 2048u }, { 0, 512u }, { 257, 514u } })
    {
        // Fills the buffer left by the previous pass with ones, so old contents that are not
        // cleared would show. On the first pass it is still empty and this does nothing.
        std::fill (p.scratch.begin(), p.scratch.end(), 1.0f);
        p.prepareToPlay (44100.0, blockSize);
        EXPECT_EQ (p.scratch.size(), expected) << blockSize;
        EXPECT_TRUE (std::all_of (p.scratch.begin(), p.scratch.end(), [] (float x) { return x == 0.0f; })) << blockSize;
    }
}

TEST (Processor, PrepareDropsTheOnScreenKeyboardsNotes)
{
    KovaProcessor p;
    // Marks the key as held and also queues a note-on for the next block; prepareToPlay has to
    // drop both.
    p.keyboardState.noteOn (1, 40, 0.8f);
    ASSERT_TRUE (p.keyboardState.isNoteOn (1, 40));

    p.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (p.keyboardState.isNoteOn (1, 40));

    juce::MidiBuffer pending;
    // The last argument adds queued events to the buffer, so an empty result means that neither
    // the note-on nor a note-off is waiting.
    p.keyboardState.processNextMidiBuffer (pending, 0, 512, true);
    EXPECT_TRUE (pending.isEmpty());
}

TEST (Processor, PreparesWithoutASampleSet)
{
    // The test process has no sample folder anywhere, so no set ever loads.
    KovaProcessor p;
    ASSERT_EQ (p.library->current.load(), nullptr);

    // Has to cope with a null library and still pass the sample rate on to the engine.
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.engine.library, nullptr);
    EXPECT_EQ (p.engine.sampleRate, 44100.0);
}

TEST (Processor, SetParameterByIdSnapsInOneGesture)
{
    KovaProcessor p;
    HostRecorder host (p);

    // bend takes whole steps, so 7.4 becomes 7, and the snapshot must agree with the parameter.
    p.setParameterById ("bend", 7.4f);
    EXPECT_EQ (plain (p, "bend"), 7.0f);
    EXPECT_EQ (p.readParamSnapshot().bend, 7);
    EXPECT_EQ (host.events, HostRecorder::gesturesFor ({ "bend" }));

    host.events.clear();
    // Ids are matched with their case, so "Bend" is as unknown as "nothing": both calls are
    // ignored without telling the host.
    p.setParameterById ("Bend", 3.0f);
    p.setParameterById ("nothing", 3.0f);
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (plain (p, "bend"), 7.0f);

    p.setParameterById ("level", 100.0f);
    EXPECT_NEAR (plain (p, "level"), 6.0f, 1.0e-5f);
    p.setParameterById ("style", 0.6f);
    EXPECT_EQ (plain (p, "style"), 1.0f);
}

TEST (Processor, InstancesAreIndependent)
{
    KovaProcessor a, b;
    // The second instance must keep its defaults, which it would not if parameters or the preset
    // name were held in static data.
    a.setParameterById ("tone", 0.9f);
    a.presets.currentName = "Mine";

    EXPECT_EQ (plain (b, "tone"), 0.5f);
    EXPECT_EQ (b.presets.currentName, "Bass Real");
}
