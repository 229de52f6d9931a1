/*
 * Connects a slider to a parameter looked up by id, and closes a host gesture that the slider's
 * destruction would leave open. The guard follows the slider's drag callbacks to know whether a
 * gesture is running.
 */
#include "editor/knob/slider_binding.h"
#include "engine/processor.h"

namespace kova::ui
{

std::unique_ptr<juce::SliderParameterAttachment> bindSlider (juce::Slider& slider, KovaProcessor& processor,
                                                             const juce::String& parameterId)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    jassert (parameter != nullptr);

    auto attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);

    // The parameter keeps its default normalised from 0 to 1, while the slider expects it in the
    // parameter's own units.
    const auto defaultValue = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue()));
    slider.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return attachment;
}

} // namespace kova::ui

namespace kova::ui
{

OpenGestureGuard::OpenGestureGuard (juce::Slider& s, KovaProcessor& processor, const juce::String& parameterId)
    : slider (s), parameter (*processor.apvts.getParameter (parameterId))
{
    slider.addListener (this);
}

OpenGestureGuard::~OpenGestureGuard()
{
    slider.removeListener (this);

    // A finished drag has already cleared the flag, so its gesture is not ended twice.
    if (dragging)
        parameter.endChangeGesture();
}

} // namespace kova::ui
