/*
 * Builds the surface's controls and switches the right card between its two panels. The
 * constructor adds the children, then sets the size, which runs the layout and renders the
 * scenery. Later tab presses reach showTab through the callback set here.
 */
#include "editor/content.h"

#include <BinaryData.h>

namespace kova::ui
{

Content::Content (KovaProcessor& p)
    : processor (p),
      styleChips (p),
      toneKnob (p, "tone", "Tono", formatPercent, 70.0f),
      driveKnob (p, "drive", "Drive", formatPercent, 70.0f),
      compKnob (p, "comp", "Compresor", formatPercent, 70.0f),
      subKnob (p, "sub", "Sub", formatPercent, 70.0f),
      glideKnob (p, "glide", "Glide", formatGlide, 70.0f),
      ampKnob (p, "amp", "Amp", formatAmp, 70.0f),
      cleanSlider (p, "clean", "Limpieza", formatClean, false),
      levelSlider (p, "level", "Volumen", formatLevel, true),
      pitchStrip ("Pitch", &p.pitchWheel, true),
      modStrip ("Mod", &p.modWheel, false),
      keys (p),
      envPanel (p)
{
    addAndMakeVisible (tabs);
    // Added hidden, matching the tab switch's initial index of 0.
    addChildComponent (envPanel);
    tabs.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    tabs.onChange = [this] (int tab) { showTab (tab); };

    bassArt = juce::ImageCache::getFromMemory (BinaryData::bass_art_png, BinaryData::bass_art_pngSize);

    for (auto* child : std::initializer_list<juce::Component*> { &styleChips, &toneKnob, &driveKnob, &compKnob,
                                                                 &subKnob, &glideKnob, &ampKnob, &cleanSlider,
                                                                 &levelSlider, &pitchStrip, &modStrip, &keys })
        addAndMakeVisible (child);

    // Added after the other children, so the credits card lies in front of them when shown.
    credits = std::make_unique<Credits> (processor);
    addChildComponent (credits.get());

    // The scenery covers every pixel: what lies beneath needs no painting.
    setOpaque (true);
    // Must stay last: it calls resized() at once, which dereferences credits and draws from
    // bassArt.
    setSize (1200, 700);
}

Content::~Content() = default;

void Content::showTab (int tab)
{
    // Also set here for callers other than the switch itself. Assigning it does not trigger
    // onChange, so the callback cannot recurse.
    tabs.current = tab;
    tabs.repaint();

    for (auto* knob : { &toneKnob, &driveKnob, &compKnob, &subKnob, &glideKnob, &ampKnob })
        knob->setVisible (tab == 0);

    envPanel.setVisible (tab == 1);
}

} // namespace kova::ui
