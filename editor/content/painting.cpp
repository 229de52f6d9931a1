/*
 * Paints the surface from back to front and decides what to redraw as the timer runs. paint lays
 * down a cached image of the scenery and glass cards, then the sounding string, the header and the
 * labels. tick moves the string's phase on, invalidates the moving parts, and on each fifteenth
 * call polls the preset name and the library state. The two share the phase and the level
 * threshold below.
 */
#include "editor/content.h"

namespace kova::ui
{

namespace
{

// At a lower meter level paint leaves the string out, and tick stops invalidating its area once
// two readings in a row are lower.
constexpr float soundingLevel = 0.002f;

// A loaded set is tested first, so its text stays up even while the loading flag is set.
// Content::mouseDown tests in the same order, which keeps the words in step with what a click
// does.
void paintStatusLine (juce::Graphics& g, const SharedLibrary& library)
{
    // The same numbers as the statusLine entry of hitAreas; change both together, or the text and
    // its click area drift apart.
    const juce::Rectangle<float> area (950.0f, 92.0f, 206.0f, 20.0f);
    const auto font = zel::makeFont (10.5f, 0);

    if (library.current.load() != nullptr)
    {
        // The literal is split because a hex escape swallows every hex digit after it, and the d
        // that follows is one.
        const juce::String text (juce::CharPointer_UTF8 ("Bajo real \xc2\xb7 cr\xc3\xa9" "ditos"));
        const auto textWidth = juce::GlyphArrangement::getStringWidth (font, text);
        g.setColour (juce::Colour (accent));
        // Placed from the measured width, as the text is right-aligned: a text 90 wide starts at
        // 1066 and the dot spans 1054 to 1059.
        g.fillEllipse (area.getRight() - textWidth - 12.0f, 99.5f, 5.0f, 5.0f);
        drawLabel (g, text, area, font, juce::Colour (0xB3FFFFFF), juce::Justification::centredRight);
    }
    else if (library.loading.load())
    {
        drawLabel (g, juce::CharPointer_UTF8 ("Cargando muestras\xe2\x80\xa6"), area, font,
                   juce::Colour (0xB3FFFFFF), juce::Justification::centredRight);
    }
    else
    {
        drawLabel (g, juce::CharPointer_UTF8 ("Faltan las muestras \xc2\xb7 elegir carpeta"), area, font,
                   juce::Colour (0xFFFFB36B), juce::Justification::centredRight);
    }
}

} // namespace

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, justification, false);
}

// The table spells sharps with #, which is then swapped for the musical sign. Note 24 gives C1; 67
// gives index 7 and octave 5 - 1, so G4.
juce::String noteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[((note % 12) + 12) % 12]).replace ("#", juce::CharPointer_UTF8 ("\xe2\x99\xaf"))
         + juce::String (note / 12 - 1);
}

void Content::paint (juce::Graphics& g)
{
    drawBackdrop (g);

    // Read once, so the threshold test and the drawing use the same level.
    const auto level = processor.meterLevel.load();

    if (level >= soundingLevel)
        drawVibratingString (g, processor.meterNote.load(), level,
                             juce::roundToInt (processor.apvts.getRawParameterValue ("style")->load()), phase);

    paintHeader (g);

    drawLabel (g, "MODO", { 832.0f, 94.0f, 120.0f, 16.0f }, zel::makeFont (11.0f, 1).withExtraKerningFactor (0.16f),
               juce::Colour (0x99FFFFFF), juce::Justification::centredLeft);

    paintStatusLine (g, *processor.library);

    drawLabel (g, "Rango " + noteName (24) + " a " + noteName (67), { 640.0f, 528.0f, 290.0f, 18.0f },
               zel::makeFont (10.5f, 0), juce::Colour (0xB3FFFFFF), juce::Justification::centredRight);
}

void Content::drawGlassCard (juce::Graphics& g, juce::Rectangle<float> card)
{
    {
        // Ends the rounded clip with this block, so the outline below is stroked without it.
        const juce::Graphics::ScopedSaveState saved (g);

        juce::Path shape;
        shape.addRoundedRectangle (card, 18.0f);
        g.reduceClipRegion (shape);

        // Images take the opacity of the current colour, whatever was drawn last.
        if (blurredBackground.isValid())
        {
            g.setOpacity (1.0f);
            g.drawImageAt (blurredBackground, 0, 0);
        }

        g.setColour (juce::Colour (0x6B0A0A0C));
        g.fillRect (card);
    }

    g.setColour (juce::Colour (0x1FFFFFFF));
    g.drawRoundedRectangle (card.reduced (0.5f), 18.0f, 1.0f);
}

void Content::drawBackdrop (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto w = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const auto h = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

    // Images compare by the pixel data they share, not by content: a replaced image rebuilds the
    // cache, one edited in place does not.
    if (background2x != backdropScenery || blurredBackground != backdropGlass || scale != backdropScale)
    {
        backdropScenery = background2x;
        backdropGlass = blurredBackground;
        backdropScale = scale;

        // The scenery is opaque, so the copy needs no alpha (and blits faster).
        backdrop = juce::Image (juce::Image::RGB, w, h, true);
        juce::Graphics b (backdrop);
        // The ratio of the rounded size, not scale itself, makes the design area fill the image
        // exactly: 101 units at 1.25 give 126 pixels, so the factor is 126 / 101.
        b.addTransform (juce::AffineTransform::scale ((float) w / (float) getWidth(), (float) h / (float) getHeight()));

        if (background2x.isValid())
            b.drawImageTransformed (background2x, juce::AffineTransform::scale (0.5f));

        drawGlassCard (b, rightCard);
        drawGlassCard (b, bottomCard);
    }

    g.setOpacity (1.0f);
    // Undoes the enlargement, so one cached pixel lands on one physical pixel.
    g.drawImageTransformed (backdrop, juce::AffineTransform::scale ((float) getWidth() / (float) w,
                                                                    (float) getHeight() / (float) h));
}

void Content::tick()
{
    const auto level = processor.meterLevel.load();
    phase = advanceStringPhase (phase);

    // One more repaint after the level falls clears the last drawn string.
    if (level > soundingLevel || lastLevel > soundingLevel)
        repaint (stringArea);

    // Stored only after the test above, which needs the previous tick's level.
    lastLevel = level;

    keys.repaint();
    pitchStrip.repaint();
    modStrip.repaint();

    if (++tickCount < 15)
        return;

    tickCount = 0;
    repaint (headerRightArea);

    if (processor.presets.currentName != presetNameSeen)
    {
        presetNameSeen = processor.presets.currentName;
        repaint (presetBoxArea);
    }

    // The library sends no notification: this poll brings a finished or
    // failed load onto the screen.
    const auto& library = *processor.library;
    const auto loaded = library.current.load() != nullptr;
    const auto loadingNow = library.loading.load();

    if (loaded != libraryLoadedSeen || loadingNow != libraryLoadingSeen)
    {
        libraryLoadedSeen = loaded;
        libraryLoadingSeen = loadingNow;
        repaint();
        styleChips.repaint();
    }
}

} // namespace kova::ui
