// Draws the bass picture that the editor's surface shows: a red four-string
// electric bass lying diagonally, body at the lower left and headstock at the
// upper right, cut out on a transparent surround, 1300 x 922 pixels.
//
//   draw_bass_picture <picture.png> [--preview <picture on a dark ground.png>]
//
// The strings run exactly where the surface's string animation draws them
// (editor/content/string_geometry.h) and the frets stand where its fret
// formula puts them, so the vibrating string always lies on a drawn string
// and its fret dot on a drawn fret.
//
// The instrument is built in its own plane, in millimetres: u runs along the
// strings from the saddles toward the nut, v across them toward the G
// string, h is the height above the body's top. The animation's nut ends
// share one picture x, and so do its bridge ends, so nut and frets are
// vertical in the picture while the strings climb at about 30 degrees: the
// picture is a view of the instrument at an angle. View is that one
// projection; every part goes through it, and raised parts shift the way
// the tilt shows them.

#include "editor/content/string_geometry.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

namespace
{

using Point = juce::Point<float>;

constexpr int pictureWidth = 1300;
constexpr int pictureHeight = 922;

constexpr float scaleLength = 864.0f;  // saddles to nut, mm
constexpr float acrossScale = 1.1f;    // picture pixels per mm across the strings
constexpr float stringHeight = 14.0f;  // the strings' plane above the body top, mm
constexpr float depthScale = 0.95f;    // how strongly heights show; 1 is the true tilt

constexpr float boardTop = stringHeight - 1.2f;  // fret crowns reach the strings' plane
constexpr float neckBack = -9.0f;
constexpr float headTop = boardTop - 5.0f;
constexpr float headBack = -8.0f;
constexpr float bodyBack = -44.0f;

Point pictureNut (int string)
{
    return kova::ui::toBassArtPixels (kova::ui::stringNutEnd (string), pictureWidth);
}

Point pictureBridge (int string)
{
    return kova::ui::toBassArtPixels (kova::ui::stringBridgeEnd (string), pictureWidth);
}

//==============================================================================
struct View
{
    View()
    {
        const auto nut = (pictureNut (1) + pictureNut (2)) * 0.5f;
        origin = (pictureBridge (1) + pictureBridge (2)) * 0.5f;
        a = (nut.x - origin.x) / scaleLength;
        b = (nut.y - origin.y) / scaleLength;

        // The tilted plane seen along the picture's normal whose axes project
        // to (a, b) and (0, t): its 3-D axes (a, b, zu) and (0, t, zv) are
        // orthogonal and equally long. Heights go along its normal.
        const auto t = acrossScale;
        const auto d = a * a + b * b - t * t;
        const auto zu2 = 0.5f * (-d + std::sqrt (d * d + 4.0f * b * b * t * t));
        const auto zu = std::sqrt (zu2);
        const auto zv = -b * t / zu;
        const auto k = std::sqrt (a * a + b * b + zu2);
        lift = Point (b * zv - zu * t, -a * zv) / k * depthScale;

        for (int s = 0; s < kova::ui::bassStringCount; ++s)
        {
            vBridge[s] = (pictureBridge (s).y - origin.y) / t;
            vNut[s] = (pictureNut (s).y - nut.y) / t;
        }
    }

    juce::AffineTransform plane (float h) const
    {
        const auto o = origin + lift * (h - stringHeight);
        return { a, 0.0f, o.x, b, acrossScale, o.y };
    }

    Point at (float u, float v, float h) const
    {
        return Point (u, v).transformedBy (plane (h));
    }

    float stringV (int string, float u) const
    {
        return vBridge[string] + (vNut[string] - vBridge[string]) * u / scaleLength;
    }

    float fretU (int fret) const { return scaleLength * (1.0f - kova::ui::fretFraction ((float) fret)); }

    // A shift of the picture for one millimetre of height.
    Point lift;
    Point origin;
    float a = 0, b = 0;
    float vBridge[4] {}, vNut[4] {};
};

//==============================================================================
juce::Path smoothClosed (const std::vector<Point>& points)
{
    juce::Path path;
    const auto n = (int) points.size();
    auto p = [&] (int i) { return points[(size_t) ((i % n + n) % n)]; };

    path.startNewSubPath (p (0));

    for (int i = 0; i < n; ++i)
    {
        const auto c1 = p (i) + (p (i + 1) - p (i - 1)) / 6.0f;
        const auto c2 = p (i + 1) - (p (i + 2) - p (i)) / 6.0f;
        path.cubicTo (c1, c2, p (i + 1));
    }

    path.closeSubPath();
    return path;
}

juce::Path inPicture (const juce::Path& uv, const View& view, float h)
{
    auto path = uv;
    path.applyTransform (view.plane (h));
    return path;
}

juce::Path ellipseUV (Point centre, float radiusU, float radiusV)
{
    juce::Path path;
    path.addEllipse (centre.x - radiusU, centre.y - radiusV, 2 * radiusU, 2 * radiusV);
    return path;
}

juce::Path roundedUV (float u0, float v0, float u1, float v1, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (u0, v0, u1 - u0, v1 - v0, corner);
    return path;
}

// Fills the path at every height from h0 to h1 (bottom first): the sides of
// a prism seen at the view's angle, coloured by the height's share s (0 at
// the bottom, 1 at the top).
void extrude (juce::Graphics& g, const View& view, const juce::Path& uv, float h0, float h1,
              const std::function<juce::Colour (float)>& side)
{
    const auto travel = std::abs (h1 - h0) * view.lift.getDistanceFromOrigin();
    const auto steps = juce::jmax (1, (int) std::ceil (travel / 0.35f));

    for (int i = 0; i <= steps; ++i)
    {
        const auto s = (float) i / (float) steps;
        g.setColour (side (s));
        g.fillPath (uv, view.plane (h0 + (h1 - h0) * s));
    }
}

juce::Colour mix (juce::Colour a, juce::Colour b, float t)
{
    return a.interpolatedWith (b, juce::jlimit (0.0f, 1.0f, t));
}

// Sides that go evenly from one colour at the bottom to another at the top.
std::function<juce::Colour (float)> sides (juce::Colour bottom, juce::Colour top)
{
    return [=] (float s) { return mix (bottom, top, s); };
}

// Fills a shape lit from its upper left: 'light' at the top left of its
// bounds, 'dark' at the bottom right, with any stops between.
void fillLit (juce::Graphics& g, const juce::Path& shape, juce::Colour light, juce::Colour dark,
              std::initializer_list<std::pair<double, juce::Colour>> stops = {})
{
    const auto bounds = shape.getBounds();
    juce::ColourGradient gradient (light, bounds.getTopLeft(), dark, bounds.getBottomRight(), false);

    for (const auto& [position, colour] : stops)
        gradient.addColour (position, colour);

    g.setGradientFill (gradient);
    g.fillPath (shape);
}

void fillChrome (juce::Graphics& g, const juce::Path& shape)
{
    fillLit (g, shape, juce::Colour (0xfff4f6f8), juce::Colour (0xff7b7f85),
             { { 0.45, juce::Colour (0xffdfe2e5) }, { 0.55, juce::Colour (0xff9ea2a8) } });
}

juce::Image newLayer()
{
    return juce::Image (juce::Image::ARGB, pictureWidth, pictureHeight, true, juce::SoftwareImageType());
}

//==============================================================================
// A single-channel float field the size of the picture, for soft shading.
struct Field
{
    explicit Field (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x)
                values[index (x, y)] = data.getPixelColour (x, y).getFloatAlpha();
    }

    static size_t index (int x, int y) { return (size_t) y * pictureWidth + (size_t) x; }

    float at (int x, int y) const
    {
        return values[index (juce::jlimit (0, pictureWidth - 1, x), juce::jlimit (0, pictureHeight - 1, y))];
    }

    float at (Point p) const { return at (juce::roundToInt (p.x), juce::roundToInt (p.y)); }

    // Three running-sum box passes each way: close to a Gaussian of about
    // the radius's spread.
    Field& blurred (int radius)
    {
        std::vector<float> line ((size_t) juce::jmax (pictureWidth, pictureHeight));

        auto pass = [&] (int length, int count, auto&& get, auto&& set)
        {
            for (int c = 0; c < count; ++c)
            {
                for (int i = 0; i < length; ++i)
                    line[(size_t) i] = get (c, i);

                auto clamped = [&] (int i) { return line[(size_t) juce::jlimit (0, length - 1, i)]; };
                float sum = 0;

                for (int i = -radius; i <= radius; ++i)
                    sum += clamped (i);

                for (int i = 0; i < length; ++i)
                {
                    set (c, i, sum / (float) (2 * radius + 1));
                    sum += clamped (i + radius + 1) - clamped (i - radius);
                }
            }
        };

        for (int round = 0; round < 3; ++round)
        {
            pass (pictureWidth, pictureHeight,
                  [this] (int y, int x) { return values[index (x, y)]; },
                  [this] (int y, int x, float v) { values[index (x, y)] = v; });
            pass (pictureHeight, pictureWidth,
                  [this] (int x, int y) { return values[index (x, y)]; },
                  [this] (int x, int y, float v) { values[index (x, y)] = v; });
        }

        return *this;
    }

    std::vector<float> values = std::vector<float> ((size_t) pictureWidth * pictureHeight);
};

juce::Image maskOf (const juce::Path& pixels)
{
    auto image = newLayer();
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillPath (pixels);
    return image;
}

// A soft shadow of a shape, offset and blurred, falling only inside 'onto'.
void castShadow (juce::Graphics& g, const juce::Path& shape, Point offset, int radius, float alpha,
                 const juce::Path& onto)
{
    auto moved = shape;
    moved.applyTransform (juce::AffineTransform::translation (offset));
    auto field = Field (maskOf (moved));
    field.blurred (radius);

    auto shadow = newLayer();
    {
        juce::Image::BitmapData data (shadow, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x)
                data.setPixelColour (x, y, juce::Colours::black.withAlpha (alpha * field.at (x, y)));
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (onto);
    g.drawImageAt (shadow, 0, 0);
}

// Rounds a flat-filled layer: darker toward its edges, lit on the edges that
// face the light and shaded on the others.
void shadeRounded (juce::Image& layer, int radius, Point toLight, float edgeDark, float lit)
{
    const Field alpha (layer);
    Field soft (layer);
    soft.blurred (radius);

    juce::Image::BitmapData data (layer, juce::Image::BitmapData::readWrite);
    const auto reach = toLight * (float) radius * 0.8f;

    for (int y = 0; y < pictureHeight; ++y)
    {
        for (int x = 0; x < pictureWidth; ++x)
        {
            const auto a = alpha.at (x, y);

            if (a <= 0.0f)
                continue;

            const auto p = Point ((float) x, (float) y);
            const auto inner = juce::jlimit (0.0f, 1.0f, (soft.at (x, y) - 0.5f) * 2.0f);
            const auto facing = soft.at (p - reach) - soft.at (p + reach);
            auto c = data.getPixelColour (x, y);
            const auto shade = 1.0f - edgeDark * std::pow (1.0f - inner, 1.6f);
            c = c.withMultipliedBrightness (shade);

            if (facing > 0)
                c = mix (c, juce::Colours::white, facing * lit);
            else
                c = c.withMultipliedBrightness (1.0f + facing * 0.7f);

            data.setPixelColour (x, y, c.withAlpha (a));
        }
    }
}

//==============================================================================
class BassDrawing
{
public:
    juce::Image draw()
    {
        auto picture = newLayer();
        juce::Graphics g (picture);

        drawHeadstock (g);
        drawNeckDepth (g);
        drawBody (g);
        drawPickguard (g);
        drawNeck (g);
        drawPickups (g);
        drawBridge (g);
        drawControls (g);
        drawStrings (g);
        return picture;
    }

private:
    //==========================================================================
    // Under the neck the body has no edge of its own; for the rim the
    // outline runs deeper there, so no side shows out from under the neck.
    juce::Path bodyOutline (bool forRim = false) const
    {
        const auto pocket = forRim ? 220.0f : 282.0f;
        return smoothClosed ({
            { 318, -34 }, { 352, -44 }, { 386, -62 }, { 406, -84 }, { 400, -108 }, { 374, -130 },
            { 326, -154 }, { 268, -166 }, { 208, -156 }, { 152, -142 }, { 96, -154 }, { 38, -180 },
            { -20, -190 }, { -72, -172 }, { -104, -114 }, { -112, -36 }, { -108, 34 }, { -94, 99 },
            { -58, 143 }, { -6, 160 }, { 54, 152 }, { 108, 133 }, { 150, 121 }, { 200, 132 },
            { 250, 140 }, { 296, 128 }, { 330, 106 }, { 344, 84 }, { 336, 66 }, { 312, 52 },
            { 288, 38 }, { pocket, 0 },
        });
    }

    juce::Path bodyTop() const { return inPicture (bodyOutline(), view, 0); }

    void drawBody (juce::Graphics& g)
    {
        const auto outline = bodyOutline();

        // The rim: a rounded top edge catching a little light, then the side
        // falling into shadow toward the back.
        extrude (g, view, bodyOutline (true), bodyBack, 0.0f, [] (float s)
        {
            const auto dark = juce::Colour (0xff2a0304);
            const auto side = juce::Colour (0xff6e0a0e);
            const auto edge = juce::Colour (0xffc23438);
            if (s > 0.86f)
                return mix (side, edge, (s - 0.86f) / 0.14f);
            return mix (dark, side, std::pow (s / 0.86f, 1.5f));
        });

        auto top = newLayer();
        {
            juce::Graphics t (top);
            const auto shape = inPicture (outline, view, 0.0f);
            juce::ColourGradient red (juce::Colour (0xfff0383a), view.at (200, -170, 0),
                                      juce::Colour (0xff9c0e16), view.at (-60, 170, 0), false);
            red.addColour (0.45, juce::Colour (0xffd4202a));
            t.setGradientFill (red);
            t.fillPath (shape);

            // A broad soft light from above, as off a gloss finish.
            juce::ColourGradient glow (juce::Colour (0x66ff9a8a), view.at (230, -90, 0),
                                       juce::Colour (0x00ff9a8a), view.at (120, 60, 0), true);
            t.setGradientFill (glow);
            t.fillPath (shape);
        }

        shadeRounded (top, 16, { -0.45f, -0.9f }, 0.45f, 0.55f);
        drawReflections (top, outline);
        g.drawImageAt (top, 0, 0);

        // The strap button on the upper horn's tip.
        for (auto [u, r] : { std::pair (399.0f, 5.5f), std::pair (403.0f, 3.2f), std::pair (407.0f, 5.0f) })
        {
            const auto centre = view.at (u, -85.0f, -20.0f);
            const auto button = juce::Rectangle<float> (2 * r, 2 * r).withCentre (centre);
            juce::Path dome;
            dome.addEllipse (button);
            fillChrome (g, dome);
            g.setColour (juce::Colour (0x66000000));
            g.strokePath (dome, juce::PathStrokeType (0.7f));
        }
    }

    // Two soft window reflections in the lacquer.
    void drawReflections (juce::Image& top, const juce::Path& outline)
    {
        auto streaks = newLayer();
        {
            juce::Graphics s (streaks);
            s.setColour (juce::Colours::white);
            s.fillPath (inPicture (smoothClosed ({ { 250, -128 }, { 300, -120 }, { 200, -60 }, { 60, -40 }, { 40, -60 }, { 150, -100 } }), view, 0));
            s.fillPath (inPicture (smoothClosed ({ { -40, -140 }, { 10, -150 }, { -20, -110 }, { -70, -80 } }), view, 0));
        }

        Field soft (streaks);
        soft.blurred (9);
        const Field inside (maskOf (inPicture (outline, view, 0)));

        juce::Image::BitmapData data (top, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x)
                if (const auto k = soft.at (x, y) * inside.at (x, y); k > 0.0f)
                {
                    const auto c = data.getPixelColour (x, y);
                    data.setPixelColour (x, y, mix (c, juce::Colour (0xffffe4dc), 0.22f * k).withAlpha (c.getFloatAlpha()));
                }
    }

    //==========================================================================
    juce::Path pickguardOutline() const
    {
        return smoothClosed ({
            { 300, -40 }, { 338, -50 }, { 352, -64 }, { 340, -82 }, { 296, -100 }, { 236, -112 },
            { 176, -110 }, { 124, -104 }, { 86, -90 }, { 66, -66 }, { 64, -44 }, { 72, 20 },
            { 74, 60 }, { 96, 92 }, { 146, 106 }, { 206, 112 }, { 258, 114 }, { 292, 104 },
            { 306, 84 }, { 296, 60 }, { 280, 44 }, { 272, 0 },
        });
    }

    void drawPickguard (juce::Graphics& g)
    {
        const auto outline = pickguardOutline();
        const auto body = bodyTop();
        castShadow (g, inPicture (outline, view, 0), view.lift * -4.0f + Point (2, 3), 4, 0.45f, body);

        // Three plies show on the bevelled edge: white, black, white.
        extrude (g, view, outline, 0.0f, 2.6f, [] (float s)
        {
            if (s < 0.3f)
                return juce::Colour (0xffc9bc98);
            if (s < 0.62f)
                return juce::Colour (0xff1a1714);
            return juce::Colour (0xfff4ecd2);
        });

        auto guard = newLayer();
        {
            juce::Graphics t (guard);
            juce::ColourGradient cream (juce::Colour (0xfff6eed4), view.at (320, -90, 2.6f),
                                        juce::Colour (0xffd9caa4), view.at (90, 100, 2.6f), false);
            t.setGradientFill (cream);
            t.fillPath (inPicture (outline, view, 2.6f));
        }

        shadeRounded (guard, 3, { -0.45f, -0.9f }, 0.12f, 0.35f);
        g.drawImageAt (guard, 0, 0);
        drawStringShadows (g, body, stringHeight);

        // The guard's screws.
        for (auto uv : { Point (330, -60), Point (270, -104), Point (180, -106), Point (92, -84),
                         Point (80, 76), Point (160, 104), Point (250, 110), Point (292, 80) })
            drawScrew (g, uv, 2.6f, 2.4f);
    }

    void drawScrew (juce::Graphics& g, Point uv, float h, float radius)
    {
        const auto round = ellipseUV (uv, radius, radius);
        extrude (g, view, round, h, h + 0.8f, sides (juce::Colour (0xff4a4640), juce::Colour (0xff8a857e)));
        fillChrome (g, inPicture (round, view, h + 0.8f));
        g.setColour (juce::Colour (0xaa3a3632));
        g.drawLine (juce::Line<float> (view.at (uv.x - radius * 0.7f, uv.y + radius * 0.5f, h + 0.8f),
                                       view.at (uv.x + radius * 0.7f, uv.y - radius * 0.5f, h + 0.8f)), 0.9f);
    }

    //==========================================================================
    float boardHalfWidth (float u) const { return view.stringV (3, u) + 6.5f; }

    // The board and the neck under it share their straight, tapering edges.
    juce::Path neckOutline (float u0, float u1, float inset) const
    {
        juce::Path path;
        path.startNewSubPath (u0, inset - boardHalfWidth (u0));
        path.lineTo (u1, inset - boardHalfWidth (u1));
        path.lineTo (u1, boardHalfWidth (u1) - inset);
        path.lineTo (u0, boardHalfWidth (u0) - inset);
        path.closeSubPath();
        return path;
    }

    // The neck's side below the body's top, maple going into shadow toward
    // its rounded back; where the body is nearer the eye it covers it.
    void drawNeckDepth (juce::Graphics& g)
    {
        extrude (g, view, neckOutline (boardEnd - 40.0f, scaleLength + 3.0f, 0.6f), neckBack, 0.0f, [] (float s)
        {
            return mix (juce::Colour (0xff5e3e1e), juce::Colour (0xffb7884e), std::pow (s, 0.8f));
        });
    }

    void drawNeck (juce::Graphics& g)
    {
        const auto body = bodyTop();
        const auto board = neckOutline (boardEnd, scaleLength + 4.0f, 0.0f);
        castShadow (g, inPicture (board, view, 0), Point (3, 6), 5, 0.5f, body);

        extrude (g, view, neckOutline (boardEnd, scaleLength + 3.0f, 0.6f), 0.0f, boardTop - 5.0f, sides (juce::Colour (0xffb7884e), juce::Colour (0xffd7aa68)));

        // The rosewood board's edge, then its face with a little grain.
        extrude (g, view, board, boardTop - 5.0f, boardTop, sides (juce::Colour (0xff1e120b), juce::Colour (0xff4a2c1b)));

        auto face = newLayer();
        {
            juce::Graphics t (face);
            const auto shape = inPicture (board, view, boardTop);
            juce::ColourGradient wood (juce::Colour (0xff4f301f), view.at (scaleLength, 0, boardTop),
                                       juce::Colour (0xff3a2217), view.at (boardEnd, 0, boardTop), false);
            t.setGradientFill (wood);
            t.fillPath (shape);

            juce::Graphics::ScopedSaveState state (t);
            t.reduceClipRegion (shape);
            juce::Random random (11);

            for (int i = 0; i < 46; ++i)
            {
                const auto v = random.nextFloat() * 70.0f - 35.0f;
                const auto wobble = random.nextFloat() * 3.0f - 1.5f;
                t.setColour ((random.nextBool() ? juce::Colour (0xff24140c) : juce::Colour (0xff6a4530)).withAlpha (0.25f + 0.3f * random.nextFloat()));
                juce::Path grain;
                grain.startNewSubPath (view.at (boardEnd - 4, v, boardTop));
                grain.quadraticTo (view.at (0.5f * (boardEnd + scaleLength), v + wobble, boardTop),
                                   view.at (scaleLength + 6, v + wobble * 0.4f, boardTop));
                t.strokePath (grain, juce::PathStrokeType (0.6f + random.nextFloat() * 0.9f));
            }
        }

        shadeRounded (face, 3, { -0.45f, -0.9f }, 0.25f, 0.18f);
        g.drawImageAt (face, 0, 0);

        drawInlays (g);
        drawFrets (g);
        drawStringShadows (g, inPicture (board, view, boardTop), 3.0f);
        drawNut (g);
    }

    void drawInlays (juce::Graphics& g)
    {
        auto dot = [&] (Point uv)
        {
            const auto r = 4.2f;
            const auto shape = inPicture (ellipseUV (uv, r, r), view, boardTop);
            fillLit (g, shape, juce::Colour (0xfffbf8ee), juce::Colour (0xffc9c3b2));
            g.setColour (juce::Colour (0x66000000));
            g.strokePath (shape, juce::PathStrokeType (0.7f));
        };

        for (int fret : { 3, 5, 7, 9, 12, 15, 17, 19 })
        {
            const auto u = 0.5f * (view.fretU (fret) + view.fretU (fret - 1));

            if (fret == 12)
            {
                dot ({ u, 0.5f * (view.stringV (0, u) + view.stringV (1, u)) });
                dot ({ u, 0.5f * (view.stringV (2, u) + view.stringV (3, u)) });
            }
            else
            {
                dot ({ u, 0.0f });
            }
        }
    }

    // Each fret wire is a vertical line in the picture through the fret's
    // points on the strings: the crown is drawn in the strings' plane.
    void drawFrets (juce::Graphics& g)
    {
        for (int fret = 1; fret <= kova::ui::bassFretCount; ++fret)
        {
            const auto u = view.fretU (fret);
            const auto w = boardHalfWidth (u) - 0.4f;
            const auto top = view.at (u, -w, stringHeight);
            const auto bottom = view.at (u, w, stringHeight);
            const auto foot = view.lift * -1.2f;

            // The wire's shadow on the board, its body, then the crown's light.
            g.setColour (juce::Colour (0x99100804));
            g.drawLine ({ top + foot + Point (1.6f, 0), bottom + foot + Point (1.6f, 0) }, 1.6f);
            g.setColour (juce::Colour (0xff8c8a84));
            g.drawLine ({ top + foot * 0.5f, bottom + foot * 0.5f }, 2.2f);
            g.setColour (juce::Colour (0xffe6e4de));
            g.drawLine ({ top, bottom }, 1.3f);
            g.setColour (juce::Colour (0xfffefefc));
            g.drawLine ({ top - Point (0.4f, 0), bottom - Point (0.4f, 0) }, 0.5f);
        }
    }

    void drawNut (juce::Graphics& g)
    {
        const auto u = scaleLength;
        const auto w = boardHalfWidth (u);
        const auto nut = roundedUV (u, -w, u + 4.0f, w, 0.8f);
        extrude (g, view, nut, boardTop - 1.0f, stringHeight + 0.4f, sides (juce::Colour (0xffb8ae92), juce::Colour (0xffefe8d4)));
        g.setColour (juce::Colour (0xfffaf6ea));
        g.fillPath (inPicture (nut, view, stringHeight + 0.4f));
    }

    //==========================================================================
    juce::Path headstockOutline() const
    {
        const auto u = scaleLength;
        return smoothClosed ({
            { u - 2, -17.6f }, { u + 18, -21 }, { u + 36, -31 }, { u + 64, -36 }, { u + 102, -36 },
            { u + 126, -31 }, { u + 139, -18 }, { u + 141, 2 }, { u + 134, 21 }, { u + 116, 32 },
            { u + 80, 35 }, { u + 44, 32 }, { u + 20, 21 }, { u - 2, 17.6f },
        });
    }

    // Tuner posts past the nut: E and A on the upper edge, D and G on the lower.
    static constexpr float postU[4] = { 44.0f, 94.0f, 94.0f, 44.0f };
    static constexpr float postV[4] = { -21.0f, -21.0f, 21.0f, 21.0f };
    static constexpr float postRadius = 3.4f;
    static constexpr float windTop = headTop + 7.0f;

    Point postOf (int string) const { return { scaleLength + postU[string], postV[string] }; }

    void drawHeadstock (juce::Graphics& g)
    {
        const auto outline = headstockOutline();

        // Keys first: they stand out beyond the edges at the headstock's
        // middle depth, their gears hidden behind it.
        for (int s = 0; s < 4; ++s)
            drawTunerKey (g, postOf (s));

        extrude (g, view, outline, headBack, headTop, [] (float s)
        {
            return mix (juce::Colour (0xff6a4522), juce::Colour (0xffcf9f5e), std::pow (s, 0.7f));
        });

        auto face = newLayer();
        {
            juce::Graphics t (face);
            juce::ColourGradient maple (juce::Colour (0xfff0cf94), view.at (scaleLength + 130, -30, headTop),
                                        juce::Colour (0xffcf9b58), view.at (scaleLength + 10, 30, headTop), false);
            t.setGradientFill (maple);
            t.fillPath (inPicture (outline, view, headTop));
        }

        shadeRounded (face, 4, { -0.45f, -0.9f }, 0.3f, 0.35f);
        g.drawImageAt (face, 0, 0);

        // The truss rod's adjusting nut in its hole.
        g.setColour (juce::Colour (0xff3a2612));
        g.fillPath (inPicture (ellipseUV ({ scaleLength + 11, 0 }, 4.2f, 4.2f), view, headTop));
        g.setColour (juce::Colour (0xffb08a3a));
        g.fillPath (inPicture (ellipseUV ({ scaleLength + 11, 0 }, 2.4f, 2.4f), view, headTop - 1.0f));

        for (int s = 0; s < 4; ++s)
            drawTunerPost (g, s);
    }

    void drawTunerKey (juce::Graphics& g, Point post)
    {
        const auto side = post.y < 0 ? -1.0f : 1.0f;
        const auto h = 0.5f * (headTop + headBack);
        const auto housing = roundedUV (post.x - 8, side * 30 - 8, post.x + 8, side * 38 + 8, 4);
        const auto shaft = roundedUV (post.x - 1.8f, side * 36 - 6, post.x + 1.8f, side * 48 + 6, 1.5f);
        const auto key = smoothClosed ({ { post.x, side * 45 }, { post.x - 8, side * 48 }, { post.x - 11, side * 56 },
                                         { post.x - 7, side * 64 }, { post.x, side * 66 }, { post.x + 7, side * 64 },
                                         { post.x + 11, side * 56 }, { post.x + 8, side * 48 } });

        const auto chrome = sides (juce::Colour (0xff4c4f54), juce::Colour (0xffd6d8da));
        extrude (g, view, housing, h - 7, h + 7, chrome);
        extrude (g, view, shaft, h - 1.5f, h + 1.5f, chrome);
        extrude (g, view, key, h - 2.2f, h + 2.2f, chrome);
        fillChrome (g, inPicture (key, view, h + 2.2f));
    }

    // A chrome post in its bushing with the string wound round its foot.
    void drawTunerPost (juce::Graphics& g, int string)
    {
        const auto post = postOf (string);
        const auto bushing = ellipseUV (post, 6.5f, 6.5f);
        castShadow (g, inPicture (bushing, view, headTop), Point (2, 3), 2, 0.35f, inPicture (headstockOutline(), view, headTop));
        extrude (g, view, bushing, headTop, headTop + 1.4f, sides (juce::Colour (0xff6d7075), juce::Colour (0xffc4c7ca)));
        fillChrome (g, inPicture (bushing, view, headTop + 1.4f));

        const auto stem = ellipseUV (post, postRadius, postRadius);
        const auto coil = ellipseUV (post, postRadius + 1.3f, postRadius + 1.3f);
        const auto steel = sides (juce::Colour (0xff85888d), juce::Colour (0xffd9dbdd));
        extrude (g, view, stem, headTop + 1.4f, headTop + 2.5f, steel);
        extrude (g, view, coil, headTop + 2.5f, windTop, [] (float s)
        {
            const auto turn = 0.5f + 0.5f * std::cos (s * 6.2832f * 4.0f);
            return mix (juce::Colour (0xff55565a), juce::Colour (0xffd8d8d3), turn);
        });
        extrude (g, view, stem, windTop, headTop + 15.0f, steel);
        fillChrome (g, inPicture (stem, view, headTop + 15.0f));
        g.setColour (juce::Colour (0xff2e3033));
        g.fillPath (inPicture (roundedUV (post.x - 2.8f, post.y - 0.5f, post.x + 2.8f, post.y + 0.5f, 0.4f), view, headTop + 15.0f));
    }

    //==========================================================================
    static constexpr float splitU = 168.0f;
    static constexpr float barU = 46.0f;

    void drawPickups (juce::Graphics& g)
    {
        const auto guard = inPicture (pickguardOutline(), view, 2.6f);
        // The split coil: the E/A half a little nearer the neck.
        drawPickup (g, roundedUV (splitU - 2, -36, splitU + 20, -1, 4.5f), { 0, 1 }, guard);
        drawPickup (g, roundedUV (splitU - 20, 1, splitU + 2, 36, 4.5f), { 2, 3 }, guard);
        // The bar pickup near the bridge sits in the body.
        drawPickup (g, roundedUV (barU - 10, -47, barU + 10, 47, 6.0f), { 0, 1, 2, 3 },
                    bodyTop());
    }

    void drawPickup (juce::Graphics& g, const juce::Path& cover, std::initializer_list<int> strings, const juce::Path& onto)
    {
        castShadow (g, inPicture (cover, view, 2.6f), Point (3, 5), 4, 0.55f, onto);
        extrude (g, view, cover, 2.0f, 9.0f, sides (juce::Colour (0xff070708), juce::Colour (0xff2b2b2e)));

        auto top = newLayer();
        {
            juce::Graphics t (top);
            fillLit (t, inPicture (cover, view, 9.0f), juce::Colour (0xff3a3a3e), juce::Colour (0xff121214));
        }
        shadeRounded (top, 3, { -0.45f, -0.9f }, 0.3f, 0.5f);
        g.drawImageAt (top, 0, 0);

        const auto centre = cover.getBounds().getCentre();

        for (int s : strings)
        {
            const auto v = view.stringV (s, centre.x);

            for (float dv : { -3.0f, 3.0f })
            {
                const auto pole = inPicture (ellipseUV ({ centre.x, v + dv }, 2.1f, 2.1f), view, 9.0f);
                fillLit (g, pole, juce::Colour (0xffe8e8e6), juce::Colour (0xff5e5e5c));
            }
        }
    }

    //==========================================================================
    void drawBridge (juce::Graphics& g)
    {
        const auto body = bodyTop();
        const auto plate = roundedUV (-62, -48, 14, 48, 3.0f);
        castShadow (g, inPicture (plate, view, 0), Point (2, 3), 3, 0.5f, body);

        auto chrome = sides (juce::Colour (0xff55585c), juce::Colour (0xffc9ccd0));
        extrude (g, view, plate, 0.0f, 1.6f, chrome);
        fillChrome (g, inPicture (plate, view, 1.6f));

        // The bent back lip that holds the intonation screws.
        const auto lip = roundedUV (-62, -48, -55, 48, 1.5f);
        extrude (g, view, lip, 1.6f, 11.0f, chrome);
        fillChrome (g, inPicture (lip, view, 11.0f));

        for (auto uv : { Point (-30, -42), Point (-30, 42), Point (4, -42), Point (4, 42) })
            drawScrew (g, uv, 1.6f, 2.2f);

        for (int s = 0; s < 4; ++s)
        {
            const auto v = view.stringV (s, 0.0f);

            // The intonation screw and its spring, from the lip to the saddle.
            g.setColour (juce::Colour (0xff9c9fa3));
            g.drawLine ({ view.at (-56, v, 6.0f), view.at (-18, v, 6.0f) }, 2.2f);
            for (float u = -52; u < -22; u += 2.4f)
            {
                g.setColour (juce::Colour (0xff45484c));
                g.drawLine ({ view.at (u, v - 2.4f, 6.0f), view.at (u + 1.0f, v + 2.4f, 6.0f) }, 0.9f);
            }

            const auto saddle = roundedUV (-18, v - 6.0f, 3, v + 6.0f, 2.0f);
            extrude (g, view, saddle, 1.6f, stringHeight - 1.0f, sides (juce::Colour (0xff4a4d52), juce::Colour (0xffb6b9bd)));
            fillChrome (g, inPicture (saddle, view, stringHeight - 1.0f));

            for (float dv : { -3.8f, 3.8f })
            {
                const auto screw = inPicture (ellipseUV ({ -8, v + dv }, 1.4f, 1.4f), view, stringHeight - 1.0f);
                g.setColour (juce::Colour (0xff2a2c2f));
                g.fillPath (screw);
            }
        }
    }

    //==========================================================================
    void drawControls (juce::Graphics& g)
    {
        const auto body = bodyTop();
        const auto plate = smoothClosed ({ { -56, 96 }, { -40, 86 }, { 60, 92 }, { 120, 100 }, { 132, 112 },
                                           { 118, 124 }, { 56, 122 }, { -40, 118 }, { -58, 108 } });
        castShadow (g, inPicture (plate, view, 0), Point (2, 3), 3, 0.5f, body);
        extrude (g, view, plate, 0.0f, 1.4f, sides (juce::Colour (0xff55585c), juce::Colour (0xffc9ccd0)));
        fillChrome (g, inPicture (plate, view, 1.4f));

        for (auto uv : { Point (-48, 102), Point (124, 112) })
            drawScrew (g, uv, 1.4f, 2.0f);

        for (auto uv : { Point (-24, 102), Point (28, 106), Point (80, 110) })
            drawKnob (g, uv);

        // The output jack's nut on the plate's far end.
        const auto jack = ellipseUV ({ 108, 112 }, 6.0f, 6.0f);
        extrude (g, view, jack, 1.4f, 4.0f, sides (juce::Colour (0xff4b4e52), juce::Colour (0xffd0d2d5)));
        fillChrome (g, inPicture (jack, view, 4.0f));
        g.setColour (juce::Colour (0xff101112));
        g.fillPath (inPicture (ellipseUV ({ 108, 112 }, 3.2f, 3.2f), view, 4.0f));
    }

    void drawKnob (juce::Graphics& g, Point uv)
    {
        const auto r = 10.5f;
        const auto round = ellipseUV (uv, r, r);
        castShadow (g, inPicture (round, view, 1.4f), Point (5, 7), 4, 0.55f, bodyTop());

        // Knurled black sides, then a domed top with a chrome cap.
        extrude (g, view, round, 1.4f, 15.0f, [] (float s)
        {
            const auto ridge = 0.5f + 0.5f * std::sin (s * 60.0f);
            return mix (juce::Colour (0xff050506), juce::Colour (0xff34343a), 0.5f * s + 0.3f * ridge);
        });

        fillLit (g, inPicture (round, view, 15.0f), juce::Colour (0xff4a4a50), juce::Colour (0xff0c0c0e));
        fillChrome (g, inPicture (ellipseUV (uv, 5.5f, 5.5f), view, 15.6f));

        g.setColour (juce::Colour (0xffe8e8e8));
        g.drawLine ({ view.at (uv.x + 6.5f, uv.y - 5.0f, 15.0f), view.at (uv.x + 9.0f, uv.y - 7.0f, 15.0f) }, 1.2f);
    }

    //==========================================================================
    static constexpr float stringWidths[4] = { 3.0f, 2.6f, 2.2f, 1.8f };

    // The strings' soft shadows, falling below and right of them onto a
    // surface the given distance under them.
    void drawStringShadows (juce::Graphics& g, const juce::Path& onto, float depth)
    {
        juce::Path shadow;

        for (int s = 0; s < 4; ++s)
            shadow.addLineSegment ({ pictureBridge (s), pictureNut (s) }, stringWidths[s]);

        const auto offset = Point (0.35f, 0.65f) * depth;
        castShadow (g, shadow, offset, juce::jmax (1, juce::roundToInt (depth * 0.15f)), 0.4f, onto);
    }

    void drawStrings (juce::Graphics& g)
    {
        for (int s = 0; s < 4; ++s)
        {
            // From the nut the string runs to the inner side of its post,
            // at the top of its winding.
            const auto post = postOf (s);
            const auto side = post.y < 0 ? -1.0f : 1.0f;
            stroke (g, { pictureNut (s), view.at (post.x, post.y - side * (postRadius + 0.8f), windTop - 0.6f) }, stringWidths[s]);

            // Behind the saddle the string bends down to the lip.
            const auto v = view.stringV (s, 0);
            stroke (g, { view.at (-56, v, 9.0f), pictureBridge (s) }, stringWidths[s]);
            // The ball end behind the lip.
            g.setColour (juce::Colour (0xffb58a2c));
            g.fillPath (inPicture (ellipseUV ({ -60, v }, 2.6f, 2.6f), view, 9.0f));

            stroke (g, { pictureBridge (s), pictureNut (s) }, stringWidths[s]);
        }
    }

    // A round-wound steel string: dark edges, bright steel, a highlight.
    void stroke (juce::Graphics& g, juce::Line<float> line, float width)
    {
        g.setColour (juce::Colour (0xff3a3b3e));
        g.drawLine (line, width + 0.9f);
        g.setColour (juce::Colour (0xffc4c4c0));
        g.drawLine (line, width);
        g.setColour (juce::Colour (0xfff4f4f0));
        g.drawLine (line, width * 0.4f);
    }

    const View view;
    const float boardEnd = view.fretU (kova::ui::bassFretCount) - 9.0f;  // a little past the last fret
};

//==============================================================================
juce::Image onDarkGround (const juce::Image& picture)
{
    juce::Image ground (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    juce::Graphics g (ground);
    juce::ColourGradient backdrop (juce::Colour (0xff2a0c06), {}, juce::Colour (0xff070302), { 0.0f, (float) pictureHeight }, false);
    g.setGradientFill (backdrop);
    g.fillAll();
    g.drawImageAt (picture, 0, 0);
    return ground;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String output, preview;
    bool understood = true;

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--preview" && i + 1 < args.size())
            preview = args[++i];
        else if (output.isEmpty() && ! args[i].startsWith ("--"))
            output = args[i];
        else
            understood = false;
    }

    if (! understood || output.isEmpty())
    {
        std::cerr << "usage: draw_bass_picture <picture.png> [--preview <picture on a dark ground.png>]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto picture = BassDrawing().draw();
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (! writePng (picture, cwd.getChildFile (output))
        || (preview.isNotEmpty() && ! writePng (onDarkGround (picture), cwd.getChildFile (preview))))
    {
        std::cerr << "could not write the picture\n";
        return 1;
    }

    return 0;
}
