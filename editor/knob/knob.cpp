/*
 * Paints a rotary slider whose value, dragging and parameter link come from JUCE's slider and the
 * shared binding helpers. Each paint turns the current value into a proportion and then an angle,
 * which places both the end of the value arc and the pointer dot. Sizes scale from a diameter of
 * 70, with lower limits that keep small knobs readable.
 */
#include "editor/knob/knob.h"
#include "editor/accent.h"
#include "editor/knob/slider_binding.h"
#include "framework/shared_gfx.h"

#include <cmath>

namespace kova::ui
{

namespace
{
    // Angles are in radians, clockwise from twelve o'clock: the ring runs from -135 to +135
    // degrees. The sweep must stay twice the start angle's size, since the background ring ends at
    // -startAngle.
    constexpr float startAngle = -2.3561945f;
    constexpr float sweep = 4.712389f;

    juce::Path arc (float cx, float cy, float radius, float from, float to)
    {
        juce::Path path;
        path.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        return path;
    }

    void stroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
    {
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

Knob::Knob (KovaProcessor& processor, const juce::String& parameterId, juce::String labelText,
            std::function<juce::String (float)> formatter, float knobDiameter)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      label (std::move (labelText)),
      valueToText (std::move (formatter)),
      diameter (knobDiameter)
{
    attachment = bindSlider (*this, processor, parameterId);
    gestureGuard = std::make_unique<OpenGestureGuard> (*this, processor, parameterId);
    setMouseDragSensitivity (200);
}

Knob::~Knob()
{
    // The guard ends any open gesture before the attachment is released, while the slider still
    // exists.
    gestureGuard.reset();
    attachment.reset();
}

void Knob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto d = diameter;
    const auto m = d / 70.0f;
    const auto p = (float) valueToProportionOfLength (getValue());

    const auto cx = w / 2.0f;
    const auto cy = d / 2.0f;
    const auto r = d / 2.0f - 4.0f * m;
    // A proportion of 0.5 gives an angle of about 0, so the pointer stands straight up.
    const auto a = p * sweep + startAngle;

    stroke (g, arc (cx, cy, r, startAngle, -startAngle), juce::Colour (0x1FFFFFFFu), 4.0f * m);

    // Close to the minimum the arc is skipped, because the rounded stroke caps would still show as
    // a blob.
    if (a - startAngle > 0.01f)
    {
        const auto value = arc (cx, cy, r, startAngle, a);
        // The wide faint strokes go first, so the solid arc lies on top of its glow.
        stroke (g, value, accentAlpha (0x38), 10.0f * m);
        stroke (g, value, accentAlpha (0x59), 6.5f * m);
        stroke (g, value, juce::Colour (accent), 4.0f * m);
    }

    const auto b = 0.7f * r;
    const juce::Rectangle<float> body (cx - b, cy - b, 2.0f * b, 2.0f * b);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF4A4A52u), cx, cy - 0.6f * b,
                                             juce::Colour (0xFF111114u), cx, cy + 1.2f * b, true));
    g.fillEllipse (body);
    g.setColour (juce::Colour (0x26FFFFFFu));
    g.drawEllipse (body, 1.0f);

    // At diameter 36, m is about 0.51, so the 0.7 floor applies and the dot's radius is 2.1 rather
    // than 1.5.
    const auto s = juce::jmax (m, 0.7f) * 3.0f;
    const juce::Point<float> dot (cx + std::sin (a) * 0.48f * r, cy - std::cos (a) * 0.48f * r);
    g.setColour (juce::Colours::white);
    g.fillEllipse (dot.x - s, dot.y - s, 2.0f * s, 2.0f * s);

    const auto fontFactor = m < 0.8f ? 0.88f : 1.0f;

    g.setFont (zel::makeFont (10.5f * fontFactor, 0));
    g.setColour (juce::Colour (0xB3FFFFFFu));
    g.drawText (label, juce::Rectangle<float> (0.0f, d + 2.0f, w, 15.0f), juce::Justification::centred, false);

    if (valueToText != nullptr)
    {
        g.setFont (zel::makeFont (11.5f * fontFactor, 2));
        g.setColour (juce::Colours::white);
        g.drawText (valueToText ((float) getValue()), juce::Rectangle<float> (0.0f, d + 15.0f, w, 16.0f),
                    juce::Justification::centred, false);
    }
}

} // namespace kova::ui
