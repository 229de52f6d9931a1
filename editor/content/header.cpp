/*
 * Draws the strip along the top of the surface: logo mark, title, preset box, A/B pill and
 * settings pill. Content::paintHeader places them at fixed design-unit positions and calls the
 * free functions for the mark and the pills. It changes no member of Content; the preset name and
 * the A/B choice are read from the processor at each paint, so a change shows only after a
 * repaint.
 */
#include "editor/content.h"

namespace kova::ui
{

void drawHeaderPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    const auto corner = area.getHeight() / 2.0f;

    // The outline comes after the fill and is inset by half its 1-unit width, so that the stroke
    // stays inside the area.
    g.setColour (juce::Colour (0x59000000));
    g.fillRoundedRectangle (area, corner);

    g.setColour (juce::Colour (0x1FFFFFFF));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);

    drawLabel (g, text, area.reduced (12.0f, 0.0f), zel::makeFont (10.5f, 0), juce::Colours::white,
               juce::Justification::centred);
}

void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Only the width sets the scale: 34 units wide gives s = 0.34. The height matters just to the
    // gradient's end, so the area should be square.
    const auto s = area.getWidth() / 100.0f;
    const auto at = [&] (float x, float y) { return juce::Point<float> (area.getX() + s * x, area.getY() + s * y); };
    const auto accentColour = juce::Colour (accent);

    juce::Path arc;
    arc.startNewSubPath (at (22.0f, 54.0f));
    arc.quadraticTo (at (50.0f, 46.0f), at (78.0f, 54.0f));
    // The cast picks the overload that takes an alpha byte; the float one expects a fraction from
    // 0 to 1.
    g.setColour (accentColour.withAlpha ((juce::uint8) 0xE6));
    g.strokePath (arc, juce::PathStrokeType (2.2f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The gradient is fixed to the area, not to a path, so the four strands share one fade from
    // top to bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFF1F3F6), 0.0f, area.getY(),
                                             accentColour, 0.0f, area.getBottom(), false));

    const float offsets[] = { -1.5f, -0.5f, 0.5f, 1.5f };

    for (int i = 0; i < 4; ++i)
    {
        // The offset spreads a strand more at the bottom than at the top: -1.5 runs from x = 36.5
        // to x = 11, and 1.5 from 63.5 to 89. Widths fall from 3.6 to 2.1.
        const auto c = offsets[i];
        juce::Path strand;
        strand.startNewSubPath (at (50.0f + 9.0f * c, 10.0f));
        strand.lineTo (at (50.0f + 9.0f * c, 56.0f));
        strand.cubicTo (at (50.0f + 9.0f * c, 70.0f), at (50.0f + 22.0f * c, 74.0f), at (50.0f + 26.0f * c, 90.0f));
        g.strokePath (strand, juce::PathStrokeType ((3.6f - 0.5f * (float) i) * s, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
    }

    const auto dot = 6.4f * s;
    const auto centre = at (50.0f, 54.0f);
    g.setColour (accentColour);
    g.fillEllipse (centre.x - dot / 2.0f, centre.y - dot / 2.0f, dot, dot);
}

void Content::paintHeader (juce::Graphics& g)
{
    const auto accentColour = juce::Colour (accent);
    const auto dim = juce::Colour (0x80FFFFFF);

    drawLogoMark (g, { 24.0f, 14.0f, 34.0f, 34.0f });

    g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0.0f, 16.0f, accentColour, 0.0f, 50.0f, false));
    g.setFont (zel::makeFont (25.0f, 2).withExtraKerningFactor (0.2f));
    g.drawText ("KOVA", juce::Rectangle<float> (66.0f, 10.0f, 140.0f, 32.0f), juce::Justification::centredLeft, false);

    drawLabel (g, "BASS", { 67.0f, 40.0f, 100.0f, 10.0f }, zel::makeFont (7.5f, 1).withExtraKerningFactor (0.34f),
               accentColour, juce::Justification::centredLeft);

    const auto presetBox = presetBoxArea.toFloat();
    g.setColour (juce::Colour (0x59000000));
    g.fillRoundedRectangle (presetBox, 18.0f);
    g.setColour (juce::Colour (0x1FFFFFFF));
    g.drawRoundedRectangle (presetBox.reduced (0.5f), 18.0f, 1.0f);

    const auto arrowFont = zel::makeFont (15.0f, 0);
    // These text rectangles repeat presetBoxArea's numbers (710 + 34 = 456 + 288), so moving the
    // box means changing them too.
    drawLabel (g, juce::CharPointer_UTF8 ("\xe2\x80\xb9"), { 456.0f, 14.0f, 34.0f, 36.0f }, arrowFont, dim,
               juce::Justification::centred);
    drawLabel (g, juce::CharPointer_UTF8 ("\xe2\x80\xba"), { 710.0f, 14.0f, 34.0f, 36.0f }, arrowFont, dim,
               juce::Justification::centred);

    const auto presetName = processor.presets.currentName;
    drawLabel (g, presetName, { 456.0f, 17.0f, 288.0f, 19.0f }, zel::makeFont (13.0f, 2), juce::Colours::white,
               juce::Justification::centred);
    drawLabel (g, juce::CharPointer_UTF8 ("Bajo \xc2\xb7 por VANTO"), { 456.0f, 35.0f, 288.0f, 13.0f },
               zel::makeFont (9.5f, 0), juce::Colour (0x99FFFFFF), juce::Justification::centred);

    const juce::Rectangle<float> abPill (1052.0f, 16.0f, 50.0f, 30.0f);
    // The pill gets no text because each letter needs its own colour and weight.
    drawHeaderPill (g, abPill, {});

    const auto letter = [&] (const char* text, float x, bool active)
    {
        drawLabel (g, text, { x, 16.0f, 25.0f, 30.0f }, zel::makeFont (10.5f, active ? 2 : 0),
                   active ? accentColour : juce::Colour (0xB3FFFFFF), juce::Justification::centred);
    };

    // The letter boxes overlap, yet their centres, 1068.5 and 1085.5, lie 8.5 either side of the
    // slash at 1077.
    letter ("A", 1056.0f, processor.abIndex == 0);
    drawLabel (g, "/", abPill, zel::makeFont (10.5f, 0), dim, juce::Justification::centred);
    letter ("B", 1073.0f, processor.abIndex == 1);

    drawHeaderPill (g, { 1110.0f, 16.0f, 66.0f, 30.0f }, "Ajustes");
}

} // namespace kova::ui
