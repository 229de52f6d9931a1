#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Where the bass picture sits on the surface and where the animated string
// runs over it, in design units. The picture is drawn to these numbers, so
// the vibrating string always lies on a drawn string and its fret dot on a
// drawn fret.
namespace kova::ui
{

inline constexpr float bassArtX = 118.0f;
inline constexpr float bassArtY = 84.0f;
inline constexpr float bassArtWidth = 560.0f;

// Strings 0 to 3 are E, A, D and G.
inline constexpr int bassStringCount = 4;
inline constexpr int bassFretCount = 20;

inline juce::Point<float> stringNutEnd (int string) noexcept
{
    return { 582.38074f, 84.0f + 0.39188245f * (151.0f + 9.0f * (float) string) };
}

inline juce::Point<float> stringBridgeEnd (int string) noexcept
{
    return { 180.70119f, 84.0f + 0.39188245f * (715.0f + 25.5f * (float) string) };
}

// Distance of a (possibly fractional) fret from the nut, as a fraction of
// the string's length.
inline float fretFraction (float fret) noexcept
{
    return 1.0f - std::pow (2.0f, -fret / 12.0f);
}

// A design point as a pixel of the bass picture, given the picture's width.
inline juce::Point<float> toBassArtPixels (juce::Point<float> design, int pictureWidth) noexcept
{
    const auto pixelsPerUnit = (float) pictureWidth / bassArtWidth;
    return { (design.x - bassArtX) * pixelsPerUnit, (design.y - bassArtY) * pixelsPerUnit };
}

} // namespace kova::ui
