#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace kova::ui
{

/** The parts of the surface itself that answer a click. */
enum class SurfaceArea
{
    statusLine,
    previousPreset,
    nextPreset,
    presetBox,
    abPill,
    settingsPill
};

struct HitArea
{
    SurfaceArea area;
    juce::Rectangle<float> bounds;   // design units
};

/** In the order they are tested: the first that holds a click takes it, so
    the arrows take the ends of the preset box they lie in. */
inline const std::array<HitArea, 6> hitAreas {{
    { SurfaceArea::statusLine,     { 950.0f, 92.0f, 206.0f, 20.0f } },
    { SurfaceArea::previousPreset, { 456.0f, 14.0f, 34.0f, 36.0f } },
    { SurfaceArea::nextPreset,     { 710.0f, 14.0f, 34.0f, 36.0f } },
    { SurfaceArea::presetBox,      { 456.0f, 14.0f, 288.0f, 36.0f } },
    { SurfaceArea::abPill,         { 1052.0f, 16.0f, 50.0f, 30.0f } },
    { SurfaceArea::settingsPill,   { 1110.0f, 16.0f, 66.0f, 30.0f } }
}};

/** The rectangle of one area. */
inline juce::Rectangle<float> boundsOf (SurfaceArea area)
{
    for (const auto& a : hitAreas)
        if (a.area == area)
            return a.bounds;

    return {};
}

} // namespace kova::ui
