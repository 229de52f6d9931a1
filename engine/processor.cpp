#include "engine/processor.h"
#include "editor/editor_window.h"

KovaProcessor::KovaProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "KOVA", createParameterLayout()),
      presets (apvts, kova::buildFactoryPresets()),
      library (kova::SharedLibrary::getShared())
{
    // Also builds the id list here, on the creating thread, before any block
    // can look a parameter up with it.
    const auto& ids = kova::parameterIds();

    for (size_t i = 0; i < ids.size(); ++i)
    {
        const auto& id = ids[i];
        paramValues[i] = apvts.getRawParameterValue (id);

        // Before any preset, each value is still exactly its default.
        const auto& range = apvts.getParameter (id)->getNormalisableRange();
        paramBounds[i] = { range.start, range.end, paramValues[i]->load() };
    }

    // Usable before the host prepares it.
    engine.prepare (48000.0);

    presets.presetChanged = [this] { presetChangedHere(); };
    presets.applyPreset (1);
}

KovaProcessor::~KovaProcessor() = default;

const juce::String KovaProcessor::getName() const { return "KOVA"; }

void KovaProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.library = library->current.load();
    engine.prepare (sampleRate);
    keyboardState.reset();
    scratch.assign ((size_t) juce::jmax (512, 2 * maximumExpectedSamplesPerBlock), 0.0f);
}

void KovaProcessor::releaseResources() {}

double KovaProcessor::getTailLengthSeconds() const { return 3.0; }
bool KovaProcessor::acceptsMidi() const { return true; }
bool KovaProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* KovaProcessor::createEditor()
{
    return new KovaEditor (*this);
}

bool KovaProcessor::hasEditor() const { return true; }

int KovaProcessor::getNumPrograms() { return (int) presets.factoryPresets.size(); }

int KovaProcessor::getCurrentProgram()
{
    // The host's wrapper selects a program only when it differs from this,
    // so a program requested and not yet applied counts as current.
    const auto requested = hostPrograms.pending();
    return requested >= 0 ? requested : currentProgram.load();
}

void KovaProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        hostPrograms.supersede ([this, index] { applyHostProgram (index); });
    else
        hostPrograms.request (index);
}

void KovaProcessor::applyHostProgram (int index)
{
    // The host chose the program and knows it already.
    const juce::ScopedValueSetter<bool> fromHost (applyingHostProgram, true);
    presets.applyPreset (index);
}

int KovaProcessor::programOfCurrentPreset() const
{
    return juce::jmax (0, presets.getCurrentPresetIndex ({}));
}

void KovaProcessor::presetChangedHere()
{
    currentProgram = programOfCurrentPreset();

    // A preset chosen in the editor: the host's program follows. Only on the
    // message thread, where the wrapper tells the host at once.
    if (! applyingHostProgram && juce::MessageManager::existsAndIsCurrentThread())
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String KovaProcessor::getProgramName (int index)
{
    if (juce::isPositiveAndBelow (index, getNumPrograms()))
        return presets.factoryPresets[(size_t) index].name;

    return {};
}

void KovaProcessor::changeProgramName (int, const juce::String&) {}

bool KovaProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void KovaProcessor::setParameterById (const juce::String& paramId, float plainValue)
{
    if (auto* p = apvts.getParameter (paramId))
        zel::PresetManager::applyPlainValue (*p, plainValue);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KovaProcessor();
}
