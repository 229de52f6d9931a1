/*
 * Draws the sounding string as a moving wave. Note, level and style become a geometry of end
 * points, fret point and amplitude; geometry and phase become a path; the path is stroked twice, a
 * wide glow under a thin core, with a dot at the fret. The caller keeps the phase between frames.
 */
#include "editor/content/string_animation.h"
#include "editor/accent.h"
#include "editor/content/string_geometry.h"

#include <cmath>

namespace kova::ui
{

namespace
{

constexpr float openStrings[] = { 28.0f, 33.0f, 38.0f, 43.0f };

// The horizontal run from the nut to the bridge.
constexpr float scaleLength = 401.67957f;

constexpr float phaseStep = 0.9f;
constexpr float phaseFrequency = 1.7f;
constexpr float phasePeriod = (float) (6.283185307179586 / 1.7);

} // namespace

StringGeometry stringGeometry (float note, float level, int style)
{
    StringGeometry s;
    // The switch comes half a semitone below the next open note: 42.6 picks string 3, and its fret
    // of -0.4 is raised to 0.
    s.string = note >= 42.5f ? 3 : note >= 37.5f ? 2 : note >= 32.5f ? 1 : 0;
    s.fret = juce::jlimit (0.0f, 20.0f, note - openStrings[s.string]);

    const auto q = fretFraction (s.fret);
    s.nut = stringNutEnd (s.string);
    s.bridge = stringBridgeEnd (s.string);
    s.fretPoint = { s.nut.x - scaleLength * q, s.nut.y + (s.bridge.y - s.nut.y) * q };
    // Level 0.5 gives 0.7 * 3.5 = 2.45 units, or 1.26 in style 1; above about 0.71 it stays at the
    // full value.
    s.amplitude = (style == 1 ? 1.8f : 3.5f) * juce::jmin (1.4f * level, 1.0f);
    return s;
}

juce::Path stringPath (const StringGeometry& geometry, float phase)
{
    const auto d = geometry.bridge - geometry.fretPoint;
    const auto length = std::hypot (d.x, d.y);
    const juce::Point<float> normal (-d.y / length, d.x / length);

    juce::Path path;

    for (int i = 0; i <= 60; ++i)
    {
        const auto s = (float) i / 60.0f;
        // The first sine holds both ends still; the 2 * s term shifts the phase along the string,
        // so the wave travels.
        const auto displacement = std::sin (3.14159f * s) * geometry.amplitude
                                * std::sin (phaseFrequency * phase + 2.0f * s);
        const auto point = geometry.fretPoint + d * s + normal * displacement;

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}

void drawVibratingString (juce::Graphics& g, float note, float level, int style, float phase)
{
    const auto geometry = stringGeometry (note, level, style);
    const auto path = stringPath (geometry, phase);
    const auto accentColour = juce::Colour (accent);
    const auto base = style >= 3 ? accentColour : juce::Colour (0xFFFFD0B0);

    g.setColour (accentColour.withAlpha (juce::jmin (2.0f * level, 1.0f) * 0.28f));
    g.strokePath (path, juce::PathStrokeType (7.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (base.withAlpha (juce::jmin (2.5f * level, 1.0f) * 0.9f));
    g.strokePath (path, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (accentColour.withAlpha (juce::jmin (2.0f * level, 1.0f) * 0.8f));
    g.fillEllipse (geometry.fretPoint.x - 4.0f, geometry.fretPoint.y - 4.0f, 8.0f, 8.0f);
}

float advanceStringPhase (float phase)
{
    phase += phaseStep;
    // Taking off a full period leaves the sine unchanged and keeps the phase small; one
    // subtraction is enough, as the step of 0.9 is below the period of about 3.70.
    return phase >= phasePeriod ? phase - phasePeriod : phase;
}

} // namespace kova::ui
