#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kova::ui
{

/** What every drawing routine of the editor marks active things with. */
inline constexpr juce::uint32 accent = 0xFFFF8A4C;

} // namespace kova::ui
