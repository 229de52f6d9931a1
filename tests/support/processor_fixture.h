#pragma once

// Helpers shared by the processor and preset tests: plain-value access by id,
// a recorder of what a host hears, and a fixture that keeps the presets
// folder empty around every test.

#include "engine/processor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kova::test
{

inline juce::RangedAudioParameter& param (KovaProcessor& p, const juce::String& id)
{
    auto* parameter = p.apvts.getParameter (id);

    if (parameter == nullptr)
        throw std::out_of_range (id.toStdString());

    return *parameter;
}

/** The parameter's current plain value, in its own units. */
inline float plain (KovaProcessor& p, const juce::String& id)
{
    auto& parameter = param (p, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

/** Sets a plain value without a gesture: for arranging a test's start state. */
inline void setPlain (KovaProcessor& p, const juce::String& id, float value)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

/** Records what a host hears from the processor, one entry per callback:
    "begin:<id>", "set:<id>", "end:<id>". */
struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (KovaProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("set:", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin:", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end:", index); }

    /** The events expected when each id is set as one gesture, in order. */
    static std::vector<std::string> gesturesFor (const std::vector<std::string>& ids)
    {
        std::vector<std::string> result;

        for (const auto& id : ids)
            for (const auto* kind : { "begin:", "set:", "end:" })
                result.push_back (kind + id);

        return result;
    }

    KovaProcessor& processor;
    std::vector<std::string> events;

private:
    void add (const char* kind, int index)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        events.push_back (kind + (ranged != nullptr ? ranged->paramID.toStdString() : std::to_string (index)));
    }
};

/** The 20 parameter ids in host order, as the host lists them. */
inline std::vector<std::string> hostOrderIds()
{
    return { "style", "tone", "drive", "comp", "sub", "glide", "amp", "clean", "level",
             "edel", "eatk", "ehold", "edec", "esus", "erel",
             "mono", "legato", "slide", "fret", "bend" };
}

/** A processor with an empty presets folder before and after each test. */
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override    { clearPresets(); }
    void TearDown() override { clearPresets(); }

    static void clearPresets() { zel::PresetManager::getPresetsFolder().deleteRecursively(); }

    static juce::File presetFile (const juce::String& fileName)
    {
        return zel::PresetManager::getPresetsFolder().getChildFile (fileName);
    }

    static juce::File writePreset (const juce::String& fileName, const juce::String& text)
    {
        auto file = presetFile (fileName);
        EXPECT_TRUE (file.replaceWithText (text, false, false, "\r\n"));
        return file;
    }

    KovaProcessor processor;
};

} // namespace kova::test
