#pragma once

#include "editor/envelope/env_graph.h"
#include "editor/knob.h"

#include <array>

namespace kova::ui
{

/** The envelope tab: the graph on top and a small knob for each of the six
    envelope parameters under it. */
class EnvPanel : public juce::Component
{
public:
    explicit EnvPanel (KovaProcessor&);
    ~EnvPanel() override;

    void resized() override;

    EnvGraph graph;
    Knob delayKnob;
    Knob attackKnob;
    Knob holdKnob;
    Knob decayKnob;
    Knob sustainKnob;
    Knob releaseKnob;

private:
    std::array<Knob*, 6> knobs();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvPanel)
};

} // namespace kova::ui
