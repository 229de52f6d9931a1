#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zel::zel_default
{

/** The framework's look for JUCE's own components: colours from the theme
    palette and the accent pair, fonts from the embedded typefaces, a ringed
    knob for rotary sliders, accent-gradient buttons and outlined popup menus.

    Installed on a product's editor only, never as JUCE's default. A change
    of the theme flag or of the accent pair reaches the colour ids through a
    new call of applyThemeColours(); the drawing reads them afresh each time.
*/
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    /** Stores the theme's colours into the colour ids this look sets. */
    void applyThemeColours();

    /** The bold typeface for bold fonts, else the regular one. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    juce::Font getLabelFont (juce::Label&) override;

    /** Always the 270-degree knob; the slider's rotary angles are not used. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

/** Draws the ringed knob in the bounds: ticks lit up to the position (or
    from the centre, when bipolar), a track with its value arc, a shaded cap
    with a rim that brightens on hover, a pointer and a tip. Draws nothing
    when the shorter side is under 10. */
void drawKnob (juce::Graphics&, juce::Rectangle<float> bounds, float position, bool bipolar, bool hover, bool enabled);

} // namespace zel::zel_default
