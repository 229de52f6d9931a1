/*
 * Paints the still scene behind the controls and the blurred version the glass cards show. The
 * picture is first turned into two shadows and a tinted copy; renderScenery then stacks light,
 * dust, vignette and these layers, and blurForGlass works on its result. Colour and shadow blurs
 * share one path: pixels are spread into float planes, smoothed by repeated box passes and packed
 * back into bytes. The light cone, the dust and the ground shadow sit at fixed design positions,
 * whatever width and height are passed in.
 */
#include "editor/content/scenery.h"
#include "editor/content/string_geometry.h"

#include <cmath>
#include <vector>

namespace kova::ui
{

namespace
{

/** Pixel data of an ARGB image, touched directly: the per-pixel colour
    accessors of JUCE's bitmap data cost more than the arithmetic here. */
juce::PixelARGB* pixelAt (juce::Image::BitmapData& data, int x, int y)
{
    // Right only for ARGB images, whose pixels are four bytes; the callers create or convert to
    // that format first.
    return reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
}

/** Planes of floats, one per channel, each W x H. */
struct Planes
{
    Planes (int numPlanes, int width, int height)
        : count (numPlanes), w (width), h (height), values ((size_t) (numPlanes * width * height))
    {
    }

    // The planes lie one after another, and pixel (x, y) of a plane is at y * w + x.
    float* plane (int c) { return values.data() + (size_t) c * (size_t) (w * h); }

    int count, w, h;
    std::vector<float> values;
};

/** One running-sum pass along every line of a plane: a line is a row (step
    1) or a column (step = the width); positions outside the line repeat its
    end samples. */
void boxPass (const float* in, float* out, int lines, int length, int lineStride, int step, int radius)
{
    const auto window = (float) (2 * radius + 1);

    for (int line = 0; line < lines; ++line)
    {
        const auto* row = in + line * lineStride;
        auto* target = out + line * lineStride;
        const auto at = [&] (int position) { return row[juce::jlimit (0, length - 1, position) * step]; };

        float sum = 0.0f;

        for (int k = -radius; k <= radius; ++k)
            sum += at (k);

        for (int x = 0; x < length; ++x)
        {
            target[x * step] = sum / window;
            sum += at (x + radius + 1) - at (x - radius);
        }
    }
}

/** Three horizontal and three vertical passes over every plane. */
void blurPlanes (Planes& planes, int radius)
{
    // One plane's worth is enough: the row pass writes here and the column pass writes back, so
    // the result ends in the plane itself. Three box passes come close to a Gaussian and reach 3 *
    // radius pixels.
    std::vector<float> scratch ((size_t) (planes.w * planes.h));

    for (int c = 0; c < planes.count; ++c)
    {
        auto* a = planes.plane (c);

        for (int pass = 0; pass < 3; ++pass)
        {
            boxPass (a, scratch.data(), planes.h, planes.w, planes.w, 1, radius);
            boxPass (scratch.data(), a, planes.w, planes.h, 1, planes.w, radius);
        }
    }
}

/** A blurred value as an 8-bit component, rounded as juce::Colour::fromFloatRGBA does. */
juce::uint8 toByte (float value)
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (value * 255.0f));
}

} // namespace

juce::Image boxBlur (const juce::Image& source, int radius)
{
    auto argb = source.convertedToFormat (juce::Image::ARGB);
    const int w = argb.getWidth(), h = argb.getHeight();
    Planes planes (3, w, h);

    {
        juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto colour = pixelAt (pixels, x, y)->getUnpremultiplied();
                const auto i = (size_t) (y * w + x);
                planes.plane (0)[i] = colour.getRed() / 255.0f;
                planes.plane (1)[i] = colour.getGreen() / 255.0f;
                planes.plane (2)[i] = colour.getBlue() / 255.0f;
            }
    }

    blurPlanes (planes, radius);

    juce::Image result (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto i = (size_t) (y * w + x);
            // At alpha 255 premultiplied and straight components are equal, so they can be stored
            // as they are.
            pixelAt (pixels, x, y)->setARGB (255, toByte (planes.plane (0)[i]), toByte (planes.plane (1)[i]),
                                             toByte (planes.plane (2)[i]));
        }

    return result;
}

juce::Image makeShadowImage (const juce::Image& source, int radius)
{
    // Leaves room for the blur to fade out: radius 30 blurs with 11 and reaches 33 of 60 pixels,
    // radius 7 blurs with 3 and reaches 9 of 14.
    const auto margin = 2 * radius;
    const auto w = source.getWidth() + 2 * margin, h = source.getHeight() + 2 * margin;

    juce::Image canvas (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (canvas);
        g.drawImageAt (source, margin, margin);
    }

    // The grey mask of the canvas's alpha has three equal channels, and only
    // its red is read back: one plane carries it.
    Planes mask (1, w, h);
    {
        juce::Image::BitmapData from (canvas, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mask.plane (0)[(size_t) (y * w + x)] = pixelAt (from, x, y)->getAlpha() / 255.0f;
    }

    blurPlanes (mask, radius / 3 + 1);

    juce::Image shadow (juce::Image::ARGB, w, h, true);
    {
        juce::Image::BitmapData to (shadow, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixelAt (to, x, y)->set (juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0,
                                                       toByte (mask.plane (0)[(size_t) (y * w + x)])).getPixelARGB());
    }

    return shadow;
}

juce::Image tintPicture (const juce::Image& picture)
{
    // The copy matters: a picture already in ARGB comes back from the conversion with its pixels
    // shared, and the tint would change the caller's image.
    auto tinted = picture.convertedToFormat (juce::Image::ARGB).createCopy();
    const int w = tinted.getWidth(), h = tinted.getHeight();
    juce::Image::BitmapData pixels (tinted, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < h; ++y)
    {
        // Falls from 1 at the top towards 0.76 at the bottom; halfway down it is about 0.90.
        const auto ky = 1.0f - 0.24f * std::pow ((float) y / (float) h, 1.3f);

        for (int x = 0; x < w; ++x)
        {
            auto* pixel = pixelAt (pixels, x, y);

            if (pixel->getAlpha() == 0)
                continue;

            const juce::Colour colour (pixel->getUnpremultiplied());
            // This is 1 at 55 % of the width and 0.945 at the left edge.
            const auto kx = 1.0f - 0.1f * std::abs ((float) x / (float) w - 0.55f);
            const auto k = kx * ky;
            // k is at most 1, so only red, with its factor above 1, can pass the limit.
            pixel->set (juce::Colour::fromFloatRGBA (juce::jmin (1.0f, colour.getFloatRed() * k * 1.02f),
                                                     colour.getFloatGreen() * k * 0.93f,
                                                     colour.getFloatBlue() * k * 0.84f,
                                                     colour.getFloatAlpha()).getPixelARGB());
        }
    }

    return tinted;
}

PictureLayers PictureLayers::make (const juce::Image& picture)
{
    // The shadows are made at half size; drawPicture doubles their scale and repeats the radii 30
    // and 7 to find their margins, so a change here needs one there.
    const auto half = picture.rescaled (picture.getWidth() / 2, picture.getHeight() / 2,
                                        juce::Graphics::mediumResamplingQuality);
    return { makeShadowImage (half, 30), makeShadowImage (half, 7), tintPicture (picture) };
}

namespace
{

juce::Image renderLight (int width, int height)
{
    const auto w = (float) width, h = (float) height;
    // A quarter of the design size, with design units kept by the transform below; radius 7 in the
    // final blur then spans 28 units.
    juce::Image light (juce::Image::ARGB, width / 4, height / 4, true);

    {
        juce::Graphics g (light);
        g.addTransform (juce::AffineTransform::scale (0.25f));

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2A0C06), 0.0f, 0.0f,
                                                 juce::Colour (0xFF070302), 0.0f, h, false));
        g.fillRect (0.0f, 0.0f, w, h);

        juce::Path cone;
        cone.startNewSubPath (350.0f, 0.0f);
        cone.lineTo (470.0f, 0.0f);
        cone.lineTo (720.0f, 525.0f);
        cone.lineTo (100.0f, 525.0f);
        cone.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x4DFF783C), 410.0f, 0.0f,
                                                 juce::Colour (0x00FF783C), 410.0f, 525.0f, false));
        g.fillPath (cone);

        // The gradient's radius is 730 - 410 = 320, half the ellipse's width, so the pool of light
        // fades to nothing at its left and right ends; the blur softens its upper and lower edges.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x4CFF783C), 410.0f, 480.0f,
                                                 juce::Colour (0x00FF783C), 730.0f, 480.0f, true));
        g.fillEllipse (90.0f, 410.0f, 640.0f, 140.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x47FF8A4C), 1140.0f, 140.0f,
                                                 juce::Colour (0x00FF8A4C), 1590.0f, 140.0f, true));
        g.fillRect (0.0f, 0.0f, w, h);
    }

    return boxBlur (light, 7);
}

void drawDustMotes (juce::Graphics& g)
{
    // The fixed seed puts the motes in the same places on every rendering.
    juce::Random random (5);

    for (int i = 0; i < 130; ++i)
    {
        // The draw order matters: the first value sets the spread, the second
        // places the mote within it.
        const auto a = random.nextFloat();
        const auto b = random.nextFloat();
        const auto c = random.nextFloat();
        const auto d = random.nextFloat();
        const auto e = random.nextFloat();

        const auto diameter = 2.0f * (1.2f * d);
        g.setColour (juce::Colours::white.withAlpha (0.25f * e));
        // The factor a gathers the motes around x = 410: b = 1 and a = 0.5 would give 410 + 112.5,
        // and the whole spread runs from 185 to 635.
        g.fillEllipse (410.0f + (b - 0.5f) * 450.0f * a, 500.0f * c, diameter, diameter);
    }
}

void drawPicture (juce::Graphics& g, const juce::Image& picture, const PictureLayers& layers)
{
    const auto scale = bassArtWidth / (float) picture.getWidth();
    const auto shadowScale = 2.0f * scale;
    const juce::Point<float> origin (bassArtX, bassArtY);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x99000000), 290.0f, 481.0f,
                                             juce::Colour (0x00000000), 500.0f, 481.0f, true));
    g.fillEllipse (80.0f, 469.0f, 420.0f, 24.0f);

    // Each shadow image carries a margin of twice its radius in its own
    // (half-size) pixels; the offsets lift the picture off the ground.
    const auto drawShadow = [&] (const juce::Image& shadow, float opacity, int radius, juce::Point<float> offset)
    {
        if (! shadow.isValid())
            return;

        // With a picture scale of 0.5 the shadow scale is 1 and radius 30 gives a margin of 60
        // units; taking it off puts the shadow's contents at origin plus offset.
        const auto margin = (float) (2 * radius) * shadowScale;
        g.setOpacity (opacity);
        g.drawImageTransformed (shadow, juce::AffineTransform::scale (shadowScale)
                                            .translated (origin.x + offset.x - margin, origin.y + offset.y - margin));
    };

    drawShadow (layers.shadowWide, 0.5f, 30, { 16.0f, 34.0f });
    drawShadow (layers.shadowTight, 0.55f, 7, { 3.0f, 7.0f });

    if (layers.tinted.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImageTransformed (layers.tinted, juce::AffineTransform::scale (scale).translated (origin.x, origin.y));
    }
}

} // namespace

juce::Image renderScenery (int width, int height, const juce::Image& picture, const PictureLayers& layers)
{
    const auto w = (float) width, h = (float) height;
    const auto light = renderLight (width, height);

    juce::Image scenery (juce::Image::ARGB, 2 * width, 2 * height, true);

    {
        juce::Graphics g (scenery);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        g.drawImage (light, { 0.0f, 0.0f, w, h }, juce::RectanglePlacement::stretchToFit);

        drawDustMotes (g);

        // The vignette darkens light and dust but not the picture, which is drawn after it. It
        // grows to about 75 % black at 760 units from its centre.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), w / 2.0f, 0.45f * h,
                                                 juce::Colour (0xBF000000), w / 2.0f + 760.0f, 0.45f * h, true));
        g.fillRect (0.0f, 0.0f, w, h);

        if (picture.isValid())
            drawPicture (g, picture, layers);
    }

    return scenery;
}

juce::Image blurForGlass (const juce::Image& scenery2x, int width, int height)
{
    // A design width of 1200 comes in as 2400 pixels and is blurred at 300, where radius 5 spans
    // 20 design units; scaling back up smooths it further.
    const auto reduced = scenery2x.rescaled (width / 4, height / 4, juce::Graphics::mediumResamplingQuality);
    return boxBlur (reduced, 5).rescaled (width, height, juce::Graphics::mediumResamplingQuality);
}

} // namespace kova::ui
