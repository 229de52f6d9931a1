#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kova::ui
{

/** Where the sounding string lies over the bass picture, in design units. */
struct StringGeometry
{
    int string = 0;                 ///< 0 to 3: E, A, D, G
    float fret = 0.0f;              ///< 0 to 20, fractional while a glide moves the pitch
    juce::Point<float> nut, bridge;
    juce::Point<float> fretPoint;   ///< where the vibrating part starts
    float amplitude = 0.0f;         ///< the largest displacement, in design units
};

/** The string and fret that play a note (a pitch in semitones), and how far
    the string swings at a meter level in a playing style (the "style"
    parameter's index). */
StringGeometry stringGeometry (float note, float level, int style);

/** The vibrating part, from the fret point to the bridge: 61 points, open. */
juce::Path stringPath (const StringGeometry& geometry, float phase);

/** Glow, core and fret dot of a string sounding at a meter level. */
void drawVibratingString (juce::Graphics& g, float note, float level, int style, float phase);

/** The animation phase after one more timer tick. The drawing only uses
    sin (1.7 * phase), so the phase is kept within one period of it: an
    ever-growing float would lose its fraction after hours of running and
    freeze the animation after about a week. */
float advanceStringPhase (float phase);

} // namespace kova::ui
