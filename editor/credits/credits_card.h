#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KovaProcessor;

namespace kova::ui
{

/** The card presenting the bassist whose takes the sampled styles play.

    It covers the whole surface, dims it, and draws a 720 x 400 card in the
    middle with the photo, the texts and the link of the loaded sample set,
    or fixed fallbacks while none is loaded. It reads the set afresh on every
    paint and click and keeps nothing of it. A click on "Cerrar" or outside
    the card hides it.
*/
class Credits : public juce::Component
{
public:
    explicit Credits (KovaProcessor& processorToShow);
    ~Credits() override;

    /** Makes the card visible and brings it to the front without taking focus. */
    void show();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    KovaProcessor& processor;

    static constexpr float cardWidth = 720.0f;
    static constexpr float cardHeight = 400.0f;

    /** The card's rectangle and the areas that react to the mouse, in this
        component's coordinates. */
    juce::Rectangle<float> cardBounds() const noexcept;
    juce::Rectangle<float> photoBounds() const noexcept;
    juce::Rectangle<float> linkBounds() const noexcept;
    juce::Rectangle<float> closeBounds() const noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Credits)
};

} // namespace kova::ui
