#pragma once

#include <cmath>

namespace kova
{

/** The process-wide table of 4097 sine values over one cycle (the last entry
    repeats the first, so interpolation at index 4095 has a right neighbour).
    Filled on the first call, from whichever thread makes it. */
const float* sineTable();

/** The sine table as 4096 segments, each an entry and the step to the next,
    so that an interpolated read is a single load; the reads give exactly the
    values of sineLookup. */
struct SineSegment
{
    float value;
    float slope;
};

const SineSegment* sineSegments();

/** Linear interpolation in the sine table; phase must lie in [0, 1). */
inline float sineLookup (const float* table, float phase) noexcept
{
    const float x = phase * 4096.0f;
    const int i = (int) x;
    return table[i] + (table[i + 1] - table[i]) * (x - (float) i);
}

/** Keeps an oscillator phase in [0, 1) after an increment. One subtraction is
    enough for any frequency below the sample rate; anything faster is wrapped
    by its whole part so that table reads can never leave the table. */
inline float wrapPhase (float phase) noexcept
{
    if (phase >= 1.0f)
    {
        phase -= 1.0f;

        if (phase >= 1.0f)
            phase -= std::floor (phase);
    }

    return phase;
}

} // namespace kova
