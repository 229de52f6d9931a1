/*
 * Drives EnvGraph with simulated mouse events and checks both ends of the chain: the envelope
 * values that reach the processor, and the begin, set and end events a host would record. A press
 * picks a node, a drag turns its position into parameter values, and the release or the graph's
 * destruction closes the gestures. The tests set an envelope first and attach the recorder
 * afterwards, so the setup does not appear among the events. Expected values follow from node
 * positions in a 324 x 128 graph, or in a 93 x 40 one where distances can tie exactly.
 */
#include "envelope_test_support.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using kova::test::Envelope;
using kova::test::HostRecorder;
using kova::test::plain;

// Nodes at (30, 118), (60, 22), (84, 22), (121, 94), (155, 94), (189, 118).
const Envelope quarter { 0.5f, 0.5f, 0.75f, 1.5f, 0.25f, 0.75f };

// At full scale in a graph 93 x 40 (a quarter of a unit a pixel) the nodes
// sit on exact positions close enough for ties: (18, 30), (32, 22), (43, 22),
// (60.5, 22), (69, 22), (85, 30).
const Envelope full { 2.0f, 2.0f, 3.0f, 6.0f, 1.0f, 3.0f };

// The members build on one another: the mouse acts on the graph and the graph on the processor, so
// they must stay declared in this order to be destroyed in reverse.
class EnvGraphMouse : public ::testing::Test
{
protected:
    // With 8 px kept free on both sides, 324 leaves 308 px for the stages. A width of 93 leaves
    // 77, a quarter of that.
    void SetUp() override { graph.setSize (324, 128); }

    void set (const Envelope& e) { kova::test::setEnvelope (processor, e); }

    Envelope envelope() { return kova::test::envelopeOf (processor); }

    KovaProcessor processor;
    kova::ui::EnvGraph graph { processor };
    kova::test::Mouse mouse { graph };
};

// Gesture events only, without the value writes between them.
std::vector<std::string> gestures (const std::vector<std::string>& events)
{
    std::vector<std::string> result;
    // rfind with position 0 can only match at the very start, so this is a prefix test: "set:esus"
    // is dropped, "begin:esus" stays.
    std::copy_if (events.begin(), events.end(), std::back_inserter (result),
                  [] (const std::string& e) { return e.rfind ("set:", 0) != 0; });
    return result;
}

// What a host sees from one press and release of a node that covers ids,
// without a write in between.
std::vector<std::string> press (const std::vector<std::string>& ids)
{
    // All gestures open before the first one closes. For "edec" and "esus" the order is
    // begin:edec, begin:esus, end:edec, end:esus.
    std::vector<std::string> result;
    for (const auto& id : ids) result.push_back ("begin:" + id);
    for (const auto& id : ids) result.push_back ("end:" + id);
    return result;
}

// The limit is strict and the later node wins a tie. (25, 26) lies 7 across and 4 down or up from
// both (18, 30) and (32, 22), so node 1 is taken. At 12 px from node 5 nothing is hit, at 11.9 px
// it is. Node 4, the sustain end, cannot be grabbed: a point on it gives node 3 when that is near
// enough, as at 8.5 px, and otherwise -1.
TEST_F (EnvGraphMouse, TheNearestNodeWithin12PxWinsAndTiesGoToTheLaterStage)
{
    const struct
    {
        const char* name;
        const Envelope& envelope;
        int width, height;
        juce::Point<float> at;
        int node;
    } cases[] = {
        { "halfway between nodes 0 and 1", full, 93, 40, { 25, 26 }, 1 },
        { "nearer node 0", full, 93, 40, { 24.9f, 26.1f }, 0 },
        { "halfway between nodes 1 and 2", full, 93, 40, { 37.5f, 22 }, 2 },
        { "nearer node 1", full, 93, 40, { 37.4f, 22 }, 1 },
        { "halfway between nodes 2 and 3", full, 93, 40, { 51.75f, 22 }, 3 },
        { "nearer node 2", full, 93, 40, { 51.7f, 22 }, 2 },
        { "on the sustain end, beside node 3", full, 93, 40, { 69, 22 }, 3 },
        { "exactly 12 px above node 5", full, 93, 40, { 85, 18 }, -1 },
        { "just inside 12 px of node 5", full, 93, 40, { 85, 18.1f }, 5 },
        { "on node 0", quarter, 324, 128, { 30, 118 }, 0 },
        { "on the sustain end alone", quarter, 324, 128, { 155, 94 }, -1 },
        { "far from every node", quarter, 324, 128, { 250, 60 }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cases switch between two graph sizes, so the size is set again before the node positions
        // are used.
        graph.setSize (c.width, c.height);
        set (c.envelope);
        EXPECT_EQ (graph.nodeAt (c.at), c.node);

        mouse.move (c.at);
        EXPECT_EQ (graph.hoverNode, c.node);

        // A press opens the gesture of the node it hits, and nothing else.
        HostRecorder host (processor);
        // The recorder was created after the envelope was set and the mouse moved, so it holds
        // only what the press itself caused.
        mouse.down (c.at);
        EXPECT_EQ (graph.dragNode, c.node);

        std::vector<std::string> expected;
        if (c.node >= 0)
            expected.push_back (std::string ("begin:") + kova::ui::envIds[(size_t) c.node]);
        // Node 3 carries two parameters, decay and sustain, so a press on it opens a second
        // gesture.
        if (c.node == 3)
            expected.push_back ("begin:esus");
        EXPECT_EQ (host.events, expected);

        mouse.up (c.at);
        EXPECT_EQ (graph.dragNode, -1);
    }
}

TEST_F (EnvGraphMouse, DraggingANodeSetsItsTimeToFullScaleTimesTheSquareOfTheTravel)
{
    // c = ((x - previous node's x) - 4) / (full width - 4), clamped to 0..1.
    const struct
    {
        // Full widths at this size are 40, 56, 44 and 64 px for delay, attack, hold and release.
        // Delay dragged to 39 starts from x = 8: (39 - 8 - 4) / 36 is 0.75, squared 0.5625, times
        // 2 gives 1.125. Release counts from the sustain end at 155: (204 - 155 - 4) / 60 is also
        // 0.75. followsMouse is false where clamping stops the node short of the mouse.
        const char* name;
        int node;
        juce::Point<float> to;
        float value;
        bool followsMouse;
    } cases[] = {
        { "delay at 3/4", 0, { 39, 100 }, 2.0f * 0.5625f, true },
        { "delay left of its minimum width", 0, { 10, 100 }, 0.0f, false },
        { "delay past full scale", 0, { 100, 100 }, 2.0f, false },
        { "attack at 1/4", 1, { 47, 30 }, 2.0f * 0.0625f, true },
        { "hold at 3/4", 2, { 94, 0 }, 3.0f * 0.5625f, true },
        { "hold at zero", 2, { 60, 0 }, 0.0f, false },
        { "release at 3/4", 5, { 204, 118 }, 3.0f * 0.5625f, true },
        { "release held at its range's minimum", 5, { 100, 118 }, 0.01f, false },
        { "release past full scale", 5, { 320, 118 }, 3.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The drag of the previous case changed the envelope, and the expected values assume that
        // the earlier nodes stand where quarter puts them.
        set (quarter);
        const auto start = graph.computeNodes()[(size_t) c.node];
        auto expected = quarter;
        expected[(size_t) c.node] = c.value;

        HostRecorder host (processor);
        mouse.dragFromTo (start, c.to);

        // All six values are compared, which also shows that moving one node leaves the other
        // parameters alone.
        const auto reached = envelope();
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR (reached[i], expected[i], 5.0e-5f) << kova::ui::envIds[i];

        if (c.followsMouse)
            EXPECT_NEAR (graph.computeNodes()[(size_t) c.node].x, c.to.x, 1.0e-3f);

        const auto id = std::string (kova::ui::envIds[(size_t) c.node]);
        EXPECT_EQ (gestures (host.events), press ({ id }));
        EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));
    }
}

TEST_F (EnvGraphMouse, TheDecayNodeDrivesDecayAcrossAndSustainUpAndDown)
{
    const struct
    {
        const char* name;
        juce::Point<float> to;
        float decay, sustain;
    } cases[] = {
        { "decay 1/4, sustain 3/4", { 104.5f, 46 }, 6.0f * 0.0625f, 0.75f },
        { "decay at its range's minimum, sustain above the top", { 50, 10 }, 0.02f, 1.0f },
        { "full decay, sustain below the baseline", { 300, 125 }, 6.0f, 0.0f },
        { "sustain on the baseline", { 121, 118 }, 1.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (quarter);
        const auto start = graph.computeNodes()[3];
        HostRecorder host (processor);
        mouse.dragFromTo (start, c.to);

        auto expected = quarter;
        expected[3] = c.decay;
        expected[4] = c.sustain;
        const auto reached = envelope();
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR (reached[i], expected[i], 5.0e-5f) << kova::ui::envIds[i];

        // Two parameters, each in one gesture around every write of the drag.
        EXPECT_EQ (gestures (host.events), press ({ "edec", "esus" }));
        // The gesture list above has its writes filtered out, so the presence of sustain writes is
        // checked separately.
        EXPECT_GT (std::count (host.events.begin(), host.events.end(), "set:esus"), 0);
        EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));
    }
}

TEST_F (EnvGraphMouse, APressAwayFromTheNodesDragsNothing)
{
    set (quarter);
    HostRecorder host (processor);
    const auto before = envelope();
    // The node is chosen at the press alone. Nothing lies within 12 px of (250, 40), so the rest
    // of the drag has no node to move.
    mouse.dragFromTo ({ 250, 40 }, { 30, 100 });
    EXPECT_EQ (envelope(), before);
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EnvGraphMouse, AGraphTooNarrowForUnitsMovesNothing)
{
    // 16 px wide leaves no room for a unit: every node stacks at x = 8.
    graph.setSize (16, 128);
    set (quarter);
    const auto before = envelope();
    HostRecorder host (processor);

    // Nodes 0 and 5 both sit at (8, 118) here, and the tie goes to node 5, which is why the
    // release gesture opens. The first drag stays in place and the second moves 4 px. With no
    // width to measure travel against, neither may change a value.
    for (auto to : { juce::Point<float> (8, 118), juce::Point<float> (12, 118) })
        mouse.dragFromTo ({ 8, 118 }, to);

    EXPECT_EQ (envelope(), before);
    EXPECT_EQ (gestures (host.events), (std::vector<std::string> { "begin:erel", "end:erel", "begin:erel", "end:erel" }));
}

// A double-click reaches the host as two complete presses followed by the reset. Node 3 restores
// both decay and sustain. Node 4 is left out because it cannot be hit.
TEST_F (EnvGraphMouse, DoubleClickRestoresEachParameterOfTheNodeInItsOwnGesture)
{
    const struct
    {
        int node;
        std::vector<std::string> ids;
        std::vector<float> defaults;
    } cases[] = {
        { 0, { "edel" }, { 0.0f } },
        { 1, { "eatk" }, { 0.0f } },
        { 2, { "ehold" }, { 0.0f } },
        { 3, { "edec", "esus" }, { 1.0f, 1.0f } },
        { 5, { "erel" }, { 0.25f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.node);
        set (quarter);
        HostRecorder host (processor);
        mouse.doubleClick (graph.computeNodes()[(size_t) c.node]);

        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_NEAR (plain (processor, c.ids[i]), c.defaults[i], 1.0e-6f) << c.ids[i];

        // Each click opened and closed its press before the double-click.
        const auto once = press (c.ids);
        auto clicks = once;
        clicks.insert (clicks.end(), once.begin(), once.end());

        const auto reset = HostRecorder::gesturesFor (c.ids);
        // Stops the test on a wrong count, since the iterators below would run past the end of a
        // shorter list. The exact total also rules out value writes during the two clicks.
        ASSERT_EQ (host.events.size(), clicks.size() + reset.size());
        EXPECT_EQ (std::vector<std::string> (host.events.begin(), host.events.begin() + (long) clicks.size()), clicks);
        EXPECT_EQ (std::vector<std::string> (host.events.begin() + (long) clicks.size(), host.events.end()), reset);
    }
}

TEST_F (EnvGraphMouse, ADoubleClickAwayFromTheNodesChangesNothing)
{
    set (quarter);
    HostRecorder host (processor);
    const auto before = envelope();
    // Node 4 is the sustain end at (155, 94). The nearest node that can be grabbed is 34 px away,
    // so the double-click finds none.
    mouse.doubleClick (graph.computeNodes()[4]);
    EXPECT_EQ (envelope(), before);
    EXPECT_TRUE (host.events.empty());
}

// A host would be left with open gestures if the graph vanished in mid-drag, so its destructor
// must close them. Node 3 covers two open gestures, node 1 a single one.
TEST (EnvGraphLifetime, DestroyingTheGraphMidDragEndsItsGestures)
{
    for (auto node : { 3, 1 })
    {
        SCOPED_TRACE (node);
        KovaProcessor processor;
        kova::test::setEnvelope (processor, quarter);
        HostRecorder host (processor);

        auto graph = std::make_unique<kova::ui::EnvGraph> (processor);
        graph->setSize (324, 128);
        kova::test::Mouse mouse (*graph);
        const auto start = graph->computeNodes()[(size_t) node];
        mouse.down (start);
        mouse.drag (start + juce::Point<float> (6, 6));
        // No release is ever sent, so the end events can only come from the destructor. The mouse
        // still refers to the destroyed graph and must not be used after this.
        graph.reset();

        EXPECT_EQ (gestures (host.events), node == 3 ? press ({ "edec", "esus" }) : press ({ "eatk" }));
    }
}

TEST (EnvGraphLifetime, DestroyingTheGraphAfterTheReleaseEndsNothingTwice)
{
    KovaProcessor processor;
    HostRecorder host (processor);
    {
        // The inner block destroys the graph while processor and recorder live on, so an
        // additional end event from its destructor would be recorded.
        kova::ui::EnvGraph graph (processor);
        graph.setSize (324, 128);
        kova::test::Mouse mouse (graph);
        mouse.move (graph.computeNodes()[1]);
        mouse.dragFromTo (graph.computeNodes()[5], { 200, 118 });
    }
    EXPECT_EQ (gestures (host.events), press ({ "erel" }));
}

TEST_F (EnvGraphMouse, RepaintsFollowEveryEnvelopeParameterAndTheHoverChanges)
{
    set (quarter);
    kova::test::RepaintCounter repaints (graph);
    const auto nodes = graph.computeNodes();

    for (const auto* id : kova::ui::envIds)
    {
        SCOPED_TRACE (id);
        const auto before = repaints.count();
        kova::test::setPlain (processor, id, 0.5f);
        EXPECT_GT (repaints.count(), before);
    }

    const auto before = repaints.count();
    // The counterpart to the loop above: a parameter outside the envelope must not cause a
    // repaint.
    kova::test::setPlain (processor, "tone", 0.9f);
    EXPECT_EQ (repaints.count(), before) << "not an envelope parameter";

    const auto counted = [&] (auto&& action)
    {
        const auto start = repaints.count();
        action();
        return repaints.count() - start;
    };

    // The loop above set each parameter to 0.5 and so moved the nodes. Restoring quarter makes the
    // positions captured earlier valid again.
    set (quarter);
    // These steps depend on their order, as each starts from the hover state the last one left.
    // Entering or leaving a node repaints, while moving 2 px within its reach or between two empty
    // spots does not. A press waits for the release to repaint, and leaving the graph repaints
    // even when repeated.
    EXPECT_GT (counted ([&] { mouse.move (nodes[1]); }), 0);
    EXPECT_EQ (counted ([&] { mouse.move (nodes[1] + juce::Point<float> (2, 1)); }), 0) << "same node";
    EXPECT_GT (counted ([&] { mouse.move ({ 250, 40 }); }), 0);
    EXPECT_EQ (counted ([&] { mouse.move ({ 260, 40 }); }), 0) << "still no node";
    EXPECT_EQ (counted ([&] { mouse.down (nodes[2]); }), 0) << "a press alone";
    EXPECT_GT (counted ([&] { mouse.up (nodes[2]); }), 0);
    EXPECT_GT (counted ([&] { mouse.exit(); }), 0);
    EXPECT_GT (counted ([&] { mouse.exit(); }), 0) << "every exit";
}

TEST_F (EnvGraphMouse, ThePointingHandIsTheGraphsCursor)
{
    // Asked before the mouse has moved, so the cursor does not depend on hovering over a node.
    EXPECT_EQ (graph.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

} // namespace
