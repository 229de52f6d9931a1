#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace zel
{

/** The three embedded typefaces, parsed once per lifetime of this singleton.

    Fonts are handed out as new references to these typefaces, so paint code
    can ask for fonts freely on every paint.
*/
class SharedGfx : public juce::DeletedAtShutdown
{
public:
    SharedGfx();
    ~SharedGfx() override;

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr medium;
    juce::Typeface::Ptr bold;

    JUCE_DECLARE_SINGLETON (SharedGfx, false)

private:
    JUCE_DECLARE_NON_COPYABLE (SharedGfx)
};

juce::Typeface::Ptr getMediumTypeface();

/** A font on one of the embedded typefaces: style 1 medium, 2 or more bold,
    anything else regular. The height is in the drawing's own units. */
juce::Font makeFont (float height, int style);

/** The process-wide accent pair; colours are read at drawing time, never
    cached, because the product may overwrite them at any time. */
struct AccentColours
{
    juce::uint32 accent;
    juce::uint32 accent2;
};

AccentColours& accentColours();

struct ThemePalette
{
    juce::uint32 text;
    juce::uint32 textDim;
    juce::uint32 unused3;
    juce::uint32 outline;
    juce::uint32 unused5;
    juce::uint32 unused6;
    juce::uint32 unused7;
    juce::uint32 unused8;
    juce::uint32 unused9;
    juce::uint32 surface;
    juce::uint32 unused11;
    juce::uint32 knobTick;
    juce::uint32 knobTrack;
};

/** True selects the light palette and the light look; the product's editor runs dark. */
extern std::atomic<bool> lightTheme;

const ThemePalette& themePalette();

/** Draws one line, centred vertically in area, with `spacing` extra units
    between glyphs; returns the spaced width. */
float drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, float spacing, juce::Justification justification);

/** Documents/NUBARO/ZEL, created when missing (failure to create is ignored). */
juce::File getFrameworkFolder();

} // namespace zel
