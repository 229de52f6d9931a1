#pragma once

#include <cmath>

namespace kova
{

/** The equal-tempered frequency of a (fractional) MIDI note, A4 = 440 Hz. */
inline float noteToFrequency (float noteNumber) noexcept
{
    return 440.0f * std::pow (2.0f, (noteNumber - 69.0f) / 12.0f);
}

} // namespace kova
