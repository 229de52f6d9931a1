// The embedded bass picture against the numbers the surface draws over it:
// the animated string must lie on a drawn string and its fret dot on a
// drawn fret, wherever the note falls.

#include "editor/content/string_geometry.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{

using kova::ui::toBassArtPixels;

class BassArt : public ::testing::Test
{
protected:
    // As the surface loads it.
    juce::Image art = juce::ImageCache::getFromMemory (BinaryData::bass_art_png, BinaryData::bass_art_pngSize);

    juce::Point<float> pixelOf (juce::Point<float> design) const { return toBassArtPixels (design, art.getWidth()); }

    // A point of string s at fraction q of its length from the nut, as the
    // animation computes its fret point, in picture pixels.
    juce::Point<float> onString (int s, float q) const
    {
        const auto nut = kova::ui::stringNutEnd (s);
        const auto bridge = kova::ui::stringBridgeEnd (s);
        return pixelOf (nut + (bridge - nut) * q);
    }

    juce::Colour at (int x, int y) const { return art.getPixelAt (x, y); }
};

bool isSteel (juce::Colour c)
{
    const auto lo = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    const auto hi = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    return c.getAlpha() == 255 && lo >= 150 && hi - lo <= 30;
}

float luminance (juce::Colour c)
{
    return 0.3f * c.getRed() + 0.59f * c.getGreen() + 0.11f * c.getBlue();
}

TEST_F (BassArt, DecodesToThePlacedSizeWithAnAlphaChannel)
{
    ASSERT_TRUE (art.isValid());
    EXPECT_EQ (art.getWidth(), 1300);
    EXPECT_EQ (art.getHeight(), 922);
    EXPECT_TRUE (art.hasAlphaChannel());
}

TEST_F (BassArt, TheInstrumentIsCutOutOnATransparentSurround)
{
    ASSERT_TRUE (art.isValid());
    const juce::Image::BitmapData data (art, juce::Image::BitmapData::readOnly);
    int clear = 0, border = 0;

    for (int y = 0; y < art.getHeight(); ++y)
    {
        for (int x = 0; x < art.getWidth(); ++x)
        {
            const auto alpha = data.getPixelColour (x, y).getAlpha();
            clear += alpha == 0 ? 1 : 0;

            if (x == 0 || y == 0 || x == art.getWidth() - 1 || y == art.getHeight() - 1)
                border += alpha == 0 ? 0 : 1;
        }
    }

    const auto share = (double) clear / (double) (art.getWidth() * art.getHeight());
    EXPECT_GT (share, 0.65);
    EXPECT_LT (share, 0.85);
    EXPECT_EQ (border, 0) << "the instrument runs off the picture's edge";
}

TEST_F (BassArt, ARedBodyLowerLeftAndTheHeadstockUpperRight)
{
    ASSERT_TRUE (art.isValid());
    const juce::Image::BitmapData data (art, juce::Image::BitmapData::readOnly);
    juce::Point<double> redCentre;
    int red = 0, opaque = 0, headstock = 0;

    for (int y = 0; y < art.getHeight(); ++y)
    {
        for (int x = 0; x < art.getWidth(); ++x)
        {
            const auto c = data.getPixelColour (x, y);

            if (c.getAlpha() < 255)
                continue;

            ++opaque;
            headstock += (x > 1100 && y < 250) ? 1 : 0;

            if (c.getRed() > 2 * c.getGreen() && c.getRed() > 2 * c.getBlue() && c.getRed() > 90)
            {
                ++red;
                redCentre += { (double) x, (double) y };
            }
        }
    }

    ASSERT_GT (red, 0);
    redCentre /= (double) red;
    EXPECT_GT ((double) red / opaque, 0.25) << "the body is not red";
    EXPECT_LT (redCentre.x, 0.4 * art.getWidth());
    EXPECT_GT (redCentre.y, 0.55 * art.getHeight());
    EXPECT_GT (headstock, 5000);
}

TEST_F (BassArt, EveryStringLiesOnTheAnimatedStringLine)
{
    ASSERT_TRUE (art.isValid());

    for (int s = 0; s < kova::ui::bassStringCount; ++s)
    {
        // The animation's 61 points, less the very ends where nut and saddle
        // meet the string.
        for (int i = 1; i < 60; ++i)
        {
            // The pixel under the line's own point: a string drawn even a
            // pixel and a half off leaves it body, guard or board.
            const auto p = onString (s, (float) i / 60.0f);
            const auto c = at ((int) std::floor (p.x), (int) std::floor (p.y));

            EXPECT_TRUE (isSteel (c)) << "string " << s << " at point " << i << " (" << p.x << ", " << p.y
                                      << "): " << c.toDisplayString (true);
        }
    }
}

TEST_F (BassArt, FretsStandWhereTheFretFormulaPutsThem)
{
    ASSERT_TRUE (art.isValid());

    // Fret 12 halves every string: its wire crosses each string's midpoint.
    const auto middle = 0.5f * (pixelOf (kova::ui::stringNutEnd (0)).x + pixelOf (kova::ui::stringBridgeEnd (0)).x);
    EXPECT_NEAR (onString (2, kova::ui::fretFraction (12.0f)).x, middle, 1.0e-3f);

    for (int fret : { 1, 5, 12, 20 })
    {
        const auto q = kova::ui::fretFraction ((float) fret);
        const auto next = onString (0, kova::ui::fretFraction ((float) fret + 1.0f));
        const auto reach = juce::jmax (3, juce::roundToInt (0.25f * (onString (0, q).x - next.x)));

        // Along the middle of each gap between two strings, the brightest
        // point near the fret is its wire, with the dark board either side.
        for (int gap = 0; gap < kova::ui::bassStringCount - 1; ++gap)
        {
            SCOPED_TRACE (juce::String ("fret ") + juce::String (fret) + ", gap " + juce::String (gap));
            auto inGap = [&] (int dx)
            {
                const auto x = onString (0, q).x + (float) dx;
                const auto qx = (x - onString (0, 0.0f).x) / (onString (0, 1.0f).x - onString (0, 0.0f).x);
                const auto p = (onString (gap, qx) + onString (gap + 1, qx)) * 0.5f;
                return at ((int) std::floor (p.x), (int) std::floor (p.y));
            };

            int brightest = -reach;

            for (int dx = -reach; dx <= reach; ++dx)
                if (luminance (inGap (dx)) > luminance (inGap (brightest)))
                    brightest = dx;

            EXPECT_LE (std::abs (brightest), 1);
            EXPECT_TRUE (isSteel (inGap (brightest))) << inGap (brightest).toDisplayString (true);
            EXPECT_LT (luminance (inGap (-reach)), 100.0f);
            EXPECT_LT (luminance (inGap (reach)), 100.0f);
        }
    }
}

} // namespace
