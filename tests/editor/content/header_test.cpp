#include "tests/editor/content/surface_test_support.h"

#include <functional>
#include <utility>

namespace
{

juce::Image transparentImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

bool isAccent (juce::Colour c)
{
    // The hue of 0xFFFF8A4C (green 0.54 and blue 0.30 of red), whatever the
    // antialiasing left of its strength.
    const auto r = (float) c.getRed();
    return r > 120.0f && std::abs (c.getGreen() / r - 0.54f) < 0.1f && std::abs (c.getBlue() / r - 0.30f) < 0.1f;
}

using PixelTest = std::function<bool (juce::Colour)>;

/** How many pixels of an area pass a test. */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, const PixelTest& test)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** The first and last columns of an area holding a pixel that passes a test. */
juce::Range<int> columnsWhere (const juce::Image& image, juce::Rectangle<int> area, const PixelTest& test)
{
    int left = area.getRight(), right = area.getX() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    return { left, right + 1 };
}

PixelTest brighterThan (float level)
{
    return [level] (juce::Colour c) { return c.getBrightness() > level; };
}

/** The columns a text covers when drawn alone, in white, in an area of the
    header: where JUCE's own layout puts it. */
juce::Range<int> columnsOfText (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                juce::Justification justification)
{
    auto image = transparentImage (1200, 64);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, area, justification, false);
    }

    return columnsWhere (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 150; });
}

class Header : public kova::test::SurfaceTest
{
protected:
    juce::Image paintHeader()
    {
        return content->createComponentSnapshot ({ 0, 0, 1200, 64 }, true, 1.0f);
    }

    struct Letter
    {
        int accentPixels = 0, greyPixels = 0, inkPixels = 0;
    };

    /** Ink of one A/B letter: the pill's dark fill is the background. */
    static Letter letterIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        Letter letter;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);

                if (c.getBrightness() < 0.45f)
                    continue;

                ++letter.inkPixels;

                if (isAccent (c))
                    ++letter.accentPixels;
                else if (std::abs (c.getRed() - c.getBlue()) < 40)
                    ++letter.greyPixels;
            }

        return letter;
    }
};

TEST_F (Header, TheActiveCompareSlotIsBoldInTheAccent)
{
    // The letters' own halves of the pill, clear of the slash at its centre.
    const juce::Rectangle<int> aArea (1058, 18, 16, 26), bArea (1081, 18, 16, 26);

    processor.abIndex = 0;
    const auto withA = paintHeader();
    processor.abIndex = 1;
    const auto withB = paintHeader();

    const auto activeA = letterIn (withA, aArea), idleB = letterIn (withA, bArea);
    const auto idleA = letterIn (withB, aArea), activeB = letterIn (withB, bArea);

    EXPECT_GT (activeA.accentPixels, 3);
    EXPECT_EQ (idleB.accentPixels, 0);
    EXPECT_GT (idleB.greyPixels, 3);
    EXPECT_GT (activeB.accentPixels, 3);
    EXPECT_EQ (idleA.accentPixels, 0);

    // Bold letters carry more ink than regular ones.
    EXPECT_GT (activeA.inkPixels, idleA.inkPixels);
    EXPECT_GT (activeB.inkPixels, idleB.inkPixels);

    // Each letter is centred in its own 25-unit box: "A" from 1056, "B" from 1073.
    const auto centredIn = [] (const char* letter, int style, float x)
    {
        return columnsOfText (letter, zel::makeFont (10.5f, style), { x, 16.0f, 25.0f, 30.0f },
                              juce::Justification::centred);
    };

    const auto inkColumns = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        return columnsWhere (image, area, brighterThan (0.45f));
    };

    for (const auto& [drawn, expected] : { std::pair (inkColumns (withA, aArea), centredIn ("A", 2, 1056.0f)),
                                           std::pair (inkColumns (withA, bArea), centredIn ("B", 0, 1073.0f)),
                                           std::pair (inkColumns (withB, aArea), centredIn ("A", 0, 1056.0f)),
                                           std::pair (inkColumns (withB, bArea), centredIn ("B", 2, 1073.0f)) })
    {
        EXPECT_NEAR (drawn.getStart(), expected.getStart(), 1);
        EXPECT_NEAR (drawn.getEnd(), expected.getEnd(), 1);
    }
}

TEST_F (Header, ThePresetBoxShowsTheNameArrowsAndByline)
{
    const juce::Rectangle<int> nameRows (470, 20, 260, 12), leftArrow (458, 16, 30, 32), rightArrow (712, 16, 30, 32),
        byline (470, 38, 260, 9);

    processor.presets.currentName = "Tumbao";
    const auto named = paintHeader();
    EXPECT_GT (countPixels (named, nameRows, brighterThan (0.85f)), 20);

    processor.presets.currentName = {};
    const auto unnamed = paintHeader();
    EXPECT_EQ (countPixels (unnamed, nameRows, brighterThan (0.85f)), 0);

    for (const auto& image : { named, unnamed })
    {
        EXPECT_GT (countPixels (image, leftArrow, brighterThan (0.3f)), 1);
        EXPECT_GT (countPixels (image, rightArrow, brighterThan (0.3f)), 1);
        EXPECT_GT (countPixels (image, byline, brighterThan (0.3f)), 10);
    }

    // The name is centred in the box.
    const auto name = columnsWhere (named, { 460, 20, 280, 12 }, brighterThan (0.85f));
    EXPECT_NEAR ((float) (name.getStart() + name.getEnd() - 1) / 2.0f, 600.0f, 2.0f);
    EXPECT_NEAR ((float) name.getLength(), juce::GlyphArrangement::getStringWidth (zel::makeFont (13.0f, 2), "Tumbao"), 4.0f);
}

TEST_F (Header, TheTitleFadesFromWhiteToTheAccentAndBassIsInTheAccent)
{
    const auto image = paintHeader();

    // The brightest ink of a high and a low row of "KOVA".
    const auto inkOfRow = [&] (int y)
    {
        juce::Colour best;
        for (int x = 66; x < 206; ++x)
            if (image.getPixelAt (x, y).getRed() > best.getRed())
                best = image.getPixelAt (x, y);
        return best;
    };

    // Its 0.2 of extra kerning opens the three gaps of "KOVA" by 5 units each.
    const auto title = columnsWhere (image, { 60, 12, 150, 28 }, [] (juce::Colour c) { return c.getRed() > 150; });
    const auto plainTitle = columnsOfText ("KOVA", zel::makeFont (25.0f, 2), { 66.0f, 10.0f, 140.0f, 32.0f },
                                           juce::Justification::centredLeft);
    EXPECT_NEAR (title.getStart(), plainTitle.getStart(), 1);
    EXPECT_NEAR (title.getLength(), plainTitle.getLength() + 3.0f * 0.2f * 25.0f, 1.5f);

    const auto high = inkOfRow (21), low = inkOfRow (31);
    EXPECT_GT (high.getRed(), 230);
    EXPECT_GT (high.getBlue(), 200) << high.toDisplayString (true);
    EXPECT_GT (low.getRed(), 230);
    EXPECT_LT (low.getBlue(), high.getBlue() - 40) << low.toDisplayString (true);

    EXPECT_GT (countPixels (image, { 67, 40, 43, 10 }, isAccent), 5);

    // Its 0.34 of extra kerning spreads four letters over about 30 units.
    const auto bass = columnsWhere (image, { 60, 40, 100, 10 }, [] (juce::Colour c) { return c.getRed() > 90; });
    const auto plain = juce::GlyphArrangement::getStringWidth (zel::makeFont (7.5f, 1), "BASS");
    EXPECT_NEAR (bass.getStart(), 67, 1.5);
    EXPECT_NEAR ((float) bass.getLength(), plain + 3.0f * 0.34f * 7.5f, 2.0f);
}

TEST_F (Header, TheSettingsPillCarriesItsText)
{
    const auto text = columnsWhere (paintHeader(), { 1110, 16, 66, 30 }, brighterThan (0.55f));
    const auto width = juce::GlyphArrangement::getStringWidth (zel::makeFont (10.5f, 0), "Ajustes");
    EXPECT_NEAR ((float) (text.getStart() + text.getEnd() - 1) / 2.0f, 1143.0f, 1.5f);
    EXPECT_NEAR ((float) text.getLength(), width, 2.5f);
}

TEST (HeaderPill, FillsARoundedPillAndCentresItsText)
{
    auto image = transparentImage (120, 40);
    {
        juce::Graphics g (image);
        kova::ui::drawHeaderPill (g, { 10.0f, 5.0f, 100.0f, 30.0f }, "Ajustes");
    }

    // Inside, away from the text: the dark fill 0x59000000.
    EXPECT_TRUE (kova::test::coloursNear (image.getPixelAt (20, 20), juce::Colour (0x59000000), 2));

    // Outside the rounded ends (corner radius 15) nothing is drawn.
    EXPECT_EQ (image.getPixelAt (11, 6).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (108, 33).getAlpha(), 0);

    EXPECT_GT (countPixels (image, { 10, 5, 100, 30 },
                            [] (juce::Colour c) { return c.getBrightness() > 0.8f && c.getAlpha() > 200; }), 20);
}

TEST (HeaderPill, APillNarrowerThanItsMarginsShowsNoText)
{
    auto image = transparentImage (40, 40);
    {
        juce::Graphics g (image);
        kova::ui::drawHeaderPill (g, { 5.0f, 5.0f, 22.0f, 30.0f }, "Ajustes");
    }

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_LT (image.getPixelAt (x, y).getAlpha(), 120) << x << "," << y;
}

TEST (LogoMark, DrawsTheArcStrandsAndDotScaledByTheWidth)
{
    // Four times the mark's own 100-unit box.
    auto image = transparentImage (400, 400);
    {
        juce::Graphics g (image);
        kova::ui::drawLogoMark (g, { 0.0f, 0.0f, 400.0f, 400.0f });
    }

    // The dot, 25.6 across at (200, 216).
    EXPECT_TRUE (kova::test::coloursNear (image.getPixelAt (200, 216), juce::Colour (kova::ui::accent), 2));
    EXPECT_TRUE (kova::test::coloursNear (image.getPixelAt (210, 216), juce::Colour (kova::ui::accent), 2));

    // The arc passes (120, 208.2) in the accent at 0.9, 8.8 thick.
    const auto arc = image.getPixelAt (120, 208);
    EXPECT_NEAR (arc.getAlpha(), 0xE6, 3);
    EXPECT_TRUE (isAccent (arc.withAlpha ((juce::uint8) 255)));
    EXPECT_EQ (image.getPixelAt (120, 218).getAlpha(), 0);

    // The strands: parallel at x 146, 182, 218, 254 from y 40 to 224; near
    // the top their gradient is still almost 0xFFF1F3F6, lower down it turns
    // to the accent.
    for (const auto x : { 146, 182, 218, 254 })
    {
        const auto top = image.getPixelAt (x, 60);
        EXPECT_GT (top.getBlue(), 200) << x;
        EXPECT_EQ (top.getAlpha(), 255) << x;
        EXPECT_LT (image.getPixelAt (x, 170).getBlue(), top.getBlue() - 40) << x;
    }

    // Across row 100 the strands are 14.4, 12.4, 10.4 and 8.4 wide, with
    // nothing between them.
    const float widths[] = { 14.4f, 12.4f, 10.4f, 8.4f };
    const int centres[] = { 146, 182, 218, 254 };

    for (int i = 0; i < 4; ++i)
    {
        float covered = 0.0f;
        for (int x = centres[i] - 17; x < centres[i] + 17; ++x)
            covered += image.getPixelAt (x, 100).getFloatAlpha();

        EXPECT_NEAR (covered, widths[i], 0.5f) << "strand " << i;
    }

    // The strands fan out to x 11 and 89 at the bottom.
    EXPECT_GT (image.getPixelAt (46, 358).getAlpha(), 200);
    EXPECT_GT (image.getPixelAt (354, 358).getAlpha(), 200);
}

TEST (LogoMark, ATallerAreaOnlyStretchesTheStrandsGradient)
{
    auto square = transparentImage (100, 300), tall = transparentImage (100, 300);
    {
        juce::Graphics g (square);
        kova::ui::drawLogoMark (g, { 0.0f, 0.0f, 100.0f, 100.0f });
    }
    {
        juce::Graphics g (tall);
        kova::ui::drawLogoMark (g, { 0.0f, 0.0f, 100.0f, 300.0f });
    }

    // Same shapes (scale by the width only), nothing below the 100-unit box.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (square.getPixelAt (x, y).getAlpha(), tall.getPixelAt (x, y).getAlpha()) << x << "," << y;

    // The gradient reaches the accent only at y 300: at y 50 the strand is
    // still whiter than in the square area.
    EXPECT_GT (tall.getPixelAt (37, 50).getBlue(), square.getPixelAt (37, 50).getBlue() + 30);
}

} // namespace
