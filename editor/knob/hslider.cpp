/*
 * Draws a parameter-bound horizontal slider by hand and keeps the mouse in step with the drawing.
 * Presses and drags are first shifted from the painted track to JUCE's own slider area, then
 * handed to the base class, which works out the value. Painting reads that value back, as a
 * proportion and as text, for the layout the compact flag selects.
 */
#include "editor/knob/hslider.h"
#include "editor/accent.h"
#include "editor/knob/slider_binding.h"
#include "framework/shared_gfx.h"

namespace kova::ui
{

namespace
{
    // The compact track leaves room for the label on its left and the value
    // on its right.
    constexpr float compactTrackStart = 56.0f;
    constexpr float compactTrackEndInset = 50.0f;
}

HSlider::HSlider (KovaProcessor& processor, const juce::String& parameterId, juce::String labelText,
                  std::function<juce::String (float)> formatter, bool isCompact)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      label (std::move (labelText)),
      valueToText (std::move (formatter)),
      compact (isCompact)
{
    attachment = bindSlider (*this, processor, parameterId);
    gestureGuard = std::make_unique<OpenGestureGuard> (*this, processor, parameterId);
}

HSlider::~HSlider()
{
    // The guard goes first, ending a gesture that is still open, then the attachment; both need
    // the slider they refer to, so they go before the base class does.
    gestureGuard.reset();
    attachment.reset();
}

juce::Range<float> HSlider::trackSpan() const
{
    const auto w = (float) getWidth();

    if (compact)
        return { compactTrackStart, w - compactTrackEndInset };

    return { 0.0f, w };
}

// JUCE maps the mouse over its own slider area, inset by a thumb radius that
// this control never paints. The event is moved so that the proportion along
// that area equals the proportion along the painted track.
juce::MouseEvent HSlider::onSliderArea (const juce::MouseEvent& e) const
{
    const auto track = trackSpan();
    const auto areaStart = getPositionOfValue (getMinimum());
    const auto areaEnd = getPositionOfValue (getMaximum());

    // A compact control 106 units wide or less has no track left between its insets, so the event
    // passes through unchanged instead of dividing by zero.
    if (track.getLength() <= 0.0f || areaEnd <= areaStart)
        return e;

    // For example, with a track from 0 to 200 and a JUCE area from 8 to 192, a press at x = 50 is
    // 0.25 along the track and moves to 8 + 0.25 * 184 = 54.
    const auto proportion = (e.position.x - track.getStart()) / track.getLength();
    return e.withNewPosition (juce::Point<float> (areaStart + proportion * (areaEnd - areaStart), e.position.y));
}

void HSlider::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (onSliderArea (e));
}

void HSlider::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (onSliderArea (e));
}

void HSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto p = (float) valueToProportionOfLength (getValue());
    const auto text = valueToText != nullptr ? valueToText ((float) getValue()) : juce::String();

    if (compact)
    {
        g.setFont (zel::makeFont (10.5f, 0));
        g.setColour (juce::Colour (0xB3FFFFFFu));
        g.drawText (label, juce::Rectangle<float> (0.0f, 0.0f, 54.0f, h), juce::Justification::centredLeft, false);

        const auto ty = h / 2.0f - 2.5f;
        // This must stay the same span as trackSpan() returns, or clicks would no longer set the
        // value painted under them.
        const auto tw = w - (compactTrackStart + compactTrackEndInset);
        g.setColour (juce::Colour (0x24FFFFFFu));
        g.fillRoundedRectangle (compactTrackStart, ty, tw, 5.0f, 2.5f);
        g.setColour (juce::Colour (accent));
        g.fillRoundedRectangle (compactTrackStart, ty, juce::jmax (tw * p, 2.0f), 5.0f, 2.5f);

        g.setFont (zel::makeFont (10.5f, 1));
        g.setColour (juce::Colours::white);
        g.drawText (text, juce::Rectangle<float> (w - 48.0f, 0.0f, 48.0f, h), juce::Justification::centredRight, false);
        return;
    }

    g.setFont (zel::makeFont (10.5f, 0));
    g.setColour (juce::Colour (0xBFFFFFFFu));
    g.drawText (label, juce::Rectangle<float> (0.0f, 0.0f, 0.6f * w, 16.0f), juce::Justification::centredLeft, false);
    g.drawText (text, juce::Rectangle<float> (0.4f * w, 0.0f, 0.6f * w, 16.0f), juce::Justification::centredRight, false);

    g.setColour (juce::Colour (0x1FFFFFFFu));
    g.fillRoundedRectangle (0.0f, 25.0f, w, 6.0f, 3.0f);

    const auto f = w * p;
    g.setGradientFill (juce::ColourGradient (accentAlpha (0x80), 0.0f, 0.0f, juce::Colour (accent), f, 0.0f, false));
    // The fill is never narrower than its height of 6, so its rounded ends keep their shape at the
    // minimum value.
    g.fillRoundedRectangle (0.0f, 25.0f, juce::jmax (f, 6.0f), 6.0f, 3.0f);

    // The thumb's centre stays 8 units inside both ends so that its white disc is not cut off: at
    // a width of 200 it runs from 8 to 192, though the fill still runs from 0 to 200.
    const auto t = f < 8.0f ? 8.0f : juce::jmin (f, w - 8.0f);
    g.setColour (juce::Colour (accent));
    g.fillEllipse (t - 11.0f, 17.0f, 22.0f, 22.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (t - 8.0f, 20.0f, 16.0f, 16.0f);
}

} // namespace kova::ui
