// The program number the host sees, and when the host is told that it
// changed; and programs that a host selects from outside the message thread.

#include "tests/support/message_pump.h"
#include "tests/support/processor_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace kova::test;

namespace
{

/** Counts the program changes the processor announces to its host. */
struct ProgramAnnouncements : juce::AudioProcessorListener
{
    // Listens from construction to destruction and keeps a reference, so it has to be destroyed
    // before the processor. The tests declare it after the processor for that reason.
    explicit ProgramAnnouncements (KovaProcessor& p) : processor (p) { processor.addListener (this); }
    ~ProgramAnnouncements() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The host callback also reports other kinds of change, such as latency, which are left
        // out. The number is read during the callback, as a host would do, so an announcement made
        // before the processor has updated its program would record the old one.
        if (details.programChanged)
            programsAnnounced.push_back (processor.getCurrentProgram());
    }

    KovaProcessor& processor;
    std::vector<int> programsAnnounced;
};

juce::MemoryBlock stateNamed (const juce::String& preset)
{
    KovaProcessor source;
    // No factory preset has a sub of 0.52, so this value shows later that the parameters came from
    // the state and not from the preset it names.
    setPlain (source, "sub", 0.52f);
    // Only the name is set; the preset is not applied.
    source.presets.currentName = preset;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

juce::MemoryBlock stateWithoutName()
{
    // Goes round getStateInformation and packs the bare parameter tree, in the binary form that
    // JUCE reads XML states from.
    KovaProcessor source;
    auto xml = source.apvts.copyState().createXml();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

class HostPrograms : public ProcessorTest
{
};

TEST_F (HostPrograms, FollowThePresetInUseAndAreAnnouncedWhenChosenInside)
{
    ProgramAnnouncements host (processor);
    const auto userFile = writePreset ("Mine.zelp", "<ZELPRESET><P id=\"tone\" v=\"0.9\"/></ZELPRESET>");

    // One action, the program expected after it, and whether the host must hear of it.
    struct Step
    {
        const char* what;
        std::function<void()> action;
        int program;
        bool announced;
    };

    // The steps share one processor and build on each other, so their order matters: the arrow
    // reaches 8 because the host chose 7 just before. Choices made inside the plugin are
    // announced, while the host's own choices and restored states are not. A user preset counts as
    // program 0, and stepping on from it is announced although the number stays 0.
    const Step steps[] = {
        { "a new instance", [] {}, 1, false },
        { "the host selects a program", [&] { processor.setCurrentProgram (7); }, 7, false },
        { "the preset box's arrow", [&] { processor.presets.stepPreset (1); }, 8, true },
        { "the preset menu", [&] { processor.presets.handlePresetMenuResult (zel::PresetManager::firstFactoryItem + 14, {}, nullptr, {}); }, 14, true },
        { "an edited preset keeps its program", [&] { setPlain (processor, "tone", 0.9f); }, 14, false },
        { "a user preset", [&] { processor.presets.loadPresetFile (userFile); }, 0, true },
        { "stepping on past the last file", [&] { processor.presets.stepPreset (1); }, 0, true },
        { "the compare switch keeps the preset", [&] { processor.selectStateSlot (1); }, 0, false },
        { "a restored state", [&] { auto s = stateNamed ("Pop Apagado"); processor.setStateInformation (s.getData(), (int) s.getSize()); }, 9, false },
        { "a restored user preset", [&] { auto s = stateNamed ("Mine"); processor.setStateInformation (s.getData(), (int) s.getSize()); }, 0, false },
        { "a state naming no preset", [&] { auto s = stateWithoutName(); processor.setStateInformation (s.getData(), (int) s.getSize()); }, 0, false },
        { "a state naming a factory preset", [&] { auto s = stateNamed ("Tumbao"); processor.setStateInformation (s.getData(), (int) s.getSize()); }, 5, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Cleared before the action, so that each step answers only for its own announcements.
        host.programsAnnounced.clear();
        step.action();

        EXPECT_EQ (processor.getCurrentProgram(), step.program);
        // Compares whole lists: an announcement made twice fails as surely as a missing one.
        EXPECT_EQ (host.programsAnnounced, step.announced ? std::vector<int> { step.program } : std::vector<int> {});
    }

}

/** Runs fn on a thread that is not the message thread, as some hosts call. */
void onHostThread (const std::function<void()>& fn)
{
    std::thread thread (fn);
    // Waiting here means the call has returned before the test goes on, while the calling thread,
    // which dispatches the messages, can run none of them meanwhile. A call that itself waited for
    // the message thread would hang.
    thread.join();
}

TEST_F (HostPrograms, FromAnotherThreadApplyOnTheMessageThreadUnlessAStateFollows)
{
    ProgramAnnouncements host (processor);

    // Counted as current at once; applied, with its values told to the host
    // as edits, when the message thread runs.
    onHostThread ([&] { processor.setCurrentProgram (14); });
    EXPECT_EQ (processor.getCurrentProgram(), 14);
    // Still the name of a new instance: the number runs ahead of the preset until messages are
    // dispatched.
    EXPECT_EQ (processor.presets.currentName, "Bass Real");

    // Created after the request, so it records only what the dispatch causes.
    HostRecorder edits (processor);
    dispatchPendingMessages();
    EXPECT_EQ (processor.presets.currentName, "Synth Moog");
    EXPECT_FLOAT_EQ (plain (processor, "sub"), 0.3f);
    EXPECT_EQ (processor.getCurrentProgram(), 14);
    EXPECT_FALSE (edits.events.empty());
    // The host chose this program itself and is not told of it again, even though it is applied
    // later.
    EXPECT_TRUE (host.programsAnnounced.empty());

    // A state restored before the program was applied wins over it.
    const auto state = stateNamed ("Pop Apagado");
    onHostThread ([&]
    {
        // Were this request still applied, the name would be "Tumbao" and sub 0, instead of the
        // state's 0.52.
        processor.setCurrentProgram (5);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    });

    dispatchPendingMessages();
    EXPECT_EQ (processor.presets.currentName, "Pop Apagado");
    EXPECT_FLOAT_EQ (plain (processor, "sub"), 0.52f);
    EXPECT_EQ (processor.getCurrentProgram(), 9);

    // The last of several requests is the one applied.
    onHostThread ([&]
    {
        // Both requests are queued before any message runs. If the first had the last word, the
        // name would be "Bass Real Tubo".
        processor.setCurrentProgram (2);
        processor.setCurrentProgram (12);
    });

    dispatchPendingMessages();
    EXPECT_EQ (processor.presets.currentName, "Trap 808 Glide");
    EXPECT_EQ (processor.getCurrentProgram(), 12);
}

// Not a HostPrograms test, because the processor has to be destroyed halfway through.
TEST (HostProgramsLifetime, ARequestStillQueuedWhenTheProcessorGoesDoesNothing)
{
    {
        KovaProcessor processor;
        onHostThread ([&] { processor.setCurrentProgram (14); });
    }

    // The request outlives its processor and comes up here. Getting past this call without a crash
    // is the whole check.
    dispatchPendingMessages();
    SUCCEED();
}

} // namespace
