#pragma once

#include "engine/processor.h"
#include "editor/card_tabs.h"
#include "editor/accent.h"
#include "editor/content/scenery.h"
#include "editor/content/string_animation.h"
#include "editor/content/surface_presenter.h"
#include "editor/credits.h"
#include "editor/envelope.h"
#include "editor/keys.h"
#include "editor/knob.h"
#include "editor/style_chips.h"
#include "editor/wheel.h"
#include "framework/shared_gfx.h"

#include <memory>

namespace kova::ui
{

/** The editor's whole surface, always 1200 x 700 design units: every control,
    the glass cards, the credits card and the cached scenery. The editor
    window scales it with one transform, so it is laid out and its images are
    built once. */
class Content : public juce::Component
{
public:
    explicit Content (KovaProcessor& processor);
    ~Content() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the sound knobs (0) or the envelope panel (1). */
    void showTab (int tab);

    /** The per-tick work of the editor's 33 ms timer: the string animation,
        the repaints that keep the keyboard, strips and header current, and
        the poll of the sample library. */
    void tick();

    void paintHeader (juce::Graphics&);
    void drawGlassCard (juce::Graphics&, juce::Rectangle<float> card);

    void handleSettingsMenuResult (int resultId);
    void chooseSamplesFolder();

    /** The folder dialog's answer: the empty file when it was cancelled. */
    void samplesFolderChosen (const juce::File& chosen);

    const juce::Rectangle<float> rightCard { 812.0f, 76.0f, 364.0f, 420.0f };
    const juce::Rectangle<float> bottomCard { 24.0f, 516.0f, 1152.0f, 166.0f };
    const juce::Rectangle<int> stringArea { 30, 60, 770, 450 };
    const juce::Rectangle<int> headerRightArea { 900, 0, 300, 64 };
    const juce::Rectangle<int> presetBoxArea { 456, 14, 288, 36 };

    KovaProcessor& processor;

    StyleChips styleChips;
    Knob toneKnob, driveKnob, compKnob, subKnob, glideKnob, ampKnob;
    HSlider cleanSlider, levelSlider;
    Wheel pitchStrip, modStrip;
    Keys keys;
    CardTabs tabs;
    EnvPanel envPanel;
    std::unique_ptr<Credits> credits;
    std::unique_ptr<juce::FileChooser> folderChooser;
    SurfacePresenter presenter = SurfacePresenter::onScreen();

    juce::Image bassArt;
    juce::Image artShadowWide, artShadowTight, tintedArt;
    juce::Image background2x, blurredBackground;

    float phase = 0.0f;
    float lastLevel = 0.0f;
    int tickCount = 0;
    bool libraryLoadedSeen = false;
    bool libraryLoadingSeen = true;

    /** The preset name at the last slow refresh. A host changes the program
        or restores a state without telling the editor, so the refresh looks
        for a new name itself; the first paint shows the name it starts with. */
    juce::String presetNameSeen = processor.presets.currentName;

private:
    /** The scenery with the glass cards over it, resampled once for the
        drawing's pixel scale: a frame then copies it pixel for pixel. Nothing
        else the surface paints reaches into the cards, so they can be drawn
        before the string and the header. */
    void drawBackdrop (juce::Graphics&);

    juce::Image backdrop, backdropScenery, backdropGlass;
    float backdropScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};

/** One line of text in an area, without an ellipsis. */
void drawLabel (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
                const juce::Font&, juce::Colour, juce::Justification);

/** "C1", "G4", "C♯4": the note's name with its octave, middle C being C4. */
juce::String noteName (int note);

/** The logo mark, defined in a 100 x 100 box and scaled to the area's width. */
void drawLogoMark (juce::Graphics&, juce::Rectangle<float> area);

/** A dark rounded pill with its text centred. */
void drawHeaderPill (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text);

} // namespace kova::ui
