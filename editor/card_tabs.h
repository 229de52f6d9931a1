#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kova::ui
{

/** The right card's two-tab switch, "Sonido" (0) and "Envolvente" (1): a
    pill-shaped track holding two pill-shaped tabs, the selected one lit.
    It keeps the selected index and reports a change through onChange. */
class CardTabs : public juce::Component
{
public:
    CardTabs() = default;
    ~CardTabs() override = default;

    /** The drawn rectangle of tab 0 or 1. */
    juce::Rectangle<float> tabBounds (int tab) const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void (int)> onChange;
    int current = 0;

private:
    float half() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CardTabs)
};

} // namespace kova::ui
