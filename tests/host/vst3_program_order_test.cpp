// Loads the built KOVA.vst3 with the bare VST3 interfaces and drives it as a
// host that reopens a session does: the program it remembers set on the edit
// controller, then its own copies of the parameter values, then the state on
// the component and the controller, then blocks carrying the parameter
// changes it queued meanwhile. The host's side follows the rules of a common
// host: values the plug-in reports (edits, or changes coming out of a block)
// become its view, and its view is later handed back to the controller.
//
// No run loop is offered, so the module's own message thread is not the
// thread that calls it, as in a host that reopens sessions without a window.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/common/memorystream.h>

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#ifndef KOVA_VST3_BINARY_DIR
 #error "KOVA_VST3_BINARY_DIR must name the folder of the built module's binary"
#endif

namespace
{

using namespace Steinberg;

/** FUnknown for objects that live on the test's stack: no reference counting. */
template <typename Interface>
struct Unowned : public Interface
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override  { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

struct HostContext final : public Unowned<Vst::IHostApplication>
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        juce::String ("KOVA host tests").copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name), 128);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

struct ValueQueue final : public Unowned<Vst::IParamValueQueue>
{
    ValueQueue (Vst::ParamID idIn, Vst::ParamValue v) : id (idIn), value (v) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override         { return points; }

    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& v) override
    {
        if (index < 0 || index >= points)
            return kResultFalse;

        offset = 0;
        v = value;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue v, int32& index) override
    {
        value = v;
        points = 1;
        index = 0;
        return kResultTrue;
    }

    Vst::ParamID id;
    Vst::ParamValue value;
    int32 points = 1;
};

/** One value per parameter at the block's start: a later point replaces an
    earlier one, as the host that this imitates keeps it. */
struct Changes final : public Unowned<Vst::IParameterChanges>
{
    explicit Changes (const std::map<Vst::ParamID, double>& values)
    {
        queues.reserve (values.size() + 64);

        for (const auto& [id, v] : values)
            queues.emplace_back (id, v);
    }

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return juce::isPositiveAndBelow (index, (int32) queues.size()) ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id)
                return &queues[(size_t) (index = (int32) i)];

        if (queues.size() == queues.capacity())
            return nullptr;

        index = (int32) queues.size();
        return &queues.emplace_back (id, 0.0);
    }

    std::vector<ValueQueue> queues;
};

juce::File moduleBinary()
{
    return juce::File (KOVA_VST3_BINARY_DIR).getChildFile ("KOVA.so");
}

/** The module, loaded once for the whole process as hosts do. */
IPluginFactory& factory()
{
    static IPluginFactory* const f = []
    {
        auto* handle = ::dlopen (moduleBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return (IPluginFactory*) nullptr;

        if (auto* entry = reinterpret_cast<bool (*) (void*)> (::dlsym (handle, "ModuleEntry")))
            entry (handle);

        auto* get = reinterpret_cast<IPluginFactory* (*)()> (::dlsym (handle, "GetPluginFactory"));
        return get != nullptr ? get() : nullptr;
    }();

    return *f;
}

/** The saved session: the host's note of the last program, its copy of each
    parameter's value, and the plug-in's state. */
struct Session
{
    int rememberedProgram = -1;
    std::map<Vst::ParamID, double> hostValues;
    std::vector<char> state;
};

/** One plug-in instance and the host's side of it. */
class Host final : public Unowned<Vst::IComponentHandler>
{
public:
    Host()
    {
        auto& f = factory();
        PClassInfo info;

        for (int32 i = 0; i < f.countClasses(); ++i)
            if (f.getClassInfo (i, &info) == kResultOk && juce::String (info.category) == kVstAudioEffectClass)
                break;

        f.createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        component->initialize (&context);

        TUID controllerClass;
        component->getControllerClassId (controllerClass);
        f.createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));
        controller->initialize (&context);
        controller->setComponentHandler (this);

        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo p;
            controller->getParameterInfo (i, p);
            const auto title = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (p.title)));

            if ((p.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                programId = p.id;
            else if ((p.flags & Vst::ParameterInfo::kCanAutomate) != 0 && ! title.startsWith ("MIDI CC "))
                ids[title] = p.id;
        }

        // As hosts do once both halves are connected: the controller learns
        // the component's state, the new instance's program among it.
        std::vector<char> initial = componentState();
        MemoryStream stream (initial.data(), (TSize) initial.size());
        controller->setComponentState (&stream);

        for (const auto& [title, id] : ids)
            view[id] = controller->getParamNormalized (id);

        component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
        processor->setupProcessing (setup);
    }

    ~Host()
    {
        if (active)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }

        processor->release();
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
        controller->setComponentHandler (nullptr);
        controller->terminate();
        controller->release();
        component->terminate();
        component->release();
    }

    //==============================================================================
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override   { return kResultOk; }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue v) override
    {
        const std::scoped_lock held (lock);

        if (view.count (id) != 0)
            queued[id] = view[id] = v;

        return kResultOk;
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kParamValuesChanged) != 0)
            takeControllerValues();

        return kResultOk;
    }

    //==============================================================================
    /** The user picks a program from the host's own list. */
    void chooseProgram (int program)
    {
        {
            const std::scoped_lock held (lock);
            queued[programId] = program / 15.0;
        }

        controller->setParamNormalized (programId, program / 15.0);
    }

    /** The user moves one of the host's own controls. */
    void setValue (const juce::String& title, double normalised)
    {
        const std::scoped_lock held (lock);
        queued[ids.at (title)] = view[ids.at (title)] = normalised;
        toController.insert (ids.at (title));
    }

    Session save()
    {
        readValues();
        Session s;
        s.hostValues = hostView();
        s.state = componentState();
        return s;
    }

    void reopen (const Session& s)
    {
        if (s.rememberedProgram >= 0)
            controller->setParamNormalized (programId, s.rememberedProgram / 15.0);

        for (const auto& [id, v] : s.hostValues)
            performHostSet (id, v);

        std::vector<char> copy (s.state);
        MemoryStream forComponent (copy.data(), (TSize) copy.size());
        component->setState (&forComponent);
        MemoryStream forController (copy.data(), (TSize) copy.size());
        controller->setComponentState (&forController);
        takeControllerValues();
    }

    /** Blocks as the engine runs them, with the host's reading of its view
        (which hands its changed values back to the controller) between them. */
    void run (int blocks)
    {
        if (! active)
        {
            component->setActive (true);
            processor->setProcessing (true);
            active = true;
        }

        for (int b = 0; b < blocks; ++b)
        {
            processBlock();
            readValues();
        }
    }

    /** Runs blocks until the condition holds (the module applies some
        requests on its own message thread); false when it never does. */
    bool runUntil (const std::function<bool()>& condition)
    {
        for (int tries = 0; tries < 400; ++tries)
        {
            run (1);

            if (condition())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return false;
    }

    std::map<Vst::ParamID, double> hostView()
    {
        const std::scoped_lock held (lock);
        return view;
    }

    std::map<Vst::ParamID, double> controllerView()
    {
        std::map<Vst::ParamID, double> values;

        for (const auto& [title, id] : ids)
            values[id] = controller->getParamNormalized (id);

        return values;
    }

    int programTheHostSees()
    {
        return juce::roundToInt (controller->getParamNormalized (programId) * 15.0);
    }

    /** The plug-in's own state, read back through the component. */
    std::unique_ptr<juce::XmlElement> pluginState()
    {
        const auto bytes = componentState();
        return juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size());
    }

    std::map<juce::String, Vst::ParamID> ids;

private:
    static constexpr int32 blockSize = 256;

    std::vector<char> componentState()
    {
        MemoryStream stream;
        component->getState (&stream);
        return { stream.getData(), stream.getData() + stream.getSize() };
    }

    void performHostSet (Vst::ParamID id, double v)
    {
        const std::scoped_lock held (lock);
        queued[id] = view[id] = v;
        toController.insert (id);
    }

    void takeControllerValues()
    {
        for (const auto& [title, id] : ids)
        {
            const auto v = controller->getParamNormalized (id);
            const std::scoped_lock held (lock);

            if (! juce::exactlyEqual (view[id], v))
                queued[id] = view[id] = v;
        }
    }

    void processBlock()
    {
        std::map<Vst::ParamID, double> toSend;

        {
            const std::scoped_lock held (lock);
            toSend.swap (queued);
        }

        Changes in (toSend), out ({});
        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
        float* channels[] = { left.data(), right.data() };

        Vst::AudioBusBuffers output;
        output.numChannels = 2;
        output.channelBuffers32 = channels;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputParameterChanges = &in;
        data.outputParameterChanges = &out;
        processor->process (data);

        const std::scoped_lock held (lock);

        for (auto& q : out.queues)
        {
            if (view.count (q.id) != 0 && ! juce::exactlyEqual (view[q.id], q.value))
            {
                view[q.id] = q.value;
                toController.insert (q.id);
            }
        }
    }

    void readValues()
    {
        std::map<Vst::ParamID, double> handBack;

        {
            const std::scoped_lock held (lock);

            for (auto id : toController)
                handBack[id] = view[id];

            toController.clear();
        }

        for (const auto& [id, v] : handBack)
            controller->setParamNormalized (id, v);
    }

    HostContext context;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::ParamID programId = Vst::kNoParamId;
    bool active = false;

    std::recursive_mutex lock;
    std::map<Vst::ParamID, double> view, queued;
    std::set<Vst::ParamID> toController;
};

juce::String presetOf (Host& host)
{
    auto state = host.pluginState();
    return state != nullptr ? state->getStringAttribute ("preset") : juce::String ("(no state)");
}

std::map<juce::String, double> plainValuesOf (Host& host)
{
    std::map<juce::String, double> values;

    if (auto state = host.pluginState())
        for (auto* p : state->getChildWithTagNameIterator ("PARAM"))
            values[p->getStringAttribute ("id")] = p->getDoubleAttribute ("value");

    return values;
}

constexpr int bassReal = 1, tumbao = 5, popApagado = 9, synthMoog = 14;

/** A session made as a user makes it: a program picked from the host's list,
    then Sub moved with the host's own control. */
Session makeSession (int chosenProgram, const juce::String& chosenName)
{
    Host host;
    host.run (2);
    host.chooseProgram (chosenProgram);
    EXPECT_TRUE (host.runUntil ([&] { return presetOf (host) == chosenName; })) << chosenName;
    host.run (2);
    host.setValue ("Sub", 0.52);
    host.run (2);
    return host.save();
}

TEST (Vst3ProgramOrder, AReopenedSessionHasTheSavedSettingsWhateverProgramTheHostSelectsFirst)
{
    struct Case
    {
        const char* what;
        int chosen;
        const char* chosenName;
        int remembered;
        bool hostKeepsValues;
    };

    const Case cases[] = {
        { "the program the host remembers is the one chosen", tumbao, "Tumbao", tumbao, true },
        { "the host's note is stale", popApagado, "Pop Apagado", synthMoog, true },
        { "only the state brings the values back", tumbao, "Tumbao", tumbao, false },
        { "a stale note and only the state", popApagado, "Pop Apagado", synthMoog, false },
        { "the note names the program a new instance starts on", synthMoog, "Synth Moog", bassReal, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        auto session = makeSession (c.chosen, c.chosenName);
        session.rememberedProgram = c.remembered;

        if (! c.hostKeepsValues)
            session.hostValues.clear();

        Host reopened;
        reopened.reopen (session);
        reopened.run (4);

        // Long enough for anything the module put off to its message thread.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        reopened.run (4);

        auto original = juce::AudioProcessor::getXmlFromBinary (session.state.data(), (int) session.state.size());
        ASSERT_NE (original, nullptr);
        std::map<juce::String, double> savedValues;

        for (auto* p : original->getChildWithTagNameIterator ("PARAM"))
            savedValues[p->getStringAttribute ("id")] = p->getDoubleAttribute ("value");

        EXPECT_EQ (plainValuesOf (reopened), savedValues);
        EXPECT_NEAR (savedValues["sub"], 0.52, 1.0e-6);
        EXPECT_EQ (presetOf (reopened), c.chosenName);

        // The host's view and the controller agree with the plug-in.
        EXPECT_EQ (reopened.hostView(), reopened.controllerView());
        EXPECT_NEAR (reopened.hostView()[reopened.ids["Sub"]], 0.52, 1.0e-6);
        EXPECT_EQ (reopened.programTheHostSees(), c.chosen);
    }
}

TEST (Vst3ProgramOrder, AProgramTheHostChoosesAppliesItsPresetAndTheHostsViewFollows)
{
    Host host;
    host.run (2);
    EXPECT_EQ (host.programTheHostSees(), bassReal);
    const auto before = host.hostView();

    host.chooseProgram (synthMoog);
    ASSERT_TRUE (host.runUntil ([&] { return presetOf (host) == "Synth Moog"; }));
    host.run (2);

    const auto values = plainValuesOf (host);
    EXPECT_FLOAT_EQ ((float) values.at ("style"), 3.0f);
    EXPECT_FLOAT_EQ ((float) values.at ("tone"), 0.45f);
    EXPECT_FLOAT_EQ ((float) values.at ("sub"), 0.3f);
    EXPECT_FLOAT_EQ ((float) values.at ("glide"), 0.06f);
    EXPECT_FLOAT_EQ ((float) values.at ("legato"), 1.0f);

    EXPECT_NE (host.hostView(), before);
    EXPECT_EQ (host.hostView(), host.controllerView());
    EXPECT_FLOAT_EQ ((float) host.hostView()[host.ids["Sub"]], 0.3f);
    EXPECT_EQ (host.programTheHostSees(), synthMoog);
}

} // namespace
