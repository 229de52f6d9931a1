#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kova::ui
{

/** The one colour with which the editor's controls mark what is active or
    highlighted, beside plain white. A constant: the editor's drawing never
    follows the framework's mutable accent pair. */
inline constexpr juce::uint32 accent = 0xFFFF8A4C;

/** The accent with its alpha byte replaced. */
inline juce::Colour accentAlpha (juce::uint8 alpha)
{
    return juce::Colour ((accent & 0x00FFFFFFu) | ((juce::uint32) alpha << 24));
}

} // namespace kova::ui
