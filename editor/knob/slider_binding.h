#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KovaProcessor;

namespace kova::ui
{

/** Binds a slider to one of the processor's parameters, without an undo
    manager, and makes a double-click or an Alt-click return it to the
    parameter's default. The parameter must exist. */
std::unique_ptr<juce::SliderParameterAttachment> bindSlider (juce::Slider& slider, KovaProcessor& processor,
                                                             const juce::String& parameterId);

/** Ends the host gesture of a drag that is still going on when its slider
    is destroyed (an editor closed under the mouse): the attachment only ends
    a gesture when the drag ends, which then never happens. */
class OpenGestureGuard final : private juce::Slider::Listener
{
public:
    OpenGestureGuard (juce::Slider& slider, KovaProcessor& processor, const juce::String& parameterId);
    ~OpenGestureGuard() override;

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { dragging = true; }
    void sliderDragEnded (juce::Slider*) override { dragging = false; }

    juce::Slider& slider;
    juce::RangedAudioParameter& parameter;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE (OpenGestureGuard)
};

} // namespace kova::ui
