/*
 * Paints menus, buttons, labels and rotary knobs in the current theme and accent colours. Colours
 * reach the screen by two paths: applyThemeColours copies them into JUCE's colour ids, which stay
 * as stored until it runs again, while the button and knob drawing reads the palette, theme flag
 * and accents at each paint. Buttons and sliders pick their variant through component properties.
 * The knob is a free function on plain values, and drawRotarySlider only translates a slider into
 * them.
 */
#include "framework/look_and_feel.h"
#include "framework/shared_gfx.h"

#include <cmath>

namespace zel::zel_default
{

namespace
{
    // Angles are in radians: the start is -135 degrees and the sweep 270, so position 0 points to
    // the lower left, 0.5 straight up (angle 0) and 1 to the lower right.
    constexpr float knobStart = -2.3561945f;
    constexpr float knobSweep = 4.712389f;

    // A position's angle, clockwise from twelve o'clock.
    float knobAngle (float t)
    {
        return t * knobSweep + knobStart;
    }

    // Sine and cosine trade their usual places because the angle starts at twelve o'clock, and y
    // is subtracted because it grows downwards on screen.
    juce::Point<float> onCircle (juce::Point<float> centre, float angle, float radius)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
    {
        return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    }

    void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::Colour accent()  { return juce::Colour (accentColours().accent); }
    juce::Colour accent2() { return juce::Colour (accentColours().accent2); }

    // The value counts here, not just the presence: a missing property converts to false, and so
    // does one set to false. A button toggled on looks primary without the property.
    bool isPrimary (juce::Button& button)
    {
        return (bool) button.getProperties()["primary"] || button.getToggleState();
    }

    // Its presence decides, whatever value it holds.
    bool isDark (juce::Button& button)
    {
        return button.getProperties().contains ("dark");
    }

    constexpr juce::uint32 darkPanel = 0xFF0B1018;
}

LookAndFeel::LookAndFeel()
{
    applyThemeColours();
}

void LookAndFeel::applyThemeColours()
{
    const auto& p = themePalette();
    const auto light = lightTheme.load();
    const auto a = accent();
    const juce::Colour text (p.text);

    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (light ? 0xFFFFFFFFu : darkPanel));
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, a.withAlpha (light ? 0.18f : 0.22f));
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (p.textDim));
    setColour (juce::Label::textColourId, text);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (p.surface));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (p.outline));
    setColour (juce::TextEditor::focusedOutlineColourId, a);
    // The cast picks withAlpha's byte overload; a plain int would be ambiguous between it and the
    // float one. 0x59 is 89 of 255, about 35 percent.
    setColour (juce::TextEditor::highlightColourId, a.withAlpha ((juce::uint8) 0x59));
    setColour (juce::CaretComponent::caretColourId, a);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (light ? 0xFFFFFFFFu : darkPanel));
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::AlertWindow::outlineColourId, a);
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto* gfx = SharedGfx::getInstance();
    return font.isBold() ? gfx->bold : gfx->regular;
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return makeFont (14.0f, 0);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // About a third of the height, held between 10 and 13: a 36-pixel button gets 11.52, one of 31
    // or lower gets 10.
    return makeFont (juce::jlimit (10.0f, 13.0f, (float) buttonHeight * 0.32f), 2);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    return makeFont (juce::jlimit (10.0f, 14.0f, (float) label.getHeight() * 0.6f), 1);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (accent().withAlpha ((juce::uint8) 0x80));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                    float, float, juce::Slider& slider)
{
    drawKnob (g, juce::Rectangle<int> (x, y, width, height).toFloat(), sliderPosProportional,
              slider.getProperties().contains ("bipolar"), slider.isMouseOverOrDragging (true), slider.isEnabled());
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    // Inset by a pixel on each side so that the outline is not clipped at the component's edge;
    // jmax keeps the size from going negative for a button under two pixels.
    const juce::Rectangle<float> r (1.0f, 1.0f, juce::jmax ((float) button.getWidth() - 2.0f, 0.0f),
                                    juce::jmax ((float) button.getHeight() - 2.0f, 0.0f));
    const auto a = accent();

    if (isPrimary (button))
    {
        g.setColour (a.withAlpha (highlighted ? 0.45f : 0.3f));
        g.fillRoundedRectangle (r.expanded (3.0f), 12.0f);

        auto from = a;
        auto to = accent2();

        if (down)
        {
            from = from.darker (0.2f);
            to = to.darker (0.2f);
        }

        g.setGradientFill (juce::ColourGradient (from, 1.0f, 1.0f, to, 1.0f + r.getWidth(), 1.0f + r.getHeight(), false));
        g.fillRoundedRectangle (r, 10.0f);
        // Primary wins over dark: a button with both gets the gradient.
        return;
    }

    const auto& p = themePalette();
    const auto dark = isDark (button);
    auto fill = juce::Colour (dark ? darkPanel : p.surface);

    if (highlighted)
        fill = fill.interpolatedWith (a, 0.08f);

    g.setColour (fill);
    g.fillRoundedRectangle (r, 10.0f);

    if (highlighted)
        g.setColour (a.withAlpha ((juce::uint8) 0x99));
    else
        g.setColour (juce::Colour (dark ? 0xFF2C3444u : p.outline));

    g.drawRoundedRectangle (r, 10.0f, 1.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Must agree with the fill chosen in drawButtonBackground: white on the gradient and the dark
    // panel, the theme's text colour on the palette's surface. The text button colour ids are not
    // read here.
    const auto onAccent = isPrimary (button) || isDark (button);
    g.setColour (onAccent ? juce::Colours::white : juce::Colour (themePalette().text));

    drawSpacedText (g, button.getButtonText(),
                    juce::Rectangle<float> (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight()),
                    getTextButtonFont (button, button.getHeight()), 2.2f, juce::Justification::centred);
}

// Paints back to front, so the order of the steps matters: later parts cover earlier ones. The
// knob is centred in bounds that need not be square. The position is expected in 0 to 1 and is not
// clamped; a value outside would turn the pointer past the ends of the track.
void drawKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float p, bool bipolar, bool hover, bool enabled)
{
    const auto s = juce::jmin (bounds.getWidth(), bounds.getHeight());

    if (s < 10.0f)
        return;

    const auto& palette = themePalette();
    const auto light = lightTheme.load();
    const auto a = accent();
    const auto a2 = accent2();
    const auto centre = bounds.getCentre();
    const auto cx = centre.x;
    const auto cy = centre.y;
    const auto R = s * 0.5f - 3.0f;
    // Dims a disabled knob by scaling the opacity of its parts; the cap's shadow and the white
    // gloss do not take it.
    const auto G = enabled ? 1.0f : 0.45f;

    // Ticks: every fifth one longer.
    const auto large = s > 150.0f;
    // Both counts are even, so one tick falls exactly at position 0.5, at twelve o'clock. The loop
    // includes both ends and draws 41 or 27 ticks.
    const auto n = large ? 40 : 26;
    const auto w = large ? 2.6f : 1.8f;

    for (int i = 0; i <= n; ++i)
    {
        const auto t = (float) i / (float) n;
        const auto angle = knobAngle (t);
        const juce::Line<float> tick (onCircle (centre, angle, (i % 5 == 0 ? 0.86f : 0.9f) * R),
                                      onCircle (centre, angle, 0.98f * R));

        bool lit;

        // The small margin lights a tick that sits at the position despite rounding. With 26
        // steps, a bipolar knob at 0.75 lights ticks 13 to 19, at 0.25 ticks 7 to 13, and at 0.5
        // only tick 13; a plain one at 0.75 lights 0 to 19.
        if (! bipolar)
            lit = t <= p + 0.0001f;
        else if (p >= 0.5f)
            lit = t >= 0.5f && t <= p + 0.0001f;
        else
            lit = t >= p - 0.0001f && t <= 0.5f;

        if (lit)
        {
            const auto c = a.interpolatedWith (a2, juce::jlimit (0.0f, 1.0f, t));
            g.setColour (c.withAlpha (0.28f * G));
            g.drawLine (tick, 3.0f * w);
            g.setColour (c.withAlpha (G));
            g.drawLine (tick, w);
        }
        else
        {
            g.setColour (juce::Colour (palette.knobTick).withAlpha (G));
            g.drawLine (tick, w);
        }
    }

    // Track and value arc.
    const auto rt = 0.78f * R;
    const auto tw = juce::jmax (0.04f * s, 3.0f);
    g.setColour (juce::Colour (palette.knobTrack).withAlpha (G));
    strokeArc (g, centre, rt, knobStart, -knobStart, tw);

    const auto a0 = bipolar ? 0.0f : knobStart;
    const auto a1 = knobAngle (p);

    // Below about 0.3 degrees there is no arc worth showing, and its rounded ends would still
    // leave a dot at the origin.
    if (std::abs (a1 - a0) > 0.005f)
    {
        // Runs between the two ends of the whole track, not of the value arc, so each point of the
        // arc keeps its colour as the value changes.
        juce::ColourGradient gradient (a, cx + rt * std::sin (knobStart), cy, a2, cx + rt * std::sin (-knobStart), cy, false);
        gradient.multiplyOpacity (0.3f * G);
        g.setGradientFill (gradient);
        strokeArc (g, centre, rt, juce::jmin (a0, a1), juce::jmax (a0, a1), 2.6f * tw);

        // multiplyOpacity changes the gradient in place, so this undoes the 0.3 used for the glow:
        // 0.3 times 3.3333333 is 1, leaving about G for the sharp arc.
        gradient.multiplyOpacity (3.3333333f);
        g.setGradientFill (gradient);
        strokeArc (g, centre, rt, juce::jmin (a0, a1), juce::jmax (a0, a1), tw);
    }

    // The cap: shadow, body and rim.
    const auto C = 0.64f * R;
    const juce::Point<float> shadowCentre (cx, cy + 0.03f * s);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (light ? 0.2f : 0.7f), shadowCentre,
                                             juce::Colours::transparentBlack, shadowCentre.translated (1.25f * C, 0.0f), true));
    g.fillEllipse (circle (shadowCentre, 2.5f * C));

    const juce::Point<float> spot (cx - 0.24f * C, cy - 0.4f * C);
    juce::ColourGradient body (juce::Colour (light ? 0xFFFFFFFFu : 0xFF3A4558u), spot,
                               juce::Colour (light ? 0xFFCFD5E2u : 0xFF05070Bu), spot.translated (1.8f * C, 1.8f * C), true);
    body.addColour (0.5, juce::Colour (light ? 0xFFF1F3F8u : 0xFF1A2130u));
    // Comes after addColour so that the middle stop is dimmed along with the two ends.
    body.multiplyOpacity (G);
    g.setGradientFill (body);
    g.fillEllipse (circle (centre, 2.0f * C));

    g.setColour (a.withAlpha (juce::jmin (1.0f, (light ? 0.35f : 0.45f) * (hover ? 1.6f : 1.0f) * G)));
    g.drawEllipse (circle (centre, 2.0f * C), 1.5f);

    // Inner disc and gloss.
    const auto disc = circle (centre, 1.04f * R);
    // The disc's radius is 0.52 R and the cap's 0.64 R, so a ring of the cap stays visible around
    // it; the gradient spans exactly the disc's height.
    juce::ColourGradient discFill (juce::Colour (light ? 0xFFFFFFFFu : 0xFF262F42u), cx, cy - 0.52f * R,
                                   juce::Colour (light ? 0xFFE6EAF2u : 0xFF090C13u), cx, cy + 0.52f * R, false);
    discFill.multiplyOpacity (G);
    g.setGradientFill (discFill);
    g.fillEllipse (disc);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (light ? 230 : 18)));
    g.drawEllipse (disc, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (light ? 230 : 15)));
    g.fillEllipse (cx - 0.3f * R, cy - 0.41f * R, 0.6f * R, 0.16f * R);

    // Pointer and tip.
    g.setColour ((light ? juce::Colour (0xFF1A2133u) : juce::Colours::white).withAlpha (G));
    g.drawLine ({ onCircle (centre, a1, 0.2f * R), onCircle (centre, a1, 0.5f * R) }, juce::jmax (0.045f * s, 3.0f));

    // Sits on the track's radius at the pointer's angle, so it marks the end of the value arc and
    // still shows when the arc is skipped.
    const auto tip = onCircle (centre, a1, rt);
    const auto d = juce::jmax (0.026f * s, 2.5f);
    g.setColour (a2.withAlpha (0.45f * G));
    g.fillEllipse (circle (tip, 4.2f * d));
    g.setColour (juce::Colours::white.withAlpha (G));
    g.fillEllipse (circle (tip, 2.0f * d));
    g.setColour (a2.withAlpha (G));
    g.drawEllipse (circle (tip, 2.0f * d), 1.5f);
}

} // namespace zel::zel_default
