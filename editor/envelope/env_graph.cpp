/*
 * Draws the envelope from the current parameter values and turns node drags back into parameter
 * changes. No shape is stored: computeNodes derives the positions from the parameters each time,
 * and painting, hit testing and dragging all use it. Time maps to width through a square root in
 * segmentWidth, and mouseDrag applies the exact inverse, so the two must change together. A press
 * opens a host gesture on the node's parameters, and endDragGestures closes it on release or
 * destruction.
 */
#include "editor/envelope/env_graph.h"

#include "editor/accent.h"
#include "editor/envelope/envelope_time.h"
#include "framework/shared_gfx.h"

#include <cmath>

namespace kova::ui
{

namespace
{
    // The left and top margins, in pixels. The left one appears again on the right side, which is
    // the 16 subtracted in unit().
    constexpr float left = 8.0f;
    constexpr float top = 22.0f;
    constexpr float hitRadius = 12.0f;
    // In graph units, not pixels. A time of zero still takes this much width, so neighbouring
    // nodes do not fall on top of each other.
    constexpr float minimumWidth = 4.0f;
    constexpr int decayNode = 3;
    constexpr int sustainRow = 4;
    constexpr int curvePoints = 24;

    // Node 4 only marks where the plateau ends: nothing there can be dragged.
    constexpr std::array<int, 5> hitOrder { 5, 3, 2, 1, 0 };
    constexpr std::array<int, 5> handleOrder { 0, 1, 2, 3, 5 };

    juce::RangedAudioParameter& parameter (KovaProcessor& processor, const juce::String& id)
    {
        // The id must exist in the processor's parameter layout; the assertion checks this in
        // debug builds only, and the pointer is dereferenced either way.
        auto* p = processor.apvts.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    /** The parameters a node's gesture covers: its own, and for the decay
        node the sustain level as well. */
    template <typename Fn>
    void forNodeParameters (KovaProcessor& processor, int node, Fn&& fn)
    {
        fn (parameter (processor, envIds[(size_t) node]));

        if (node == decayNode)
            fn (parameter (processor, envIds[sustainRow]));
    }
}

const juce::StringArray& envNames()
{
    // Indexed by node number, so the empty entry has to stay at index 4. The word with the
    // accented i is split into two literals because the "da" after the escape would otherwise be
    // read as more hex digits.
    static const juce::StringArray names {
        "Retraso",
        "Ataque",
        juce::String (juce::CharPointer_UTF8 ("Retenci\xc3\xb3n")),
        juce::String (juce::CharPointer_UTF8 ("Ca\xc3\xad" "da")),
        juce::String(),
        "Suelta"
    };

    return names;
}

juce::String sustainName()
{
    return juce::String (juce::CharPointer_UTF8 ("Sost\xc3\xa9n"));
}

EnvGraph::EnvGraph (KovaProcessor& p)
    : processor (p)
{
    // The attachments only listen, so that automation or another control moving a parameter
    // redraws the graph. Drags write through setPlainValue instead.
    for (const auto* id : envIds)
        attachments.push_back (std::make_unique<juce::ParameterAttachment> (
            parameter (processor, id), [this] (float) { repaint(); }, nullptr));

    for (auto& attachment : attachments)
        attachment->sendInitialUpdate();

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

EnvGraph::~EnvGraph()
{
    // A press still held when the editor closes would otherwise leave the
    // host waiting for the end of its gesture.
    endDragGestures();
}

float EnvGraph::unit() const
{
    // Pixels per graph unit: a graph 632 wide has 616 inside its margins, so one unit is 2 pixels.
    // It becomes zero or negative at a width of 16 or less, which mouseDrag checks for.
    return ((float) getWidth() - 16.0f) / 308.0f;
}

float EnvGraph::bottom() const
{
    return (float) getHeight() - 10.0f;
}

float EnvGraph::value (int index) const
{
    return processor.apvts.getRawParameterValue (envIds[(size_t) index])->load();
}

float EnvGraph::segmentWidth (int index, float plainValue) const
{
    const auto i = (size_t) index;
    const auto scale = juce::jlimit (0.0f, 1.0f, plainValue / envMaxTime[i]);
    // The square root gives short times more room. An attack of 0.5 s out of 2 s has scale 0.25
    // and root 0.5, so it takes 0.5 * (56 - 4) + 4 = 30 units instead of 17.
    return (std::sqrt (scale) * (envMaxWidth[i] - minimumWidth) + minimumWidth) * unit();
}

std::array<juce::Point<float>, 6> EnvGraph::computeNodes() const
{
    const auto u = unit();
    const auto base = bottom();
    // Level 1 lies at the top margin and level 0 on the base line.
    const auto sustainY = base - (base - top) * value (sustainRow);

    std::array<juce::Point<float>, 6> nodes;
    // Each x builds on the node before it, so changing one time shifts all later nodes along with
    // it.
    nodes[0] = { left + segmentWidth (0, value (0)), base };
    nodes[1] = { nodes[0].x + segmentWidth (1, value (1)), top };
    nodes[2] = { nodes[1].x + segmentWidth (2, value (2)), top };
    nodes[3] = { nodes[2].x + segmentWidth (3, value (3)), sustainY };
    nodes[4] = { nodes[3].x + envMaxWidth[sustainRow] * u, sustainY };
    nodes[5] = { nodes[4].x + segmentWidth (5, value (5)), base };
    return nodes;
}

int EnvGraph::nodeAt (juce::Point<float> p) const
{
    const auto nodes = computeNodes();
    auto best = hitRadius;
    auto pick = -1;

    for (auto n : hitOrder)
    {
        const auto distance = nodes[(size_t) n].getDistanceFrom (p);

        // Strictly less: a node exactly 12 pixels away is missed, and between equally near nodes
        // the first in hitOrder wins, which is the one further right.
        if (distance < best)
        {
            best = distance;
            pick = n;
        }
    }

    return pick;
}

void EnvGraph::setPlainValue (const juce::String& paramId, float plainValue)
{
    auto& p = parameter (processor, paramId);
    const auto& range = p.getNormalisableRange();
    // The host works with normalised values, so the plain value is first snapped to the
    // parameter's legal steps and then converted to 0 to 1.
    p.setValueNotifyingHost (p.convertTo0to1 (range.snapToLegalValue (plainValue)));
}

void EnvGraph::endDragGestures()
{
    // dragNode still has to name the pressed node here, because it decides which parameters have
    // an open gesture. Clearing it afterwards makes a second call harmless, such as the
    // destructor's after a normal release.
    if (dragNode >= 0)
        forNodeParameters (processor, dragNode, [] (auto& p) { p.endChangeGesture(); });

    dragNode = -1;
}

void EnvGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto n = nodeAt (e.position);

    if (n != hoverNode)
    {
        hoverNode = n;
        repaint();
    }
}

void EnvGraph::mouseExit (const juce::MouseEvent&)
{
    hoverNode = -1;
    repaint();
}

void EnvGraph::mouseDown (const juce::MouseEvent& e)
{
    dragNode = nodeAt (e.position);

    // The decay node opens two gestures, one for its time and one for the sustain level, since
    // dragging it writes both.
    if (dragNode >= 0)
        forNodeParameters (processor, dragNode, [] (auto& p) { p.beginChangeGesture(); });
}

void EnvGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto u = unit();

    // A graph too narrow to have units cannot map a position to a time.
    if (dragNode < 0 || u <= 0.0f)
        return;

    const auto i = (size_t) dragNode;
    const auto nodes = computeNodes();
    // The left end of the dragged segment. It depends only on earlier rows, so it stays put while
    // this node's own value changes.
    const auto prev = dragNode == 0 ? left : nodes[i - 1].x;
    // Undoes segmentWidth: units from the segment's start, less the minimum, as a fraction of the
    // usable width. For an attack node dragged to 30 units, c = 26 / 52 = 0.5, and squaring it
    // gives 2 s * 0.25 = 0.5 s. The limits pin positions beyond either end to zero or full scale.
    const auto c = juce::jlimit (0.0f, 1.0f, ((e.position.x - prev) / u - minimumWidth) / (envMaxWidth[i] - minimumWidth));
    setPlainValue (envIds[i], envMaxTime[i] * c * c);

    if (dragNode == decayNode)
    {
        const auto base = bottom();
        setPlainValue (envIds[sustainRow], juce::jlimit (0.0f, 1.0f, (base - e.position.y) / (base - top)));
    }

    repaint();
}

void EnvGraph::mouseUp (const juce::MouseEvent&)
{
    if (dragNode >= 0)
    {
        endDragGestures();
        repaint();
    }
}

void EnvGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto i = nodeAt (e.position);

    // Resets the node's parameters, for the decay node the sustain level too, each in a gesture of
    // its own. The default is already normalised, so it goes to the host without the conversion in
    // setPlainValue.
    if (i >= 0)
        forNodeParameters (processor, i, [] (auto& p)
        {
            p.beginChangeGesture();
            p.setValueNotifyingHost (p.getDefaultValue());
            p.endChangeGesture();
        });
}

void EnvGraph::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto base = bottom();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (juce::Colour (0x8C0B0605));
    g.fillRoundedRectangle (bounds, 12.0f);
    g.setColour (juce::Colour (0x17FFFFFF));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 12.0f, 1.0f);

    const auto nodes = computeNodes();
    const auto sustain = value (sustainRow);

    if (h - 10.0f > top)
    {
        g.setColour (juce::Colour (0x0FFFFFFF));

        // Guide lines for nodes 0 to 4; the end of the release gets none.
        for (size_t n = 0; n < 5; ++n)
            g.drawVerticalLine (juce::roundToInt (nodes[n].x), top, h - 10.0f);
    }

    if (w - 8.0f > left)
    {
        g.setColour (juce::Colour (0x14FFFFFF));
        g.drawHorizontalLine (juce::roundToInt (h - 10.0f), left, w - 8.0f);
    }

    const auto yOf = [&] (float level) { return base - (base - top) * level; };

    juce::Path curve;
    curve.startNewSubPath (left, base);
    curve.lineTo (nodes[0]);
    curve.lineTo (nodes[1]);
    curve.lineTo (nodes[2]);

    for (int k = 1; k <= curvePoints; ++k)
    {
        const auto s = (float) k / (float) curvePoints;
        // Falls from 1 towards the sustain level. exp (-4.6) is about 0.01, so 99 % of the drop is
        // done at the node: with sustain 0.5 the curve is at about 0.55 halfway and 0.505 at the
        // end. The line to node 4 absorbs the small remainder.
        const auto level = std::exp (-4.6f * s) * (1.0f - sustain) + sustain;
        curve.lineTo (nodes[2].x + (nodes[3].x - nodes[2].x) * s, yOf (level));
    }

    curve.lineTo (nodes[4]);

    for (int k = 1; k <= curvePoints; ++k)
    {
        const auto s = (float) k / (float) curvePoints;
        // The same shape from the sustain level towards zero, ending at about 1 % of that level.
        const auto level = std::exp (-4.6f * s) * sustain;
        curve.lineTo (nodes[4].x + (nodes[5].x - nodes[4].x) * s, yOf (level));
    }

    // The area is closed on a copy, so that the strokes below follow the open curve and do not run
    // along the base line.
    juce::Path fill (curve);
    fill.lineTo (nodes[5].x, base);
    fill.closeSubPath();
    g.setGradientFill (juce::ColourGradient (accentAlpha (0x4C), 0.0f, top, accentAlpha (0x05), 0.0f, h - 10.0f, false));
    g.fillPath (fill);

    const auto stroke = [&] (float width, juce::Colour colour)
    {
        g.setColour (colour);
        g.strokePath (curve, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    // The wide translucent stroke goes first, to form a glow around the thin solid one drawn over
    // it.
    stroke (6.0f, accentAlpha (0x40));
    stroke (2.0f, juce::Colour (accent));

    const auto circle = [] (juce::Point<float> centre, float diameter)
    {
        return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    };

    for (auto n : handleOrder)
    {
        const auto node = nodes[(size_t) n];
        const auto highlighted = n == hoverNode || n == dragNode;

        if (highlighted)
        {
            g.setColour (accentAlpha (0x73));
            g.fillEllipse (circle (node, 18.0f));
        }

        g.setColour (juce::Colour (0xFF1A0C06));
        g.fillEllipse (circle (node, 11.0f));
        g.setColour (highlighted ? juce::Colours::white : juce::Colour (accent));
        g.drawEllipse (circle (node, 11.0f), 2.0f);
    }

    // The end of the plateau gets a smaller dot with no highlight, setting it apart from the nodes
    // that can be dragged.
    g.setColour (juce::Colour (0xFF1A0C06));
    g.fillEllipse (circle (nodes[4], 6.0f));
    g.setColour (accentAlpha (0xB2));
    g.drawEllipse (circle (nodes[4], 6.0f), 1.2f);

    if (hoverNode >= 0 || dragNode >= 0)
    {
        // A dragged node takes precedence over the hovered one, so the label keeps showing the
        // value being changed even when the pointer strays from the node.
        const auto i = dragNode >= 0 ? dragNode : hoverNode;
        auto text = envNames()[i] + "  " + formatEnvelopeTime (value (i));

        if (i == decayNode)
            text << juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")) << sustainName() << " "
                 << juce::roundToInt (sustain * 100.0f) << "%";

        g.setFont (zel::makeFont (10.0f, 1));
        g.setColour (juce::Colours::white);
        g.drawText (text, 12, 6, getWidth() - 24, 14, juce::Justification::centredRight, false);
    }
}

} // namespace kova::ui
