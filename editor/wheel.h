#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace kova::ui
{

/** A pitch or modulation strip: a label and a horizontal track dragged
    sideways, writing straight into one of the processor's atomics.

    The bipolar strip spans -1..1 and springs back to 0 on release; the
    unipolar one spans 0..1 and stays where it is left. The value lives only
    in the target, so the strip also shows what others (MIDI controller 1)
    write there.
*/
class Wheel : public juce::Component
{
public:
    Wheel (juce::String labelText, std::atomic<float>* targetValue, bool isBipolar);

    /** A bipolar strip hands the pitch back at 0, so an editor closed in the
        middle of a bend does not leave the instrument bent. */
    ~Wheel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String label;
    std::atomic<float>* target = nullptr;
    bool bipolar = false;
    float dragStartValue = 0.0f;
    float dragStartX = 0.0f;

    /** Where the track starts; the label sits left of it. */
    static constexpr float trackStart = 42.0f;

private:
    float trackLength() const noexcept { return (float) getWidth() - trackStart; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wheel)
};

} // namespace kova::ui
