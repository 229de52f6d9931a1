#pragma once

#include <cmath>
#include <functional>

namespace kova
{

/** Exact comparison, for caches keyed by the value they were computed from. */
inline bool sameValue (float a, float b) noexcept
{
    return std::equal_to<float>() (a, b);
}

/** 10^(dB / 20), with everything at or below -100 dB counted as silence. */
inline float decibelsToGain (float dB) noexcept
{
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

} // namespace kova
