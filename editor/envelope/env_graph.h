#pragma once

#include "engine/processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace kova::ui
{

/** The six envelope rows, indexed 0..5 in parameter order: delay, attack,
    hold, decay, sustain level, release. */
inline constexpr std::array<const char*, 6> envIds { "edel", "eatk", "ehold", "edec", "esus", "erel" };

/** Full scale of each row: seconds, and for the sustain row the level 1. */
inline constexpr std::array<float, 6> envMaxTime { 2.0f, 2.0f, 3.0f, 6.0f, 1.0f, 3.0f };

/** Each segment's width at full scale, in graph units; they add up to the
    graph's 308-unit inner width. The sustain plateau is always this wide. */
inline constexpr std::array<float, 6> envMaxWidth { 40.0f, 56.0f, 44.0f, 70.0f, 34.0f, 64.0f };

/** The rows' names as the graph's label shows them; the sustain row's is
    empty because its node can never be hovered or dragged. */
const juce::StringArray& envNames();

/** The sustain level's caption, shared by the decay label and its knob. */
juce::String sustainName();

/** The delay-attack-hold-decay-sustain-release shape drawn from the current
    parameter values, with draggable nodes for the five times and, on the
    decay node, the sustain level. */
class EnvGraph : public juce::Component
{
public:
    explicit EnvGraph (KovaProcessor&);
    ~EnvGraph() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The on-screen width of row index's segment for a plain value. */
    float segmentWidth (int index, float plainValue) const;

    /** Node 0 end of delay, 1 attack peak, 2 end of hold, 3 end of decay,
        4 end of the sustain plateau, 5 end of release; from the values now. */
    std::array<juce::Point<float>, 6> computeNodes() const;

    /** The draggable node nearest to p within 12 px, or -1. */
    int nodeAt (juce::Point<float> p) const;

    /** Writes a plain value to the host, inside whatever gesture is open. */
    void setPlainValue (const juce::String& paramId, float plainValue);

    KovaProcessor& processor;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
    int hoverNode = -1;
    int dragNode = -1;

private:
    float unit() const;
    float bottom() const;
    float value (int index) const;
    void endDragGestures();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvGraph)
};

} // namespace kova::ui
