#pragma once

// A graphics context that paints into a software image as usual and also
// keeps a log of what was drawn: every text with its characters, font, fill
// and glyph positions, and every filled or stroked shape with its bounds and
// fill, all in the coordinates of the image's top-left corner. Texts come
// back as text, so a test can check the words themselves, not only the ink.

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <vector>

namespace kova::test
{

/** One text as one layout drew it: a drawText or drawFittedText call, or
    one GlyphArrangement drawn by itself. */
struct DrawnText
{
    juce::String text;          // every glyph, whitespace included, in drawing order
    juce::Font font { juce::FontOptions() };   // of the first glyph
    juce::FillType fill;        // its transform maps the fill into image coordinates
    float opacity = 1.0f;
    std::vector<juce::Point<float>> baselines;   // each glyph's origin on its baseline

    juce::Point<float> origin() const { return baselines.empty() ? juce::Point<float>() : baselines.front(); }

    /** The rows of a text laid out over several lines, split where the
        baseline moves down. */
    juce::StringArray lines() const
    {
        juce::StringArray rows;
        juce::String row;

        for (int i = 0; i < text.length(); ++i)
        {
            if (i > 0 && baselines[(size_t) i].y > baselines[(size_t) i - 1].y + 0.5f)
            {
                rows.add (row);
                row.clear();
            }

            row += text[i];
        }

        if (text.isNotEmpty())
            rows.add (row);

        return rows;
    }
};

/** One shape: a filled or outlined rectangle, rounded rectangle, ellipse or
    path, or an image. */
struct DrawnShape
{
    enum class Kind { fillRect, fillRoundedRect, strokeRoundedRect, fillEllipse, strokeEllipse, fillPath, strokePath, image };

    Kind kind;
    juce::Rectangle<float> bounds;   // in image coordinates, before any stroke width
    float cornerSize = 0.0f;
    float thickness = 0.0f;
    juce::FillType fill;
    float opacity = 1.0f;
};

/** The characters of fonts' glyphs, for the code points their typefaces map
    one to one. A glyph that shaping made from several characters, or a
    substitute, reads as U+FFFD. */
class GlyphReader
{
public:
    juce::juce_wchar character (const juce::Font& font, uint16_t glyph)
    {
        const auto typeface = font.getTypefacePtr();

        if (typeface == nullptr)
            return 0xFFFD;

        auto& entry = tables[typeface.get()];

        if (entry.first == nullptr)
        {
            entry.first = typeface;

            // Latin, punctuation, arrows and the musical signs: every text of the editor.
            for (juce::juce_wchar c = 0x20; c < 0x2800; ++c)
                if (const auto g = typeface->getNominalGlyphForCodepoint (c))
                    entry.second.emplace ((uint16_t) *g, c);
        }

        const auto found = entry.second.find (glyph);
        return found != entry.second.end() ? found->second : (juce::juce_wchar) 0xFFFD;
    }

private:
    std::map<juce::Typeface*, std::pair<juce::Typeface::Ptr, std::map<uint16_t, juce::juce_wchar>>> tables;
};

class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    explicit RecordingContext (const juce::Image& target) : inner (target) {}

    std::vector<DrawnText> texts;
    std::vector<DrawnShape> shapes;

    /** Every drawn text that reads exactly `text`. */
    std::vector<const DrawnText*> find (const juce::String& text) const
    {
        std::vector<const DrawnText*> found;

        for (const auto& t : texts)
            if (t.text == text)
                found.push_back (&t);

        return found;
    }

    juce::StringArray allTexts() const
    {
        juce::StringArray all;

        for (const auto& t : texts)
            all.add (t.text);

        return all;
    }

    //==============================================================================
    bool isVectorDevice() const override { return inner.isVectorDevice(); }

    void setOrigin (juce::Point<int> o) override
    {
        inner.setOrigin (o);
        state().transform = juce::AffineTransform::translation (o.toFloat()).followedBy (state().transform);
    }

    void addTransform (const juce::AffineTransform& t) override
    {
        inner.addTransform (t);
        state().transform = t.followedBy (state().transform);
    }

    float getPhysicalPixelScaleFactor() const override { return inner.getPhysicalPixelScaleFactor(); }

    bool clipToRectangle (const juce::Rectangle<int>& r) override { return inner.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return inner.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { inner.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { inner.clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return inner.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return inner.getClipBounds(); }
    bool isClipEmpty() const override { return inner.isClipEmpty(); }

    void saveState() override
    {
        inner.saveState();
        stack.push_back (stack.back());
    }

    void restoreState() override
    {
        // A GlyphArrangement draws its runs inside one saved state: its end closes the text.
        inner.restoreState();
        textOpen = false;

        if (stack.size() > 1)
            stack.pop_back();
    }

    void beginTransparencyLayer (float opacity) override { inner.beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override { inner.endTransparencyLayer(); }

    void setFill (const juce::FillType& f) override
    {
        inner.setFill (f);
        state().fill = f;
    }

    void setOpacity (float o) override
    {
        inner.setOpacity (o);
        state().opacity = o;
    }

    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { inner.setInterpolationQuality (q); }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        note (DrawnShape::Kind::fillRect, r.toFloat());
        inner.fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        note (DrawnShape::Kind::fillRect, r);
        inner.fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            note (DrawnShape::Kind::fillRect, r);

        inner.fillRectList (list);
    }

    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        note (DrawnShape::Kind::fillPath, p.getBoundsTransformed (t));
        inner.fillPath (p, t);
    }

    void strokePath (const juce::Path& p, const juce::PathStrokeType& type, const juce::AffineTransform& t) override
    {
        note (DrawnShape::Kind::strokePath, p.getBoundsTransformed (t), 0.0f, type.getStrokeThickness());
        inner.strokePath (p, type, t);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        note (DrawnShape::Kind::image, image.getBounds().toFloat().transformedBy (t));
        inner.drawImage (image, t);
    }

    void drawLine (const juce::Line<float>& line) override
    {
        note (DrawnShape::Kind::strokePath, juce::Rectangle<float> (line.getStart(), line.getEnd()));
        inner.drawLine (line);
    }

    void setFont (const juce::Font& f) override
    {
        inner.setFont (f);
        state().font = f;
    }

    const juce::Font& getFont() override { return inner.getFont(); }

    void drawGlyphs (juce::Span<const uint16_t> glyphs, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& t) override
    {
        const auto& s = state();

        if (! textOpen)
        {
            DrawnText text;
            text.font = s.font;
            text.fill = s.fill.transformed (s.transform);
            text.opacity = s.opacity;
            texts.push_back (std::move (text));
        }

        auto& text = texts.back();
        const auto toImage = t.followedBy (s.transform);

        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            text.text += juce::String::charToString (reader.character (s.font, glyphs[i]));
            text.baselines.push_back (positions[i].transformedBy (toImage));
        }

        textOpen = true;
        inner.drawGlyphs (glyphs, positions, t);
    }

    void drawRoundedRectangle (const juce::Rectangle<float>& r, float corner, float thickness) override
    {
        note (DrawnShape::Kind::strokeRoundedRect, r, corner, thickness);
        inner.drawRoundedRectangle (r, corner, thickness);
    }

    void fillRoundedRectangle (const juce::Rectangle<float>& r, float corner) override
    {
        note (DrawnShape::Kind::fillRoundedRect, r, corner);
        inner.fillRoundedRectangle (r, corner);
    }

    void drawEllipse (const juce::Rectangle<float>& r, float thickness) override
    {
        note (DrawnShape::Kind::strokeEllipse, r, 0.0f, thickness);
        inner.drawEllipse (r, thickness);
    }

    void fillEllipse (const juce::Rectangle<float>& r) override
    {
        note (DrawnShape::Kind::fillEllipse, r);
        inner.fillEllipse (r);
    }

    uint64_t getFrameId() const override { return inner.getFrameId(); }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill;
        float opacity = 1.0f;
        juce::Font font { juce::FontOptions() };
    };

    State& state() { return stack.back(); }

    void note (DrawnShape::Kind kind, juce::Rectangle<float> area, float corner = 0.0f, float thickness = 0.0f)
    {
        const auto& s = state();
        textOpen = false;
        shapes.push_back ({ kind, area.transformedBy (s.transform), corner, thickness, s.fill.transformed (s.transform),
                            s.opacity });
    }

    juce::LowLevelGraphicsSoftwareRenderer inner;
    GlyphReader reader;
    std::vector<State> stack { State() };
    bool textOpen = false;
};

/** What a component draws, painted whole (children included) onto an image
    of its size. */
struct Recording
{
    explicit Recording (juce::Component& component)
        : image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true,
                 juce::SoftwareImageType()),
          context (std::make_unique<RecordingContext> (image))
    {
        juce::Graphics g (*context);
        component.paintEntireComponent (g, false);
    }

    juce::Image image;
    std::unique_ptr<RecordingContext> context;
};

/** A gradient's end points in image coordinates. */
inline std::pair<juce::Point<float>, juce::Point<float>> gradientEnds (const juce::FillType& fill)
{
    if (fill.gradient == nullptr)
        return {};

    return { fill.gradient->point1.transformedBy (fill.transform), fill.gradient->point2.transformedBy (fill.transform) };
}

} // namespace kova::test
