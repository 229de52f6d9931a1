/*
 * Tests the panel that stacks the envelope graph over six knobs, all working on the same processor
 * parameters. The tests check the layout at several widths, set parameters and read them back
 * through the knobs, and turn a knob to see the graph follow. The last one destroys the panel in
 * the middle of a drag and inspects the events the host received.
 */
#include "envelope_test_support.h"

#include <memory>

namespace
{

using kova::test::plain;
using kova::test::setPlain;

// Needed for the accented names, as JUCE's plain const char* constructor expects ASCII.
const auto utf8 = [] (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); };

class EnvPanelTest : public ::testing::Test
{
protected:
    // The height is 128 for the graph, a gap of 8 and 70 for the knobs.
    void SetUp() override { panel.setSize (324, 206); }

    // Left to right as laid out; the tests pair this order with child indices and table rows.
    std::array<kova::ui::Knob*, 6> knobs()
    {
        return { &panel.delayKnob, &panel.attackKnob, &panel.holdKnob,
                 &panel.decayKnob, &panel.sustainKnob, &panel.releaseKnob };
    }

    KovaProcessor processor;
    kova::ui::EnvPanel panel { processor };
};

TEST_F (EnvPanelTest, TheGraphOnTopAndSixKnobCellsUnderIt)
{
    // The cell is the width divided by 6 and rounded down: 329 still gives 54 and leaves 5 px
    // unused at the right, while 330 gives 55.
    const struct { int width; int cell; } cases[] = { { 324, 54 }, { 329, 54 }, { 330, 55 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        panel.setSize (c.width, 206);
        EXPECT_EQ (panel.graph.getBounds(), juce::Rectangle<int> (0, 0, c.width, 128));

        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (knobs()[(size_t) i]->getBounds(), juce::Rectangle<int> (c.cell * i, 136, c.cell, 70)) << i;
    }

    // Children in the order they were added: the graph, then the knobs in member order.
    ASSERT_EQ (panel.getNumChildComponents(), 7);
    EXPECT_EQ (panel.getChildComponent (0), &panel.graph);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (panel.getChildComponent (i + 1), knobs()[(size_t) i]);
        EXPECT_TRUE (knobs()[(size_t) i]->isVisible());
    }

    EXPECT_TRUE (panel.graph.isVisible());
}

TEST_F (EnvPanelTest, EachKnobShowsItsEnvelopeParameterUnderItsSpanishName)
{
    const struct
    {
        const char* id;
        juce::String label;
        float value;
        const char* text;
    } cases[] = {
        { "edel", "Retraso", 0.25f, "250 ms" },
        { "eatk", "Ataque", 0.0f, "0 ms" },
        { "ehold", utf8 ("Retenci\xc3\xb3n"), 1.5f, "1.50 s" },
        { "edec", utf8 ("Ca\xc3\xad" "da"), 0.9996f, "1000 ms" },
        { "esus", utf8 ("Sost\xc3\xa9n"), 0.125f, "12%" },
        { "erel", "Suelta", 3.0f, "3.00 s" },
    };

    for (size_t i = 0; i < 6; ++i)
    {
        const auto& c = cases[i];
        auto& knob = *knobs()[i];
        SCOPED_TRACE (c.id);

        setPlain (processor, c.id, c.value);
        // Compared with what the parameter reports, so that rounding in storing the value does not
        // count as a fault of the knob.
        EXPECT_NEAR (knob.getValue(), plain (processor, c.id), 1.0e-6);
        EXPECT_EQ (knob.label, c.label);
        EXPECT_FLOAT_EQ (knob.diameter, 36.0f);
        EXPECT_EQ (knob.valueToText (c.value), c.text);
    }
}

TEST_F (EnvPanelTest, TurningAKnobRedrawsTheGraphWithTheNewValue)
{
    setPlain (processor, "edec", 0.02f);
    // Created after the parameter is set, so that only repaints from the drag are counted.
    kova::test::RepaintCounter repaints (panel.graph);

    // 200 px of drag turn a knob through its whole travel.
    const auto centre = panel.decayKnob.getLocalBounds().getCentre().toFloat();
    kova::test::Mouse (panel.decayKnob).dragFromTo (centre, centre + juce::Point<float> (0, -200));

    EXPECT_FLOAT_EQ (plain (processor, "edec"), 6.0f);
    EXPECT_GT (repaints.count(), 0);
    const auto nodes = panel.graph.computeNodes();
    // The difference between the two nodes isolates the decay segment, which is 4 + 66 = 70 px
    // long at the full 6 s.
    EXPECT_NEAR (nodes[3].x - nodes[2].x, 70.0f, 1.0e-3f);
}

TEST_F (EnvPanelTest, RendersTheGraphCardAboveTheKnobs)
{
    const auto image = kova::test::renderAlone (panel);

    EXPECT_TRUE (kova::test::pixelIs (image, 4, 64, 0x8C0B0605)) << "the graph's card";
    // Row 132 is in the middle of the gap, which runs from 128 to 136.
    EXPECT_EQ (image.getPixelAt (4, 132).getAlpha(), 0) << "the gap between graph and knobs";

    // Each knob's shaded body sits centred in its cell, 18 px below the cell's top.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (image.getPixelAt (54 * i + 27, 136 + 18).getAlpha(), 255) << i;
}

TEST (EnvPanelLifetime, DestroyingThePanelMidDragLeavesNoGestureOpen)
{
    KovaProcessor processor;
    // Declared before the panel so that it outlives it and still records what the panel's
    // destruction sends.
    kova::test::HostRecorder host (processor);

    auto panel = std::make_unique<kova::ui::EnvPanel> (processor);
    panel->setSize (324, 206);

    kova::test::Mouse graphMouse (panel->graph);
    const auto node = panel->graph.computeNodes()[3];
    graphMouse.down (node);
    graphMouse.drag (node + juce::Point<float> (10, 10));

    // The button is never released, so closing the gesture is left to the panel's destruction.
    panel.reset();
    // Makes sure the drag opened a gesture at all, so that the next check has something to judge.
    EXPECT_GT (kova::test::gestureCount (host.events), 0);
    EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));
}

} // namespace
