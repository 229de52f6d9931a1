#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class KovaProcessor;

namespace kova::ui
{

class OpenGestureGuard;

/** A rotary control bound to one parameter: a 270-degree ring with a glowing
    value arc, a shaded body and a pointer dot, its label and value text
    underneath. Drawn at diameter 70 for the sound knobs and 36 for the
    envelope knobs; a drag of 200 px covers the whole range. */
class Knob : public juce::Slider
{
public:
    Knob (KovaProcessor& processor, const juce::String& parameterId, juce::String label,
          std::function<juce::String (float)> valueToText, float diameter);
    ~Knob() override;

    void paint (juce::Graphics&) override;

    juce::String label;
    std::function<juce::String (float)> valueToText;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    std::unique_ptr<OpenGestureGuard> gestureGuard;
    float diameter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace kova::ui
