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

} // namespace kova::ui
