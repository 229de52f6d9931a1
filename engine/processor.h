#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "engine/sample_library.h"
#include "engine/voice_engine.h"
#include "framework/preset_manager.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace kova
{

/** The playing styles, in the order of the "style" parameter's indices. */
const juce::StringArray& styleChoices();

/** The amplifier characters, in the order of the "amp" parameter's indices. */
const juce::StringArray& ampChoices();

/** The 20 parameter ids in host order. Built once, by the first processor's
    constructor, so the audio thread can look parameters up without making
    strings (a juce::String made from a literal allocates). */
const std::array<juce::String, 20>& parameterIds();

/** A block's plain-value copy of every parameter, in each one's own units. */
struct ParamSnapshot
{
    int style = 2;
    float tone = 0.46f;
    float drive = 0.0f;
    float comp = 0.2f;
    float sub = 0.0f;
    float glide = 0.0f;
    float clean = 0.0f;
    float level = -3.0f;
    int amp = 0;
    bool mono = true;
    bool legato = false;
    bool slide = false;
    bool fret = false;
    float edel = 0.0f;
    float eatk = 0.0f;
    float ehold = 0.0f;
    float edec = 1.0f;
    float esus = 1.0f;
    float erel = 0.25f;
    int bend = 2;
};

/** The 16 factory presets, in program order. */
std::vector<zel::FactoryPreset> buildFactoryPresets();

} // namespace kova

/** The instrument's audio processor, created by both the VST3 wrapper and
    the standalone wrapper through createPluginFilter(). */
class KovaProcessor : public juce::AudioProcessor
{
public:
    KovaProcessor();
    ~KovaProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The plain-value atomic of one of the 20 parameters; any other id is a
        programming error and throws std::out_of_range. */
    std::atomic<float>* getRawParameter (const juce::String& paramId) const;

    kova::ParamSnapshot readParamSnapshot() const;

    /** Sets a parameter from a plain value as one user gesture; unknown ids
        change nothing. */
    void setParameterById (const juce::String& paramId, float plainValue);

    /** Makes compare slot 0 (A) or 1 (B) the active one, keeping the state
        being left in its slot. */
    void selectStateSlot (int slot);

    std::atomic<float> pitchWheel { 0.0f };
    std::atomic<float> modWheel { 0.0f };
    juce::MidiKeyboardState keyboardState;
    juce::AudioProcessorValueTreeState apvts;
    zel::PresetManager presets;
    std::shared_ptr<kova::SharedLibrary> library;
    kova::VoiceEngine engine;
    std::atomic<float> meterLevel { 0.0f };
    std::atomic<float> meterNote { 40.0f };
    std::array<juce::ValueTree, 2> abSlots;
    int abIndex = 0;
    float midiBend = 0.0f;
    std::vector<float> scratch;
    std::map<juce::String, std::atomic<float>*> paramValues;

    /** Each parameter's plain range and default, in host order, which keep
        every snapshot finite and in range whatever a host or file stored. */
    struct PlainBounds
    {
        float start = 0.0f, end = 0.0f, fallback = 0.0f;
    };

    std::array<PlainBounds, 20> paramBounds;

    static constexpr const char* stateVersion = "1.0.0";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaProcessor)
};
