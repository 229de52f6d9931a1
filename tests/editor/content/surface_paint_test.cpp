#include "tests/editor/content/surface_test_support.h"
#include "tests/support/recording_context.h"

namespace
{

using State = kova::test::ControlledLibrary::State;

int difference (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

struct Ink
{
    int left = -1, right = -1;
    juce::Colour brightest;

    bool found() const { return left >= 0; }
};

class SurfacePaint : public kova::test::SurfaceTest
{
protected:
    juce::Image paintSurface() { return content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f); }

    /** What a glass card shows where nothing is drawn on it. */
    juce::Colour glass (int x, int y) const
    {
        return content->blurredBackground.getPixelAt (x, y).overlaidWith (juce::Colour (0x6B0A0A0C));
    }

    /** Where the image differs from the bare glass inside an area. */
    Ink inkOnGlass (const juce::Image& image, juce::Rectangle<int> area) const
    {
        Ink ink;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (difference (pixel, glass (x, y)) > 60)
                {
                    ink.left = ink.found() ? juce::jmin (ink.left, x) : x;
                    ink.right = juce::jmax (ink.right, x);

                    if (pixel.getBrightness() > ink.brightest.getBrightness())
                        ink.brightest = pixel;
                }
            }

        return ink;
    }

    static float textWidth (const juce::String& text)
    {
        return juce::GlyphArrangement::getStringWidth (zel::makeFont (10.5f, 0), text);
    }

    const juce::Rectangle<int> statusArea { 930, 92, 226, 20 };
};

TEST (NoteName, NamesTheNoteWithItsOctave)
{
    struct Case { int note; const char* name; };
    const Case cases[] = {
        { 24, "C1" }, { 67, "G4" }, { 60, "C4" }, { 61, "C\xe2\x99\xaf" "4" }, { 28, "E1" },
        { 70, "A\xe2\x99\xaf" "4" }, { 12, "C0" }, { 11, "B-1" }, { 0, "C-1" }, { 127, "G9" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kova::ui::noteName (c.note), juce::String (juce::CharPointer_UTF8 (c.name))) << c.note;

    EXPECT_FALSE (kova::ui::noteName (66).containsChar ('#'));
}

TEST_F (SurfacePaint, TheStatusLineShowsALoadedSetWithADotBeforeItsText)
{
    library.show (State::loaded);
    const auto image = paintSurface();
    const juce::String text (juce::CharPointer_UTF8 ("Bajo real \xc2\xb7 cr\xc3\xa9" "ditos"));
    const auto start = 1156.0f - textWidth (text);

    // The dot: 5 units, its left edge 12 units before the text, centred on y 102.
    const auto dotCentre = juce::Point<float> (start - 12.0f + 2.5f, 102.0f).roundToInt();
    EXPECT_TRUE (kova::test::coloursNear (image.getPixelAt (dotCentre.x, dotCentre.y), juce::Colour (kova::ui::accent), 12));

    const auto ink = inkOnGlass (image, statusArea);
    ASSERT_TRUE (ink.found());
    EXPECT_NEAR (ink.left, start - 12.0f, 1.5f);
    EXPECT_NEAR (ink.right, 1155, 2);

    // The text itself is a dimmed white.
    const auto textInk = inkOnGlass (image, { juce::roundToInt (start), 92, juce::roundToInt (1156 - start), 20 });
    EXPECT_GT (textInk.brightest.getBlue(), 130);
    EXPECT_LT (std::abs (textInk.brightest.getRed() - textInk.brightest.getBlue()), 30);
}

TEST_F (SurfacePaint, TheStatusLineTellsALoadFromAMissingSet)
{
    struct Case
    {
        State state;
        const char* text;
        bool orange;
    };

    const Case cases[] = {
        { State::loading, "Cargando muestras\xe2\x80\xa6", false },
        { State::missing, "Faltan las muestras \xc2\xb7 elegir carpeta", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        library.show (c.state);
        const auto image = paintSurface();
        const auto ink = inkOnGlass (image, statusArea);

        ASSERT_TRUE (ink.found());
        EXPECT_NEAR (ink.left, 1156.0f - textWidth (juce::CharPointer_UTF8 (c.text)), 1.5f);
        EXPECT_NEAR (ink.right, 1155, 2);

        if (c.orange)
        {
            // 0xFFFFB36B
            EXPECT_GT (ink.brightest.getRed(), 200);
            EXPECT_LT (ink.brightest.getBlue(), ink.brightest.getRed() * 2 / 3);
        }
        else
        {
            EXPECT_LT (std::abs (ink.brightest.getRed() - ink.brightest.getBlue()), 30);
        }
    }
}

TEST_F (SurfacePaint, ALoadedSetWinsOverALoadInProgress)
{
    library.show (State::loadedAndLoading);
    const auto image = paintSurface();
    const juce::String text (juce::CharPointer_UTF8 ("Bajo real \xc2\xb7 cr\xc3\xa9" "ditos"));
    EXPECT_NEAR (inkOnGlass (image, statusArea).left, 1156.0f - textWidth (text) - 12.0f, 1.5f);
}

TEST_F (SurfacePaint, TheRangeLabelAndTheModeCaption)
{
    const auto image = paintSurface();

    const auto range = inkOnGlass (image, { 600, 528, 340, 18 });
    ASSERT_TRUE (range.found());
    EXPECT_NEAR (range.right, 929, 2);
    EXPECT_NEAR (range.left, 930.0f - textWidth ("Rango C1 a G4"), 1.5f);

    const auto caption = inkOnGlass (image, { 820, 94, 140, 16 });
    ASSERT_TRUE (caption.found());
    EXPECT_NEAR (caption.left, 832, 1.5);

    // Four capitals of 11 units with 0.16 of the height between them.
    const auto plain = juce::GlyphArrangement::getStringWidth (zel::makeFont (11.0f, 1), "MODO");
    EXPECT_NEAR (caption.right - caption.left + 1, plain + 3.0f * 0.16f * 11.0f, 2.0f);
}

TEST_F (SurfacePaint, GlassCardsShowTheBlurredSceneryThroughTheirTint)
{
    const auto image = paintSurface();

    // Inside the right card, left of every control; inside the bottom card,
    // between the modulation strip and the range label.
    for (const auto p : { juce::Point<int> (818, 300), juce::Point<int> (818, 480), juce::Point<int> (400, 530) })
        EXPECT_TRUE (kova::test::coloursNear (image.getPixelAt (p.x, p.y), glass (p.x, p.y), 3)) << p.toString();

    // Whatever the blurred copy holds shows through the tint 0x6B0A0A0C.
    juce::Image grey (juce::Image::ARGB, 1200, 700, false);
    grey.clear (grey.getBounds(), juce::Colour (0xFFC0C0C0));
    content->blurredBackground = grey;
    const auto throughGrey = paintSurface();
    const auto expected = juce::Colour (0xFFC0C0C0).overlaidWith (juce::Colour (0x6B0A0A0C));

    for (const auto p : { juce::Point<int> (818, 300), juce::Point<int> (1166, 300), juce::Point<int> (400, 530) })
        EXPECT_TRUE (kova::test::coloursNear (throughGrey.getPixelAt (p.x, p.y), expected, 1)) << p.toString();

    // Outside the card's rounded corner the scenery shows as it is: (816, 80)
    // lies just outside a corner of 18 units, inside any much tighter one.
    const auto scenery = content->background2x.rescaled (1200, 700, juce::Graphics::mediumResamplingQuality);
    EXPECT_TRUE (kova::test::coloursNear (image.getPixelAt (813, 77), scenery.getPixelAt (813, 77), 4));
    EXPECT_TRUE (kova::test::coloursNear (image.getPixelAt (816, 80), scenery.getPixelAt (816, 80), 4));
    EXPECT_FALSE (kova::test::coloursNear (image.getPixelAt (830, 300), scenery.getPixelAt (830, 300), 4));
}

TEST_F (SurfacePaint, WithoutTheBlurredCopyTheCardsStillTintAndOutline)
{
    content->blurredBackground = {};
    const auto image = paintSurface();
    const auto scenery = content->background2x.rescaled (1200, 700, juce::Graphics::mediumResamplingQuality);

    const auto tinted = scenery.getPixelAt (818, 300).overlaidWith (juce::Colour (0x6B0A0A0C));
    EXPECT_TRUE (kova::test::coloursNear (image.getPixelAt (818, 300), tinted, 4));

    // The outline: a faint white line half a unit inside the card's left edge.
    EXPECT_GT (image.getPixelAt (812, 300).getBrightness(), image.getPixelAt (818, 300).getBrightness());
}

/** The pixel that holds a point in design units. */
juce::Colour pixelHolding (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}

class VibratingString : public SurfacePaint
{
protected:
    juce::Image paintSounding (float level, float note, int style)
    {
        kova::test::setPlain (processor, "style", (float) style);
        processor.meterLevel = level;
        processor.meterNote = note;
        return paintSurface();
    }

    /** How far the drawn string lies from the straight line between the fret
        point and the bridge at a fraction s of its length: the centroid,
        across the string, of what it added to the silent picture. */
    static float drawnDisplacement (const juce::Image& sounding, const juce::Image& silent,
                                    const kova::ui::StringGeometry& g, float s)
    {
        const auto d = g.bridge - g.fretPoint;
        const auto normal = juce::Point<float> (-d.y, d.x) / std::hypot (d.x, d.y);
        const auto base = g.fretPoint + d * s;
        double weight = 0.0, moment = 0.0;

        for (float t = -8.0f; t <= 8.0f; t += 0.125f)
        {
            const auto p = base + normal * t;
            const auto added = (double) difference (pixelHolding (sounding, p), pixelHolding (silent, p));
            weight += added;
            moment += added * t;
        }

        return weight > 0.0 ? (float) (moment / weight) : 0.0f;
    }

    /** The displacement of the string's path at s, phase 0. */
    static float pathDisplacement (const kova::ui::StringGeometry& g, float s)
    {
        return std::sin (3.14159f * s) * g.amplitude * std::sin (2.0f * s);
    }

    /** The brightest pixel within a unit of the path at s, phase 0. */
    static juce::Colour coreColour (const juce::Image& image, const kova::ui::StringGeometry& g, float s)
    {
        const auto d = g.bridge - g.fretPoint;
        const auto normal = juce::Point<float> (-d.y, d.x) / std::hypot (d.x, d.y);
        const auto centre = g.fretPoint + d * s + normal * pathDisplacement (g, s);
        juce::Colour best;

        for (float t = -1.0f; t <= 1.0f; t += 0.25f)
        {
            const auto c = pixelHolding (image, centre + normal * t);
            if (c.getBrightness() > best.getBrightness())
                best = c;
        }

        return best;
    }
};

TEST_F (VibratingString, IsDrawnFromTheLevelThresholdOn)
{
    const auto silent = paintSounding (0.0f, 45.0f, 2);

    const auto changedPixels = [&] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 60; y < 510; ++y)
            for (int x = 30; x < 800; ++x)
                n += image.getPixelAt (x, y) != silent.getPixelAt (x, y) ? 1 : 0;
        return n;
    };

    EXPECT_EQ (changedPixels (paintSounding (0.0019f, 45.0f, 2)), 0);
    EXPECT_GT (changedPixels (paintSounding (0.002f, 45.0f, 2)), 0);
}

TEST_F (VibratingString, LiesOnItsPathFromTheFretToTheBridge)
{
    struct Case { float level, note; int style; };
    const Case cases[] = { { 1.0f, 45.0f, 0 }, { 1.0f, 45.0f, 1 }, { 0.3f, 30.0f, 2 }, { 0.6f, 52.0f, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " style " + juce::String (c.style));
        const auto silent = paintSounding (0.0f, c.note, c.style);
        const auto sounding = paintSounding (c.level, c.note, c.style);
        const auto g = kova::ui::stringGeometry (c.note, c.level, c.style);

        for (const auto s : { 0.3f, 0.5f, 0.7f })
            EXPECT_NEAR (drawnDisplacement (sounding, silent, g, s), pathDisplacement (g, s), 0.35f) << "at " << s;

        // Nothing is drawn beyond the bridge or above the fret, except the dot.
        const auto beyond = g.bridge + (g.bridge - g.fretPoint) * 0.05f;
        const auto before = g.fretPoint + (g.fretPoint - g.bridge) * 0.05f;
        for (const auto p : { beyond, before })
            EXPECT_EQ (pixelHolding (sounding, p), pixelHolding (silent, p)) << p.toString();

        // The dot at the fret point, the accent at up to 0.8, pulls the
        // picture's pixel there well towards the accent.
        const auto accent = juce::Colour (kova::ui::accent);
        const auto dot = pixelHolding (sounding, g.fretPoint);
        EXPECT_LT (difference (dot, accent), difference (pixelHolding (silent, g.fretPoint), accent) / 2)
            << dot.toDisplayString (true);
    }
}

TEST_F (VibratingString, GlowsSevenUnitsWide)
{
    const auto silent = paintSounding (0.0f, 45.0f, 2);
    const auto sounding = paintSounding (1.0f, 45.0f, 2);
    const auto g = kova::ui::stringGeometry (45.0f, 1.0f, 2);
    const auto d = g.bridge - g.fretPoint;
    const auto length = std::hypot (d.x, d.y);
    const auto along = d / length;
    const juce::Point<float> normal (-along.y, along.x);

    // The pixels the sounding string changes along the middle of its length
    // (s from 0.3 to 0.7, clear of the dot and the ends): the glow's width
    // times that length, with about one more pixel of antialiased rim.
    int changed = 0;

    for (int y = 60; y < 510; ++y)
        for (int x = 30; x < 800; ++x)
        {
            const auto offset = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) - g.fretPoint;
            const auto s = (offset.x * along.x + offset.y * along.y) / length;
            const auto across = offset.x * normal.x + offset.y * normal.y;

            if (s >= 0.3f && s < 0.7f && std::abs (across) < 12.0f)
                changed += sounding.getPixelAt (x, y) != silent.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_NEAR ((float) changed / (0.4f * length), 7.0f + 1.0f, 0.7f);
}

TEST_F (VibratingString, TheSynthesisedStylesDrawTheirCoreInTheAccent)
{
    for (const auto style : { 0, 1, 2, 3, 4 })
    {
        SCOPED_TRACE (style);
        const auto g = kova::ui::stringGeometry (45.0f, 0.5f, style);
        const auto core = coreColour (paintSounding (0.5f, 45.0f, style), g, 0.5f);

        // 0xFFFFD0B0 or the accent 0xFFFF8A4C, at 0.9 over the glow: told
        // apart by blue against red (0.69 and 0.30).
        EXPECT_GT (core.getRed(), 200) << core.toDisplayString (true);
        const auto blueToRed = (float) core.getBlue() / (float) core.getRed();

        if (style >= 3)
            EXPECT_LT (blueToRed, 0.42f) << core.toDisplayString (true);
        else
            EXPECT_GT (blueToRed, 0.55f) << core.toDisplayString (true);
    }
}

TEST_F (VibratingString, GlowCoreAndFretDotInTheirColoursWithTheDotOnTheFretPoint)
{
    // The fret point from the picture's strings: the nut end (582.38074, yN)
    // and the bridge end's height yB of string g, and the fret's share q of
    // the scale length 401.67957.
    const auto fretPoint = [] (int string, float fret)
    {
        const auto yN = 84.0f + 0.39188245f * (151.0f + 9.0f * (float) string);
        const auto yB = 84.0f + 0.39188245f * (715.0f + 25.5f * (float) string);
        const auto q = 1.0f - std::pow (2.0f, -fret / 12.0f);
        return juce::Point<float> (582.38074f - 401.67957f * q, yN + (yB - yN) * q);
    };

    struct Case
    {
        float note;
        int style;
        juce::Point<float> fret;
        juce::uint32 core;
    };

    // At level 0.25 the glow has alpha 0.14, the core 0.5625 and the dot 0.4.
    const Case cases[] = {
        { 27.0f, 2, fretPoint (0, 0.0f), 0x8FFFD0B0 },   // below the lowest string: at the nut
        { 45.0f, 0, fretPoint (3, 2.0f), 0x8FFFD0B0 },
        { 35.0f, 1, fretPoint (1, 2.0f), 0x8FFFD0B0 },
        { 40.0f, 3, fretPoint (2, 2.0f), 0x8FFF8A4C },
    };

    using Kind = kova::test::DrawnShape::Kind;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " style " + juce::String (c.style));
        kova::test::setPlain (processor, "style", (float) c.style);
        processor.meterLevel = 0.25f;
        processor.meterNote = c.note;

        const kova::test::Recording recording (*content);
        const auto& shapes = recording.context->shapes;

        // Over the cached scenery, before the header.
        ASSERT_GE (shapes.size(), 4u);
        EXPECT_EQ (shapes[0].kind, Kind::image);

        const auto& glow = shapes[1];
        EXPECT_EQ (glow.kind, Kind::strokePath);
        EXPECT_FLOAT_EQ (glow.thickness, 7.0f);
        EXPECT_EQ (glow.fill.colour.getARGB(), 0x24FF8A4Cu) << glow.fill.colour.toDisplayString (true);

        const auto& core = shapes[2];
        EXPECT_EQ (core.kind, Kind::strokePath);
        EXPECT_FLOAT_EQ (core.thickness, 1.6f);
        EXPECT_EQ (core.fill.colour.getARGB(), c.core) << core.fill.colour.toDisplayString (true);

        const auto& dot = shapes[3];
        EXPECT_EQ (dot.kind, Kind::fillEllipse);
        EXPECT_EQ (dot.fill.colour.getARGB(), 0x66FF8A4Cu) << dot.fill.colour.toDisplayString (true);
        EXPECT_NEAR (dot.bounds.getX(), c.fret.x - 4.0f, 1.0e-3f);
        EXPECT_NEAR (dot.bounds.getY(), c.fret.y - 4.0f, 1.0e-3f);
        EXPECT_FLOAT_EQ (dot.bounds.getWidth(), 8.0f);
        EXPECT_FLOAT_EQ (dot.bounds.getHeight(), 8.0f);
    }
}

} // namespace
