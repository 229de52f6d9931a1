#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace kova
{

/** Exact comparison, for caches keyed by the value they were computed from. */
inline bool sameValue (float a, float b) noexcept
{
    return std::equal_to<float>() (a, b);
}

/** How many of the first n values are the same value as value (as
    sameValue tells), four at a time on SSE2. */
inline int leadingEqual (const float* values, int n, float value) noexcept
{
    int i = 0;

   #if defined (__SSE2__) || defined (_M_X64)
    const auto wanted = _mm_set1_ps (value);

    for (; i + 4 <= n; i += 4)
        if (_mm_movemask_ps (_mm_cmpeq_ps (_mm_loadu_ps (values + i), wanted)) != 0xF)
            break;
   #endif

    while (i < n && sameValue (values[i], value))
        ++i;

    return i;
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
    // Tested on the bits, so that the test is a branch beside the recursion
    // through x rather than a mask in its way.
    if ((std::bit_cast<std::uint32_t> (x) & 0x7FFFFFFFu) < std::bit_cast<std::uint32_t> (1.0e-30f))
        return 0.0f;

    return x;
}

/** 10^(dB / 20), with everything at or below -100 dB counted as silence. */
inline float decibelsToGain (float dB) noexcept
{
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

} // namespace kova
