#include "editor/content/scenery.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

juce::Image imageOf (int w, int h, juce::Image::PixelFormat format, std::initializer_list<juce::Colour> pixels)
{
    juce::Image image (format, w, h, true);
    int i = 0;

    for (auto colour : pixels)
    {
        image.setPixelAt (i % w, i / w, colour);
        ++i;
    }

    return image;
}

std::vector<int> reds (const juce::Image& image)
{
    std::vector<int> values;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            values.push_back (image.getPixelAt (x, y).getRed());

    return values;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;

    return true;
}

const auto red = juce::Colour (255, 0, 0);
const auto black = juce::Colour (0, 0, 0);

TEST (BoxBlur, ThreeClampedPassesOfARowWorkedByHand)
{
    // One red pixel at the left edge of a row, radius 1 (window 3):
    //   pass 1: [2, 1, 0, 0, 0] / 3   (the edge pixel repeats into the window)
    //   pass 2: [5, 3, 1, 0, 0] / 9
    //   pass 3: [13, 9, 4, 1, 0] / 27 -> 122.8, 85, 37.8, 9.4, 0
    const auto row = imageOf (5, 1, juce::Image::ARGB, { red, black, black, black, black });
    EXPECT_EQ (reds (kova::ui::boxBlur (row, 1)), (std::vector<int> { 123, 85, 38, 9, 0 }));

    // A column blurs the same way; the horizontal passes of an image one pixel
    // wide clamp every sample to that column and change nothing.
    const auto column = imageOf (1, 5, juce::Image::ARGB, { red, black, black, black, black });
    EXPECT_EQ (reds (kova::ui::boxBlur (column, 1)), (std::vector<int> { 123, 85, 38, 9, 0 }));
}

TEST (BoxBlur, BlursTheChannelsApartAndReturnsAnOpaqueImage)
{
    const auto source = imageOf (3, 1, juce::Image::ARGB,
                                 { juce::Colour (0, 255, 0), juce::Colours::transparentBlack, juce::Colour (0, 0, 255) });
    const auto blurred = kova::ui::boxBlur (source, 1);

    ASSERT_EQ (blurred.getFormat(), juce::Image::ARGB);
    ASSERT_EQ (blurred.getBounds(), source.getBounds());

    // Row of green [1, 0, 0]: passes give [2,1,0]/3, [5,3,1]/9, [13,9,5]/27.
    const int greens[] = { 123, 85, 47 };

    for (int x = 0; x < 3; ++x)
    {
        const auto pixel = blurred.getPixelAt (x, 0);
        EXPECT_EQ (pixel.getAlpha(), 255) << x;
        EXPECT_EQ (pixel.getRed(), 0) << x;
        EXPECT_EQ (pixel.getGreen(), greens[x]) << x;
        EXPECT_EQ (pixel.getBlue(), greens[2 - x]) << x;
    }
}

TEST (BoxBlur, IgnoresTheAlphaOfTheSource)
{
    // Unpremultiplied colour counts whatever the alpha; fully transparent is black.
    const auto half = kova::ui::boxBlur (imageOf (1, 1, juce::Image::ARGB, { juce::Colour ((juce::uint8) 255, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 128) }), 3);
    // (The half-transparent source keeps its red only to within JUCE's
    // premultiplied storage.)
    EXPECT_EQ (half.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_NEAR (half.getPixelAt (0, 0).getRed(), 255, 2);
    EXPECT_EQ (half.getPixelAt (0, 0).getGreen(), 0);

    const auto clear = kova::ui::boxBlur (imageOf (1, 1, juce::Image::ARGB, { juce::Colours::transparentBlack }), 3);
    EXPECT_EQ (clear.getPixelAt (0, 0).getARGB(), 0xFF000000u);
}

TEST (MakeShadowImage, ASinglePixelSpreadsAsThreeBoxPassesEachWay)
{
    // Radius 1: a 5 x 5 canvas with the pixel at (2, 2), blurred with radius
    // 1 / 3 + 1 = 1. Each axis gives [4, 6, 7, 6, 4] / 27; the alpha is the
    // product times 255.
    const auto shadow = kova::ui::makeShadowImage (imageOf (1, 1, juce::Image::ARGB, { juce::Colours::white }), 1);
    ASSERT_EQ (shadow.getWidth(), 5);
    ASSERT_EQ (shadow.getHeight(), 5);

    const int alphas[5][5] = { { 6, 8, 10, 8, 6 },
                               { 8, 13, 15, 13, 8 },
                               { 10, 15, 17, 15, 10 },
                               { 8, 13, 15, 13, 8 },
                               { 6, 8, 10, 8, 6 } };

    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const auto pixel = shadow.getPixelAt (x, y);
            EXPECT_EQ (pixel.getAlpha(), alphas[y][x]) << x << "," << y;
            EXPECT_EQ (pixel.getRed() + pixel.getGreen() + pixel.getBlue(), 0) << x << "," << y;
        }
}

/** The kernel of three box passes of a radius, by plain convolution. */
std::vector<double> tripleBoxKernel (int radius)
{
    std::vector<double> kernel { 1.0 };

    for (int pass = 0; pass < 3; ++pass)
    {
        std::vector<double> next (kernel.size() + (size_t) (2 * radius), 0.0);

        for (size_t i = 0; i < kernel.size(); ++i)
            for (int k = 0; k <= 2 * radius; ++k)
                next[i + (size_t) k] += kernel[i] / (2 * radius + 1);

        kernel = next;
    }

    return kernel;
}

TEST (MakeShadowImage, LargeRadiiBlurWithAThirdOfTheRadiusPlusOne)
{
    struct Case { int radius, blurRadius; };

    for (const auto c : { Case { 30, 11 }, Case { 7, 3 } })
    {
        SCOPED_TRACE (c.radius);
        const int side = 12;
        juce::Image square (juce::Image::ARGB, side, side, true);
        square.clear (square.getBounds(), juce::Colours::white);

        const auto shadow = kova::ui::makeShadowImage (square, c.radius);
        const auto margin = 2 * c.radius;
        ASSERT_EQ (shadow.getWidth(), side + 2 * margin);
        ASSERT_EQ (shadow.getHeight(), side + 2 * margin);

        // The square covers columns and rows margin .. margin + side - 1.
        const auto kernel = tripleBoxKernel (c.blurRadius);
        const auto spread = 3 * c.blurRadius;
        const auto coverage = [&] (int position)
        {
            double sum = 0.0;
            for (int p = margin; p < margin + side; ++p)
                if (std::abs (position - p) <= spread)
                    sum += kernel[(size_t) (position - p + spread)];
            return sum;
        };

        const auto middle = margin + side / 2;

        for (int x = 0; x < shadow.getWidth(); ++x)
            EXPECT_NEAR (shadow.getPixelAt (x, middle).getAlpha(), 255.0 * coverage (x) * coverage (middle), 1.0) << x;
    }
}

TEST (TintPicture, DarkensDownwardsAndAwayFromTheLineAt55PerCent)
{
    juce::Image picture (juce::Image::ARGB, 10, 10, true);
    picture.clear (picture.getBounds(), juce::Colour (200, 150, 100));
    picture.setPixelAt (5, 0, juce::Colours::white);
    picture.setPixelAt (3, 3, juce::Colours::transparentBlack);
    picture.setPixelAt (7, 7, juce::Colour (200, 150, 100).withAlpha ((juce::uint8) 128));

    const auto tinted = kova::ui::tintPicture (picture);
    ASSERT_EQ (tinted.getFormat(), juce::Image::ARGB);

    // k = (1 - 0.1 |x / 10 - 0.55|) (1 - 0.24 (y / 10)^1.3); red x 1.02, green x 0.93, blue x 0.84.
    struct Expected { int x, y, r, g, b; };
    const Expected cases[] = {
        { 0, 0, 193, 132, 79 },   // k = 0.945
        { 9, 4, 183, 125, 75 },   // k = 0.965 x 0.92707
        { 5, 9, 161, 110, 66 },   // k = 0.995 x 0.79072
        { 5, 0, 255, 236, 213 },  // white: red clamps at 1
    };

    for (const auto& c : cases)
    {
        const auto pixel = tinted.getPixelAt (c.x, c.y);
        EXPECT_NEAR (pixel.getRed(), c.r, 1) << c.x << "," << c.y;
        EXPECT_NEAR (pixel.getGreen(), c.g, 1) << c.x << "," << c.y;
        EXPECT_NEAR (pixel.getBlue(), c.b, 1) << c.x << "," << c.y;
        EXPECT_EQ (pixel.getAlpha(), 255);
    }

    EXPECT_EQ (tinted.getPixelAt (3, 3).getARGB(), 0u);
    EXPECT_EQ (tinted.getPixelAt (7, 7).getAlpha(), 128);

    // The source is left as it was.
    EXPECT_EQ (picture.getPixelAt (0, 0).getARGB(), juce::Colour (200, 150, 100).getARGB());
}

TEST (PictureLayers, AnOddSizedPictureHalvesWithIntegerDivision)
{
    juce::Image picture (juce::Image::ARGB, 1300, 922, true);
    const auto layers = kova::ui::PictureLayers::make (picture);

    // Half size 650 x 461, plus margins of 60 and 14 on every side.
    EXPECT_EQ (layers.shadowWide.getBounds(), juce::Rectangle<int> (0, 0, 770, 581));
    EXPECT_EQ (layers.shadowTight.getBounds(), juce::Rectangle<int> (0, 0, 678, 489));
    EXPECT_EQ (layers.tinted.getBounds(), juce::Rectangle<int> (0, 0, 1300, 922));
}

/** A stand-in for the bass picture: an opaque block on a transparent
    surround, so the scenery's placement of the picture can be seen. */
juce::Image blockPicture()
{
    juce::Image picture (juce::Image::ARGB, 1300, 922, true);
    picture.clear ({ 200, 100, 900, 700 }, juce::Colour (0xFF20C040));
    return picture;
}

float brightness (const juce::Image& image, float designX, float designY)
{
    return image.getPixelAt (juce::roundToInt (designX * 2.0f), juce::roundToInt (designY * 2.0f)).getBrightness();
}

TEST (Scenery, TwoBuildsGiveIdenticalPixels)
{
    const auto picture = blockPicture();
    const auto layers = kova::ui::PictureLayers::make (picture);
    const auto first = kova::ui::renderScenery (1200, 700, picture, layers);
    const auto second = kova::ui::renderScenery (1200, 700, picture, kova::ui::PictureLayers::make (picture));

    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 2400, 1400));
    EXPECT_TRUE (samePixels (first, second));
    EXPECT_TRUE (samePixels (kova::ui::blurForGlass (first, 1200, 700), kova::ui::blurForGlass (second, 1200, 700)));
}

TEST (Scenery, PlacesThePicture560UnitsWideAtItsCorner)
{
    const auto picture = blockPicture();
    const auto with = kova::ui::renderScenery (1200, 700, picture, kova::ui::PictureLayers::make (picture));
    const auto without = kova::ui::renderScenery (1200, 700, {}, {});

    // Scale 560 / 1300 from (118, 84): the block's picture pixels 200..1100 x
    // 100..800 land at design 204.2..591.8 x 127.1..428.6.
    const auto isBlock = [] (juce::Colour c) { return c.getGreen() > 100 && c.getGreen() > 2 * c.getRed(); };

    EXPECT_TRUE (isBlock (with.getPixelAt (2 * 210, 2 * 135)));
    EXPECT_TRUE (isBlock (with.getPixelAt (2 * 586, 2 * 424)));
    EXPECT_FALSE (isBlock (with.getPixelAt (2 * 199, 2 * 135)));
    EXPECT_FALSE (isBlock (with.getPixelAt (2 * 597, 2 * 424)));
    EXPECT_FALSE (isBlock (with.getPixelAt (2 * 400, 2 * 122)));
    EXPECT_FALSE (isBlock (with.getPixelAt (2 * 400, 2 * 434)));

    // Tinted: darker at the bottom than at the top of the block.
    EXPECT_GT (with.getPixelAt (2 * 400, 2 * 135).getGreen(), with.getPixelAt (2 * 400, 2 * 424).getGreen());

    // The shadows fall right of and below the picture; without a picture
    // nothing darkens there.
    EXPECT_LT (brightness (with, 600.0f, 445.0f), brightness (without, 600.0f, 445.0f) - 0.02f);
    EXPECT_NEAR (brightness (with, 150.0f, 110.0f), brightness (without, 150.0f, 110.0f), 0.01f);
}

/** How much of a scenery pixel (at design units) a second build kept: 1
    where nothing darkened it, 1 - a under black of opacity a. */
float keptOf (const juce::Image& darkened, const juce::Image& plain, float designX, float designY)
{
    const auto sum = [&] (const juce::Image& image)
    {
        const auto c = image.getPixelAt (juce::roundToInt (designX * 2.0f), juce::roundToInt (designY * 2.0f));
        return (float) (c.getRed() + c.getGreen() + c.getBlue());
    };

    return sum (darkened) / sum (plain);
}

TEST (Scenery, TheGroundShadowFadesOutFromUnderThePicture)
{
    // Any valid picture brings the ground shadow; without layers nothing else
    // of the picture is drawn.
    const juce::Image picture (juce::Image::ARGB, 1300, 922, true);
    const auto grounded = kova::ui::renderScenery (1200, 700, picture, {});
    const auto bare = kova::ui::renderScenery (1200, 700, {}, {});

    // Black at 0x99 (0.6) at (290, 481), fading to nothing 210 units away,
    // inside the ellipse (80, 469, 420, 24).
    struct Case { float x, y, kept; };
    const Case cases[] = {
        { 290.0f, 481.0f, 0.4f }, { 395.0f, 481.0f, 0.7f }, { 290.0f, 472.0f, 1.0f - 0.6f * (1.0f - 9.0f / 210.0f) },
        { 290.0f, 466.0f, 1.0f }, { 290.0f, 496.0f, 1.0f }, { 76.0f, 481.0f, 1.0f }, { 504.0f, 481.0f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (keptOf (grounded, bare, c.x, c.y), c.kept, 0.03f) << c.x << "," << c.y;
}

TEST (Scenery, ThePicturesShadowsLandAtTheirOffsetsAndOpacities)
{
    const juce::Image picture (juce::Image::ARGB, 1300, 922, true);
    const auto grounded = kova::ui::renderScenery (1200, 700, picture, {});

    const auto blackImage = [] (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, false);
        image.clear (image.getBounds(), juce::Colours::black);
        return image;
    };

    // Shadow images wholly black, so each darkens by its own opacity
    // wherever it lands: scale C = 2 x 560 / 1300 from the picture's corner
    // (118, 84), moved by the shadow's offset less its margin of 60 or 14
    // of its pixels.
    const auto wide = kova::ui::renderScenery (1200, 700, picture, { blackImage (770, 581), {}, {} });
    const auto tight = kova::ui::renderScenery (1200, 700, picture, { {}, blackImage (678, 489), {} });
    const auto c = 2.0f * 560.0f / 1300.0f;
    const juce::Rectangle<float> wideArea (134.0f - 60.0f * c, 118.0f - 60.0f * c, 770.0f * c, 581.0f * c);
    const juce::Rectangle<float> tightArea (121.0f - 14.0f * c, 91.0f - 14.0f * c, 678.0f * c, 489.0f * c);

    struct Case { const juce::Image& image; juce::Rectangle<float> area; float kept; };

    for (const auto& [image, area, kept] : { Case { wide, wideArea, 0.5f }, Case { tight, tightArea, 0.45f } })
    {
        SCOPED_TRACE (area.toString());
        EXPECT_NEAR (keptOf (image, grounded, 400.0f, 300.0f), kept, 0.03f);

        // Two units inside and outside each edge.
        const auto middle = area.getCentre();
        for (const auto& [x, y] : { std::pair (area.getX(), middle.y), std::pair (area.getRight(), middle.y),
                                    std::pair (middle.x, area.getY()), std::pair (middle.x, area.getBottom()) })
        {
            const auto inward = middle - juce::Point<float> (x, y);
            const auto step = inward / inward.getDistanceFromOrigin() * 2.0f;
            EXPECT_LT (keptOf (image, grounded, x + step.x, y + step.y), kept + 0.15f) << "inside " << x << "," << y;
            EXPECT_NEAR (keptOf (image, grounded, x - step.x, y - step.y), 1.0f, 0.02f) << "outside " << x << "," << y;
        }
    }
}

TEST (Scenery, TheLightConeFallsFromTheTopAndTheVignetteDarkensTheEdges)
{
    const auto scenery = kova::ui::renderScenery (1200, 700, {}, {});

    for (int y = 0; y < scenery.getHeight(); y += 50)
        for (int x = 0; x < scenery.getWidth(); x += 50)
            ASSERT_EQ (scenery.getPixelAt (x, y).getAlpha(), 255) << x << "," << y;

    EXPECT_GT (brightness (scenery, 410.0f, 60.0f), brightness (scenery, 150.0f, 60.0f));
    EXPECT_GT (brightness (scenery, 410.0f, 470.0f), brightness (scenery, 410.0f, 600.0f));
    EXPECT_GT (brightness (scenery, 600.0f, 320.0f), brightness (scenery, 5.0f, 690.0f));

    // The warm glow at the top right.
    EXPECT_GT (brightness (scenery, 1140.0f, 140.0f), brightness (scenery, 1000.0f, 600.0f));
}

TEST (Scenery, DustMotesLieWhereTheSeededDrawsPutThem)
{
    // The brightest mote, with its five values drawn in order a, b, c, d, e.
    juce::Random random (5);
    juce::Point<float> centre;
    float best = 0.0f;

    for (int i = 0; i < 130; ++i)
    {
        const auto a = random.nextFloat(), b = random.nextFloat(), c = random.nextFloat();
        const auto d = random.nextFloat(), e = random.nextFloat();
        const auto diameter = 2.4f * d;

        if (d * e > best)
        {
            best = d * e;
            centre = { 410.0f + (b - 0.5f) * 450.0f * a + diameter / 2.0f, 500.0f * c + diameter / 2.0f };
        }
    }

    const auto scenery = kova::ui::renderScenery (1200, 700, {}, {});
    const auto at = brightness (scenery, centre.x, centre.y);

    for (const auto offset : { juce::Point<float> (6.0f, 0.0f), { -6.0f, 0.0f }, { 0.0f, 6.0f }, { 0.0f, -6.0f } })
        EXPECT_GT (at, brightness (scenery, centre.x + offset.x, centre.y + offset.y) + 0.05f)
            << "mote at " << centre.x << "," << centre.y;
}

} // namespace
