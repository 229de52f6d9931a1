#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class KovaProcessor;

namespace kova::ui
{

class OpenGestureGuard;

/** A horizontal control bound to one parameter. The full layout puts label
    and value above a track with a round thumb; the compact layout is one
    line: label, thin track, value. A click or drag on the painted track sets
    the value painted at that point. */
class HSlider : public juce::Slider
{
public:
    HSlider (KovaProcessor& processor, const juce::String& parameterId, juce::String label,
             std::function<juce::String (float)> valueToText, bool compact);
    ~HSlider() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    juce::String label;
    std::function<juce::String (float)> valueToText;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    std::unique_ptr<OpenGestureGuard> gestureGuard;
    bool compact;

private:
    /** Where the painted track runs, as a horizontal span in local coordinates. */
    juce::Range<float> trackSpan() const;
    juce::MouseEvent onSliderArea (const juce::MouseEvent&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HSlider)
};

} // namespace kova::ui
