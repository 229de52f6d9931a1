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

// Programs only select factory presets; the preset in use is known by its
// name, so the host's program number stays 0.
int KovaProcessor::getCurrentProgram() { return 0; }

void KovaProcessor::setCurrentProgram (int index) { presets.applyPreset (index); }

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
