/*
 * Tests how the envelope graph lays out and paints its curve, handles, grid and label. Envelope
 * values go into the processor, the graph is rendered alone onto a transparent image, and
 * computeNodes supplies the positions from which most expected pixels are worked out. Simulated
 * mouse moves and presses change the graph's hoverNode and dragNode, so the loops that highlight
 * nodes clear both before each pass. The fixed rows and columns hold only for a graph of 324 by
 * 128.
 */
#include "envelope_test_support.h"

#include "framework/shared_gfx.h"

#include <cmath>
#include <functional>

namespace
{

using kova::test::Envelope;
using kova::test::pixelIs;

constexpr juce::uint32 accent = 0xFFFF8A4C;
constexpr juce::uint32 handleFill = 0xFF1A0C06;
constexpr juce::uint32 card = 0x8C0B0605;

// Values run delay, attack, hold, decay, sustain, release. Sustain is a level from 0 to 1 and the
// others are seconds.
const Envelope minimum { 0.0f, 0.0f, 0.0f, 0.02f, 0.0f, 0.01f };
const Envelope full { 2.0f, 2.0f, 3.0f, 6.0f, 1.0f, 3.0f };
const Envelope quarter { 0.5f, 0.5f, 0.75f, 1.5f, 0.25f, 0.75f }; // every segment at half its travel

class EnvGraphPaint : public ::testing::Test
{
protected:
    void SetUp() override { graph.setSize (324, 128); }

    void set (const Envelope& e) { kova::test::setEnvelope (processor, e); }

    // The graph is built on the processor and the mouse on the graph, so this order creates each
    // before its user and destroys it after.
    KovaProcessor processor;
    kova::ui::EnvGraph graph { processor };
    kova::test::Mouse mouse { graph };
};

struct NodeCase
{
    const char* name;
    Envelope envelope;
    int width, height;
    // The ends of the delay, attack, hold, decay, sustain and release segments in turn, in pixels
    // of the graph.
    std::array<juce::Point<float>, 6> nodes;
};

TEST_F (EnvGraphPaint, NodesGrowWithTheSquareRootOfEachTimeAndFillTheWidthAtFullScale)
{
    // The x values fit a scale of (width - 16) / 308, which is 1 for 324 and 2 for 632. At scale 1
    // a decay of 1.5 s out of 6 gives sqrt (0.25) = 0.5, so its segment is 4 + 66 * 0.5 = 37 px
    // and runs from 84 to 121. Sustain 0.25 puts that end at 118 - 96 * 0.25 = 94. The sustain
    // segment is 34 px wide whatever the times, and the baseline stays 10 px above the bottom.
    const NodeCase cases[] = {
        { "minimum", minimum, 324, 128,
          { { { 12, 118 }, { 16, 22 }, { 20, 22 }, { 27.8105f, 118 }, { 61.8105f, 118 }, { 69.2746f, 118 } } } },
        { "full", full, 324, 128,
          { { { 48, 118 }, { 104, 22 }, { 148, 22 }, { 218, 22 }, { 252, 22 }, { 316, 118 } } } },
        { "quarter", quarter, 324, 128,
          { { { 30, 118 }, { 60, 22 }, { 84, 22 }, { 121, 94 }, { 155, 94 }, { 189, 118 } } } },
        { "full, two units a pixel", full, 632, 200,
          { { { 88, 190 }, { 200, 22 }, { 288, 22 }, { 428, 22 }, { 496, 22 }, { 624, 190 } } } },
        { "quarter, two units a pixel", quarter, 632, 200,
          { { { 52, 190 }, { 112, 22 }, { 160, 22 }, { 234, 148 }, { 302, 148 }, { 370, 190 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        graph.setSize (c.width, c.height);
        set (c.envelope);
        const auto nodes = graph.computeNodes();

        for (size_t n = 0; n < 6; ++n)
        {
            EXPECT_NEAR (nodes[n].x, c.nodes[n].x, 1.0e-3f) << "node " << n;
            EXPECT_NEAR (nodes[n].y, c.nodes[n].y, 1.0e-3f) << "node " << n;
        }
    }
}

// Handles are dark discs 11 across with a 2 px ring; these pixels lie wholly
// inside the disc and wholly inside the ring around a node on a pixel corner.
void expectHandle (const juce::Image& image, juce::Point<float> node, juce::uint32 ring)
{
    const auto x = juce::roundToInt (node.x), y = juce::roundToInt (node.y);
    EXPECT_TRUE (pixelIs (image, x, y, handleFill));
    // Pixel x + 5 spans 5 to 6 px right of the node and pixel x - 6 spans 5 to 6 px left of it, so
    // the uneven offsets test equal distances.
    EXPECT_TRUE (pixelIs (image, x + 5, y, ring));
    EXPECT_TRUE (pixelIs (image, x - 6, y, ring));
    EXPECT_TRUE (pixelIs (image, x, y + 5, ring));
    EXPECT_TRUE (pixelIs (image, x, y - 6, ring));
}

TEST_F (EnvGraphPaint, HandlesSitOnTheNodesAndTheSustainEndIsOnlyMarked)
{
    // Both envelopes put every node on whole pixels at this size, as expectHandle needs; minimum
    // would not, with its node 3 at 27.8105.
    for (const auto* e : { &full, &quarter })
    {
        set (*e);
        const auto image = kova::test::renderAlone (graph);
        const auto nodes = graph.computeNodes();

        for (auto n : { 0, 1, 2, 3, 5 })
        {
            SCOPED_TRACE (n);
            expectHandle (image, nodes[(size_t) n], accent);
        }

        // Node 4: a small dark dot on the plateau line, no handle ring. The
        // plateau line rises slightly towards the decay's end, so the row
        // above the node is the one it covers wholly.
        const auto x = juce::roundToInt (nodes[4].x), y = juce::roundToInt (nodes[4].y);
        EXPECT_TRUE (pixelIs (image, x, y, handleFill));
        EXPECT_TRUE (pixelIs (image, x - 6, y - 1, accent));
        // The centre of this pixel is about 5.7 px from the node, where a handle's ring would
        // cover it.
        EXPECT_TRUE (pixelIs (image, x + 3, y - 5, card));
    }
}

TEST_F (EnvGraphPaint, AHoveredOrDraggedHandleTurnsWhiteInsideAHalo)
{
    set (quarter);
    const auto plain = kova::test::renderAlone (graph);
    const auto nodes = graph.computeNodes();

    const std::function<void()> highlight[] = {
        [&] { mouse.move (nodes[1]); },
        [&] { mouse.down (nodes[1]); },
    };

    for (const auto& action : highlight)
    {
        // Without this reset, a hover left from the first pass could make the press look
        // highlighted on its own.
        graph.hoverNode = graph.dragNode = -1;
        action();
        const auto image = kova::test::renderAlone (graph);
        expectHandle (image, nodes[1], 0xFFFFFFFF);

        // The halo: accent at alpha 0x73 between the ring and a diameter of 18.
        const auto x = juce::roundToInt (nodes[1].x), y = juce::roundToInt (nodes[1].y) + 7;
        // The halo is blended over the plain render because this pixel already carries what the
        // graph draws below the node, not just the card.
        const auto expected = plain.getPixelAt (x, y).overlaidWith (juce::Colour (accent).withAlpha ((juce::uint8) 0x73));
        EXPECT_TRUE (pixelIs (image, x, y, expected.getARGB(), 3));

        // The other handles keep their accent rings.
        expectHandle (image, nodes[2], accent);
        mouse.up (nodes[1]);
    }
}

TEST_F (EnvGraphPaint, CardGridAndBaseline)
{
    set (full);
    const auto image = kova::test::renderAlone (graph);
    const auto nodes = graph.computeNodes();

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_TRUE (pixelIs (image, 3, 64, card));
    EXPECT_GT (image.getPixelAt (0, 64).getGreen(), image.getPixelAt (3, 64).getGreen() + 8) << "outline";

    // A faint vertical line through nodes 0 to 4, none through node 5; the
    // background beside each is the same on both sides.
    const auto row = 70;

    // Row 70 is midway between the top of the curve at 22 and the baseline at 118, out of reach of
    // the handles on either.
    for (size_t n = 0; n < 6; ++n)
    {
        SCOPED_TRACE (n);
        const auto x = juce::roundToInt (nodes[n].x);
        const auto line = image.getPixelAt (x, row), beside = image.getPixelAt (x + 1, row);
        EXPECT_TRUE (pixelIs (image, x - 1, row, beside.getARGB(), 1));

        if (n < 5)
            EXPECT_GT (line.getGreen(), beside.getGreen() + 8);
        else
            EXPECT_TRUE (pixelIs (image, x, row, beside.getARGB(), 1));
    }

    // Column 200 is far from the two handles on the baseline, at 48 and 316, so no ring colours
    // these rows.
    EXPECT_TRUE (pixelIs (image, 200, 119, card));
    EXPECT_GT (image.getPixelAt (200, 118).getGreen(), image.getPixelAt (200, 119).getGreen() + 8) << "baseline";
}

/** The mean row of the fully drawn line pixels in one column. */
float lineCentre (const juce::Image& image, int x)
{
    // The tolerance of 6 leaves out the blended rows at the line's edges. Adding 0.5 measures to
    // the middle of a row, so rows 21 and 22 average to 22.
    float sum = 0.0f;
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        if (pixelIs (image, x, y, accent, 6))
        {
            sum += (float) y + 0.5f;
            ++count;
        }

    EXPECT_GT (count, 0) << "no line in column " << x;
    // With no line found, -1 avoids a division by zero and lies far from any expected row.
    return count > 0 ? sum / (float) count : -1.0f;
}

TEST_F (EnvGraphPaint, DecayAndReleaseFallExponentially)
{
    struct CurveCase
    {
        const char* name;
        Envelope envelope;
        size_t from, to;
        // The level expected at s, the fraction of the way from the first node to the second.
        std::function<float (float s, float sustain)> level;
    };

    const CurveCase cases[] = {
        { "decay", { 0, 0, 0, 6, 0.25f, 3 }, 2, 3, [] (float s, float sus) { return std::exp (-4.6f * s) * (1 - sus) + sus; } },
        { "release", { 0, 0, 0, 6, 1, 3 }, 4, 5, [] (float s, float sus) { return std::exp (-4.6f * s) * sus; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (c.envelope);
        const auto image = kova::test::renderAlone (graph);
        const auto nodes = graph.computeNodes();
        const auto a = nodes[c.from], b = nodes[c.to];

        for (auto s : { 0.1f, 0.25f, 0.5f, 0.75f })
        {
            const auto x = juce::roundToInt (a.x + (b.x - a.x) * s);
            // Rounding moves the column off s, so the level is taken at the middle of the column
            // actually read. For the decay at s = 0.1, x is 27 and the middle is (27.5 - 20) / 70
            // = 0.107, which gives a level of about 0.708 and a row of about 50.
            const auto atCentre = ((float) x + 0.5f - a.x) / (b.x - a.x);
            const auto expectedY = 118.0f - 96.0f * c.level (atCentre, c.envelope[4]);
            EXPECT_NEAR (lineCentre (image, x), expectedY, 1.0f) << "s " << s;
        }
    }
}

TEST_F (EnvGraphPaint, TheFillFadesDownwardsUnderTheCurveOnly)
{
    set (full);
    const auto image = kova::test::renderAlone (graph);

    // Sustain is 1 here, so the curve stays flat at 22 through the decay and column 180 is filled
    // all the way down to the baseline.
    const auto high = image.getPixelAt (180, 30), low = image.getPixelAt (180, 110);
    EXPECT_GT (high.getRed(), low.getRed() + 20);
    EXPECT_GT (low.getRed(), juce::Colour (card).getRed() + 4);
    EXPECT_TRUE (pixelIs (image, 30, 60, card)) << "left of the attack line";
    EXPECT_TRUE (pixelIs (image, 160, 16, card)) << "above the hold line";

    // The line itself runs along the top through the hold.
    EXPECT_TRUE (pixelIs (image, 126, 21, accent));
    // The line is centred on 22 and so covers the rows on both sides of it. Column 126 is halfway
    // between the handles at 104 and 148.
    EXPECT_TRUE (pixelIs (image, 126, 22, accent));
}

// The label, drawn as the graph must draw it, onto the graph with nothing
// hovered; only the label's stretch of the card is compared.
void expectLabel (kova::ui::EnvGraph& graph, const juce::Image& withLabel, const juce::Image& without, const juce::String& text)
{
    // A juce::Image shares its pixels when copied, so drawing on a plain copy would also change
    // the image it is compared with.
    auto expected = without.createCopy();
    {
        juce::Graphics g (expected);
        g.setFont (zel::makeFont (10.0f, 1));
        g.setColour (juce::Colours::white);
        g.drawText (text, 12, 6, graph.getWidth() - 24, 14, juce::Justification::centredRight, false);
    }

    int differing = 0, inked = 0;

    // The rows are those of the text box. A halo around a node at 22 reaches up to row 13, inside
    // them, so the columns start at 150, to the right of every highlighted top node in the cases.
    for (int y = 6; y < 20; ++y)
        for (int x = 150; x < graph.getWidth() - 12; ++x)
        {
            differing += withLabel.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            inked += expected.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_GT (inked, 50) << "the expected text draws nothing";
    EXPECT_EQ (differing, 0) << text;
}

TEST_F (EnvGraphPaint, TheLabelNamesTheDraggedElseTheHoveredNodeWithItsValue)
{
    // In the texts below, the literal is split before "da" because d and a are hex digits and
    // would otherwise be read as part of the escape.
    const auto utf8 = [] (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); };
    const struct
    {
        const char* name;
        Envelope envelope;
        // Receives the nodes computed after the envelope is set, since their places depend on it.
        std::function<void (kova::test::Mouse&, const std::array<juce::Point<float>, 6>&)> act;
        juce::String text;
    } cases[] = {
        { "hover attack", { 0, 0.25f, 0, 1, 1, 0.25f },
          [] (auto& m, auto& n) { m.move (n[1]); }, "Ataque  250 ms" },
        { "hover decay", { 0, 0, 0, 1, 1, 0.25f },
          [] (auto& m, auto& n) { m.move (n[3]); }, utf8 ("Ca\xc3\xad" "da  1.00 s  \xc2\xb7  Sost\xc3\xa9n 100%") },
        { "decay with sustain", { 0, 0, 0, 0.02f, 0.125f, 0.25f },
          [] (auto& m, auto& n) { m.move (n[3]); }, utf8 ("Ca\xc3\xad" "da  20 ms  \xc2\xb7  Sost\xc3\xa9n 12%") },
        { "hover release", { 0, 0, 0, 1, 1, 3 },
          [] (auto& m, auto& n) { m.move (n[5]); }, "Suelta  3.00 s" },
        { "hold pressed while the decay node is hovered", { 0, 0, 0.0012f, 1, 0.5f, 0.25f },
          [] (auto& m, auto& n) { m.move (n[3]); m.down (n[2]); }, utf8 ("Retenci\xc3\xb3n  0 ms") },
        { "delay pressed", { 1.25f, 0, 0, 1, 0.5f, 0.25f },
          [] (auto& m, auto& n) { m.down (n[0]); }, "Retraso  1.25 s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        graph.hoverNode = graph.dragNode = -1;
        set (c.envelope);
        // Taken with the same envelope but nothing hovered or dragged, so it lacks the label.
        const auto without = kova::test::renderAlone (graph);
        c.act (mouse, graph.computeNodes());
        expectLabel (graph, kova::test::renderAlone (graph), without, c.text);
        mouse.up ({ 0, 0 });
    }
}

TEST_F (EnvGraphPaint, NoLabelOnceTheMouseLeaves)
{
    set (full);
    const auto without = kova::test::renderAlone (graph);
    mouse.move (graph.computeNodes()[5]);
    mouse.exit();
    EXPECT_EQ (graph.hoverNode, -1);

    const auto image = kova::test::renderAlone (graph);

    // Comparing the whole image also catches a halo or white ring left behind. ASSERT stops at the
    // first difference instead of reporting up to 41472.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 324; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), without.getPixelAt (x, y)) << x << ", " << y;
}

} // namespace
