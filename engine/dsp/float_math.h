#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

namespace kova
{

/** Exact comparison, for caches keyed by the value they were computed from. */
inline bool sameValue (float a, float b) noexcept
{
    return std::equal_to<float>() (a, b);
}

/** Identity of two floats to the bit, telling +0 from -0. */
inline bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

/** True for +0 only: the value a decayed state holds once silence passes
    through it unchanged (a -0 state still turns into +0). */
inline bool isPositiveZero (float x) noexcept
{
    return std::bit_cast<std::uint32_t> (x) == 0u;
}

/** A decaying state as it is kept: anything under 1e-30 (600 dB below full
    scale) is +0. A state that steps towards 0 by a fraction of itself stalls
    where that fraction underflows; settled, it comes to rest at exactly 0. */
inline float settle (float x) noexcept
{
    return std::abs (x) < 1.0e-30f ? 0.0f : x;
}

/** 10^(dB / 20), with everything at or below -100 dB counted as silence. */
inline float decibelsToGain (float dB) noexcept
{
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

} // namespace kova
