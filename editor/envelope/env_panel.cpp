/*
 * Ties each envelope knob to its parameter by a fixed index into the id and name tables, then
 * stacks the graph above one row of knobs. The sustain knob shows a level as a percentage, while
 * the other five show times.
 */
#include "editor/envelope/env_panel.h"

#include "editor/envelope/envelope_time.h"

namespace kova::ui
{

namespace
{
    constexpr float knobDiameter = 36.0f;
    constexpr int graphHeight = 128;
    constexpr int knobTop = 136;
    constexpr int knobHeight = 70;
}

EnvPanel::EnvPanel (KovaProcessor& p)
    : graph (p),
      delayKnob (p, envIds[0], envNames()[0], formatEnvelopeTime, knobDiameter),
      attackKnob (p, envIds[1], envNames()[1], formatEnvelopeTime, knobDiameter),
      holdKnob (p, envIds[2], envNames()[2], formatEnvelopeTime, knobDiameter),
      decayKnob (p, envIds[3], envNames()[3], formatEnvelopeTime, knobDiameter),
      sustainKnob (p, envIds[4], sustainName(), [] (float level) { return formatPercent (level); }, knobDiameter),
      releaseKnob (p, envIds[5], envNames()[5], formatEnvelopeTime, knobDiameter)
{
    addAndMakeVisible (graph);

    for (auto* knob : knobs())
        addAndMakeVisible (*knob);
}

EnvPanel::~EnvPanel() = default;

std::array<Knob*, 6> EnvPanel::knobs()
{
    return { &delayKnob, &attackKnob, &holdKnob, &decayKnob, &sustainKnob, &releaseKnob };
}

void EnvPanel::resized()
{
    graph.setBounds (0, 0, getWidth(), graphHeight);

    // Integer division leaves any remainder free at the right edge: a width of 400 gives cells of
    // 66, which cover 396 pixels.
    const auto cell = getWidth() / 6;
    int i = 0;

    for (auto* knob : knobs())
        knob->setBounds (cell * i++, knobTop, cell, knobHeight);
}

} // namespace kova::ui
