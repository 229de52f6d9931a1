/*
 * Turns sideways drags into values stored in a shared atomic, and draws the strip from that same
 * atomic. A press notes the value and the pointer's place, and each drag is worked out from those
 * two. The target must not be null and must outlive the strip, because a bipolar one writes to it
 * even while being destroyed.
 */
#include "editor/wheel.h"

#include "editor/accent.h"
#include "framework/shared_gfx.h"

namespace kova::ui
{

Wheel::Wheel (juce::String labelText, std::atomic<float>* targetValue, bool isBipolar)
    : label (std::move (labelText)), target (targetValue), bipolar (isBipolar)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

Wheel::~Wheel()
{
    // Outside a press the pitch is 0 already, so this only matters when the
    // strip goes while it is held.
    if (bipolar)
        target->store (0.0f);
}

void Wheel::mouseDown (const juce::MouseEvent& e)
{
    dragStartValue = target->load();
    dragStartX = e.position.x;
}

void Wheel::mouseDrag (const juce::MouseEvent& e)
{
    const float d = e.position.x - dragStartX;
    // Half the track is a full swing here: on a track of 200 pixels, 50 to the right adds 0.5,
    // against 0.25 on a unipolar strip.
    const float value = bipolar ? juce::jlimit (-1.0f, 1.0f, dragStartValue + d / (trackLength() / 2.0f))
                                : juce::jlimit (0.0f, 1.0f, dragStartValue + d / trackLength());
    target->store (value);
    repaint();
}

void Wheel::mouseUp (const juce::MouseEvent&)
{
    if (! bipolar)
        return;

    target->store (0.0f);
    repaint();
}

void Wheel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float length = w - trackStart;

    g.setFont (zel::makeFont (10.5f, 0));
    g.setColour (juce::Colour (0xB3FFFFFF));
    g.drawText (label, juce::Rectangle<float> (0.0f, 0.0f, trackStart, h), juce::Justification::centredLeft, false);

    const float y = h / 2.0f - 2.5f;
    g.setColour (juce::Colour (0x24FFFFFF));
    g.fillRoundedRectangle (trackStart, y, length, 5.0f, 2.5f);

    const float bar = length * target->load();
    g.setColour (juce::Colour (accent));

    if (bipolar)
    {
        const float centre = trackStart + length / 2.0f;
        const float end = centre + bar / 2.0f;
        // The extra pixel at each end leaves a mark 2 wide at value 0. At -0.5 on a track of 200
        // the bar runs from 51 left of the centre to 1 right of it.
        g.fillRoundedRectangle (juce::jmin (end, centre) - 1.0f, y, std::abs (end - centre) + 2.0f, 5.0f, 2.5f);
        g.setColour (juce::Colour (0x80FFFFFF));
        g.fillRect (centre - 0.5f, y - 2.0f, 1.0f, 9.0f);
    }
    else
    {
        g.fillRoundedRectangle (trackStart, y, juce::jmax (bar, 2.0f), 5.0f, 2.5f);
    }
}

} // namespace kova::ui
