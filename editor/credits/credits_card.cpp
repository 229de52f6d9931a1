/*
 * Shows the credits of the loaded sample set on a card over a dimmed background, and handles the
 * clicks on it. The rectangles for the photo, link and close button all derive from cardBounds, so
 * the card stays centred and its click areas follow it at any component size. paint and mouseDown
 * each take a fresh CreditTexts, so the card follows whichever set is current at that moment.
 * Closing only hides the component; show brings it back.
 */
#include "editor/credits/credits_card.h"

#include "editor/accent.h"
#include "editor/credits/card_text.h"
#include "editor/credits/web_link.h"
#include "engine/processor.h"
#include "framework/shared_gfx.h"

namespace kova::ui
{

namespace
{
    /** The credit fields of the loaded set, copied for one paint or click;
        all empty while no set is loaded. */
    struct CreditTexts
    {
        // The set pointer is loaded once and the fields are all taken from it, so one paint never
        // mixes two sets. A missing library counts as no set.
        explicit CreditTexts (const KovaProcessor& processor)
        {
            const auto* set = processor.library != nullptr ? processor.library->current.load() : nullptr;

            if (set == nullptr)
                return;

            loaded = true;
            name = set->name;
            instrument = set->instrument;
            bio = set->bio;
            social = set->social;
            socialUrl = set->social_url;
            city = set->city;
            photo = set->photo;
        }

        // Tells a set with empty fields from no set at all, which the strings alone cannot.
        bool loaded = false;
        juce::String name, instrument, bio, social, socialUrl, city;
        juce::Image photo;
    };

    // Cuts the text to what one line of the area's width can show before the layout sees it, so a
    // very long credit stays cheap to draw. Leaves its font and colour set in g.
    void drawLine (juce::Graphics& g, const juce::String& text, float height, int style, juce::Colour colour,
                   juce::Rectangle<float> area, juce::Justification justification = juce::Justification::centredLeft)
    {
        const auto font = zel::makeFont (height, style);
        g.setFont (font);
        g.setColour (colour);
        g.drawText (textTheBoxCanShow (text, font, area.getWidth(), 1), area, justification, false);
    }
}

Credits::Credits (KovaProcessor& processorToShow)
    : processor (processorToShow)
{
    // Clicks anywhere on the component arrive here, also those beside the card, which mouseDown
    // uses to close it.
    setInterceptsMouseClicks (true, true);
}

Credits::~Credits() = default;

juce::Rectangle<float> Credits::cardBounds() const noexcept
{
    return { (float) getWidth() / 2.0f - cardWidth / 2.0f, (float) getHeight() / 2.0f - cardHeight / 2.0f,
             cardWidth, cardHeight };
}

juce::Rectangle<float> Credits::photoBounds() const noexcept
{
    const auto card = cardBounds();
    return { card.getX() + 30.0f, card.getY() + 30.0f, 255.0f, 340.0f };
}

// The same box that paint draws at X, Y + 214: its Y is 34 below the card's top, and 34 + 214 =
// 248. Move both together.
juce::Rectangle<float> Credits::linkBounds() const noexcept
{
    const auto card = cardBounds();
    return { card.getX() + 315.0f, card.getY() + 248.0f, 230.0f, 32.0f };
}

juce::Rectangle<float> Credits::closeBounds() const noexcept
{
    const auto card = cardBounds();
    return { card.getX() + 565.0f, card.getY() + 332.0f, 120.0f, 34.0f };
}

void Credits::show()
{
    setVisible (true);
    // Comes to the front without taking the keyboard focus.
    toFront (false);
    // Needed when the card is already visible, as setVisible then changes nothing and the set may
    // have changed since the last paint.
    repaint();
}

void Credits::mouseMove (const juce::MouseEvent& e)
{
    const bool overButton = linkBounds().contains (e.position) || closeBounds().contains (e.position);
    setMouseCursor (overButton ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void Credits::mouseDown (const juce::MouseEvent& e)
{
    if (linkBounds().contains (e.position))
    {
        const CreditTexts credits (processor);

        // A click in the link box never closes the card, whether or not
        // anything opens.
        if (credits.loaded)
        {
            // The explicit address wins; without one the displayed social text is tried as the
            // link.
            openWebLink (credits.socialUrl.isNotEmpty() ? credits.socialUrl : credits.social);
            return;
        }
    }

    // With no set loaded a click in the link box also gets here and does nothing: the box lies
    // inside the card and ends at 545, left of the close button's 565.
    if (closeBounds().contains (e.position) || ! cardBounds().contains (e.position))
        setVisible (false);
}

void Credits::paint (juce::Graphics& g)
{
    const auto card = cardBounds();
    const float x0 = card.getX(), y0 = card.getY();
    // Top left of the text column. Its lines are up to 370 wide and so end at 685, level with the
    // right edge of the close button (565 + 120).
    const float X = x0 + 315.0f, Y = y0 + 34.0f;
    const juce::Colour white (0xFFFFFFFF);

    // Dims the whole component, including what lies around the card, before the card is drawn over
    // it.
    g.fillAll (juce::Colour (0xB3000000));

    g.setColour (juce::Colour (0xFF140806));
    g.fillRoundedRectangle (card, 20.0f);
    g.setColour (accentAlpha (0x73));
    g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 719.0f, 399.0f, 20.0f, 1.2f);

    const CreditTexts credits (processor);

    {
        const auto box = photoBounds();
        // Confines the rounded clip to this block; the photo's outline further down would
        // otherwise lose the part of its stroke outside the clip.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (box, 14.0f);
        g.reduceClipRegion (clip);

        if (const auto& photo = credits.photo; photo.isValid())
        {
            // Scaled to cover the box, centred across it and aligned to its top.
            const auto pw = (float) photo.getWidth(), ph = (float) photo.getHeight();
            // The larger ratio covers the box and the clip trims the rest. A photo of 1000 x 1000
            // gives 0.34 against 0.255, so it is drawn 340 x 340 and loses 42.5 on each side.
            const float s = juce::jmax (box.getHeight() / ph, box.getWidth() / pw);
            g.setOpacity (1.0f);   // images take the opacity of the colour last set
            g.drawImage (photo, { box.getCentreX() - pw * s / 2.0f, box.getY(), pw * s, ph * s });
        }
        else
        {
            g.setColour (juce::Colour (0xFF241008));
            g.fillRect (box);
        }

        // Darkens the photo's lowest 120 units, down to its bottom edge at 370, so the white city
        // name at 336 stays readable on a bright picture.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x00000000), y0 + 250.0f,
                                                           juce::Colour (0xCC0D0503), y0 + 370.0f));
        g.fillRect (box);
    }

    g.setColour (accentAlpha (0x99));
    g.drawRoundedRectangle (x0 + 30.5f, y0 + 30.5f, 254.0f, 339.0f, 14.0f, 1.2f);

    if (credits.city.isNotEmpty())
        drawLine (g, credits.city, 11.5f, 1, white, { x0 + 46.0f, y0 + 336.0f, 223.0f, 20.0f });

    drawLine (g, "Tomas de bajo reales", 12.0f, 1, juce::Colour (accent), { X, Y, 370.0f, 18.0f });
    drawLine (g, credits.name.isNotEmpty() ? credits.name : juce::String ("Bajista invitado"),
              34.0f, 2, white, { X, Y + 22.0f, 370.0f, 44.0f });

    if (credits.instrument.isNotEmpty())
        drawLine (g, credits.instrument, 13.0f, 0, juce::Colour (0xB3FFFFFF), { X, Y + 68.0f, 370.0f, 20.0f });

    // The general text stands in both when no set is loaded and when the set has no biography.
    const auto bio = credits.bio.isNotEmpty()
                         ? credits.bio
                         : juce::String ("Cada nota de los modos Bass Real, Largo y Corto es una toma real, tocada por "
                                         "un bajista y limpiada nota por nota para KOVA.");
    const auto bioFont = zel::makeFont (13.0f, 0);
    constexpr int bioLines = 5;
    g.setFont (bioFont);
    g.setColour (juce::Colour (0xD9FFFFFF));
    // biographyToFit must be given the same font, width and line count as the drawing, or it trims
    // for a different box. The final 1.0 forbids squeezing the glyphs to gain room.
    g.drawFittedText (biographyToFit (bio, bioFont, 370.0f, bioLines),
                      { juce::roundToInt (X), juce::roundToInt (Y + 100.0f), 370, 100 },
                      juce::Justification::topLeft, bioLines, 1.0f);

    if (credits.social.isNotEmpty())
    {
        g.setColour (accentAlpha (0x24));
        g.fillRoundedRectangle (X, Y + 214.0f, 230.0f, 32.0f, 16.0f);
        g.setColour (accentAlpha (0x99));
        g.drawRoundedRectangle (X + 0.5f, Y + 214.5f, 229.0f, 31.0f, 16.0f, 1.0f);

        g.setColour (juce::Colour (accent));
        // The icon's square and ring share the centre X + 20, Y + 230, which is also the middle of
        // the 32-high box.
        g.drawRoundedRectangle (X + 12.0f, Y + 222.0f, 16.0f, 16.0f, 4.5f, 1.5f);
        g.drawEllipse (X + 16.2f, Y + 226.2f, 7.6f, 7.6f, 1.5f);
        g.fillEllipse (X + 23.0f, Y + 224.5f, 2.2f, 2.2f);

        // Starts 8 units after the icon and runs to the right edge of the box: 36 + 194 = 230.
        drawLine (g, credits.social, 12.5f, 1, white, { X + 36.0f, Y + 214.0f, 194.0f, 32.0f });
    }

    // The literal holds characters beyond ASCII, which String's plain char constructor does not
    // accept, hence fromUTF8.
    drawLine (g, juce::String::fromUTF8 ("Idea y producción: VANTO · NUBARO"), 11.0f, 0, juce::Colour (0x80FFFFFF),
              { X, Y + 302.0f, 240.0f, 26.0f });

    const auto button = closeBounds();
    g.setColour (accentAlpha (0x40));
    g.fillRoundedRectangle (button, 17.0f);
    g.setColour (juce::Colour (accent));
    // Inset by 0.6, half the stroke's width, so the outline stays within the filled button and its
    // click area.
    g.drawRoundedRectangle (x0 + 565.6f, y0 + 332.6f, 118.8f, 32.8f, 17.0f, 1.2f);
    drawLine (g, "Cerrar", 12.0f, 1, white, button, juce::Justification::centred);
}

} // namespace kova::ui
