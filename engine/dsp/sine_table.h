#pragma once

#include "engine/dsp/float_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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

/** The phase after numSteps of wrapPhase (phase + step), to the bit: what
    a phase's oscillator does over a block in which nothing reads it.

    Within one binade of the phase, where the floats lie a fixed spacing
    apart, every step adds the same amount: the step rounded to that spacing
    (unless the step lies exactly halfway between two multiples of it, when
    the rounding alternates; the same increment from the phase's neighbour
    tells that case apart). A run of such steps is one multiplication; the
    steps near a binade's top (and the wrap at 1), and those from a phase
    under twice the step, go one at a time. */
inline float advancePhase (float phase, float step, int numSteps) noexcept
{
    while (numSteps > 0)
    {
        const auto bits = std::bit_cast<std::uint32_t> (phase);
        const auto biased = (int) (bits >> 23);

        if (phase >= 2.0f * step && phase < 1.0f && biased > 24)
        {
            const float top = std::bit_cast<float> ((std::uint32_t) (biased + 1) << 23);
            const float spacing = std::bit_cast<float> ((std::uint32_t) (biased - 23) << 23);
            const float increment = (phase + step) - phase;
            const float neighbour = phase + spacing;
            const double room = (double) top - (double) phase - 2.0 * (double) step;

            if (sameBits ((neighbour + step) - neighbour, increment) && room > 0.0)
            {
                // A phase the step no longer moves stays where it is.
                if (sameValue (increment, 0.0f))
                    return phase;

                const auto run = (int) std::min ((double) numSteps, std::floor (room / (double) increment));

                if (run > 0)
                {
                    phase = (float) ((double) phase + (double) run * (double) increment);
                    numSteps -= run;
                    continue;
                }
            }
        }

        phase = wrapPhase (phase + step);
        --numSteps;
    }

    return phase;
}

} // namespace kova
