// Loads the built KOVA.vst3 the way a host does, through JUCE's own VST3
// hosting, and checks what the host sees of the instrument.

#include "../support/message_pump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#ifndef KOVA_VST3_BINARY_DIR
 #error "KOVA_VST3_BINARY_DIR must name the folder of the built module's binary"
#endif

namespace
{

const char* const expectedParameterNames[] = {
    "Style", "Tone", "Drive", "Compressor", "Sub", "Glide", "Amp", "Cleanup", "Volume",
    "Env Delay", "Env Attack", "Env Hold", "Env Decay", "Env Sustain", "Env Release",
    "Mono", "Legato", "Slide", "Fret Noise", "Bend Range"
};

const char* const expectedProgramNames[] = {
    "Default", "Bass Real", "Bass Real Tubo", "Bass Real C\xc3\xa1lido", "Bass Real Brillante", "Tumbao",
    "Largo Sostenido", "Corto Dembow", "Reggaet\xc3\xb3n Sub", "Pop Apagado", "R&B Legato", "Slide Real",
    "Trap 808 Glide", "Drill 808 Slide", "Synth Moog", "Synth \xc3\x81" "cido"
};

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // KOVA.vst3/Contents/<arch>/KOVA.so: the bundle is two folders up.
        const auto bundle = juce::File (KOVA_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
        juce::OwnedArray<juce::PluginDescription> found;
        format().findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1) << "no plug-in class found in " << bundle.getFullPathName();
        description() = *found[0];
    }

    static juce::VST3PluginFormat& format()
    {
        static juce::VST3PluginFormat f;
        return f;
    }

    static juce::PluginDescription& description()
    {
        static juce::PluginDescription d;
        return d;
    }

    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format().createInstanceFromDescription (description(), 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** The instrument's own state block, as the plug-in handed it to the host:
        JUCE's host keeps it base64-encoded inside its own XML. */
    static juce::String componentStateText (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};

        juce::MemoryBlock component;
        component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
        auto* bytes = static_cast<char*> (component.getData());
        std::replace (bytes, bytes + component.getSize(), '\0', ' ');
        return juce::String::fromUTF8 (bytes, (int) component.getSize());
    }

    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (Vst3Host, DescribesAnInstrumentFromItsVendor)
{
    const auto& d = description();
    EXPECT_EQ (d.name, "KOVA");
    EXPECT_EQ (d.manufacturerName, "VANTO");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Instrument"));
    EXPECT_TRUE (d.category.contains ("Synth"));

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (Vst3Host, ShowsTheTwentyParametersFirstAndOnlyWrapperExtrasAfter)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto& params = instance->getParameters();
    ASSERT_GE (params.size(), 20);

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (params[i]->getName (64), expectedParameterNames[i]) << "parameter " << i;

    // JUCE's wrapper adds its bypass, the program selector through which VST3
    // hosts reach the programs, and the hidden controller proxies through which
    // they deliver pitch bend and the mod wheel; nothing else.
    juce::StringArray wrapperOwn;
    for (int i = 20; i < params.size(); ++i)
    {
        const auto name = params[i]->getName (64);
        if (! name.startsWith ("MIDI CC "))
            wrapperOwn.add (name);
    }
    EXPECT_EQ (wrapperOwn.joinIntoString (","), "Bypass,Program");
}

TEST_F (Vst3Host, ListsTheFactoryPresetsAsPrograms)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumPrograms(), 16);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (instance->getProgramName (i), juce::String::fromUTF8 (expectedProgramNames[i])) << "program " << i;
}

TEST_F (Vst3Host, StateSavedFromOneInstanceRestoresInAnother)
{
    auto source = load();
    auto target = load();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    EXPECT_EQ (target->getCurrentProgram(), 1); // "Bass Real", which a new instance starts on

    source->setCurrentProgram (5); // "Tumbao"
    EXPECT_EQ (source->getCurrentProgram(), 5);
    auto* tone = source->getParameters()[1];
    tone->setValueNotifyingHost (0.8f);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    target->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ (target->getParameters()[i]->getValue(), source->getParameters()[i]->getValue())
            << expectedParameterNames[i];

    EXPECT_NEAR (target->getParameters()[1]->getValue(), 0.8f, 1.0e-6f);
    EXPECT_TRUE (componentStateText (*target).contains ("preset=\"Tumbao\""));
    EXPECT_EQ (target->getCurrentProgram(), 5);
}

TEST_F (Vst3Host, AcceptsMonoAndStereoOutputOnly)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto layoutWith = [] (const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
}

/** Renders blocks with a note now and then on a thread of its own, the way
    a host's audio thread does, until it is destroyed. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : instance (p)
    {
        instance.prepareToPlay (48000.0, 512);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
        instance.releaseResources();
    }

    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int n = 0; ! stop; ++n)
        {
            midi.clear();

            if (n % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (n / 40) % 24, 0.8f), 0);
            else if (n % 40 == 30)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            buffer.clear();
            instance.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::yield();
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> stop { false };
    std::thread thread;
};

juce::File rememberedWidthFile()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("NUBARO").getChildFile ("ZEL").getChildFile ("window_KOVA.txt");
}

TEST_F (Vst3Host, OpensAndClosesItsEditorTenTimesWhileBlocksRender)
{
    rememberedWidthFile().deleteFile();
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    AudioThread audio (*instance);

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // The view reports the instrument's own editor: the design size, or
        // the width the previous round left behind.
        EXPECT_EQ (editor->getWidth(), i == 0 ? 1200 : 960);
        EXPECT_EQ (editor->getHeight(), i == 0 ? 700 : 560);

        // On the desktop the host attaches the view; the editor's timer and
        // paints then run in the message loop while blocks render.
        editor->addToDesktop (0);
        editor->setVisible (false);
        editor->setVisible (true);
        ASSERT_NE (editor->getPeer(), nullptr) << "no display: run the tests under xvfb-run";

        const auto until = juce::Time::getMillisecondCounter() + 150;
        kova::test::pumpMessagesUntil ([&] { return juce::Time::getMillisecondCounter() > until; });

        // The host resizes it (to a size that keeps the ratio exactly, which
        // the view's size check leaves alone); closing writes the pending
        // width at once.
        editor->setSize (960, 560);
        kova::test::dispatchPendingMessages();

        editor->removeFromDesktop();
        editor.reset();
        kova::test::dispatchPendingMessages();

        EXPECT_EQ (rememberedWidthFile().loadFileAsString(), "960");
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    EXPECT_GT (audio.blocks.load(), 10);
    rememberedWidthFile().deleteFile();
}

} // namespace
