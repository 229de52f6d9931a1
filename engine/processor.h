#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "engine/deferred_program.h"
#include "engine/factory_presets.h"
#include "engine/parameters.h"
#include "engine/sample_library.h"
#include "engine/voice_engine.h"
#include "framework/preset_manager.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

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

    std::atomic<float>* getRawParameter (kova::ParamId id) const noexcept { return paramValues[(size_t) id]; }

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
    std::array<std::atomic<float>*, kova::numParams> paramValues {};

    /** Each parameter's plain range and default, in host order, which keep
        every snapshot finite and in range whatever a host or file stored. */
    struct PlainBounds
    {
        float start = 0.0f, end = 0.0f, fallback = 0.0f;
    };

    std::array<PlainBounds, kova::numParams> paramBounds;

    static constexpr const char* stateVersion = "1.0.0";

private:
    /** The program that the host sees for the preset now current: the
        factory preset's own number (also while its values are being edited),
        or 0 ("Default") for a user preset. */
    int programOfCurrentPreset() const;

    void applyHostProgram (int index);
    void presetChangedHere();

    std::atomic<int> currentProgram { 0 };
    bool applyingHostProgram = false;

    // Declared last: destroyed first, it waits for a program being applied
    // while everything that applying touches still exists.
    kova::DeferredProgram hostPrograms { [this] (int index) { applyHostProgram (index); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaProcessor)
};
