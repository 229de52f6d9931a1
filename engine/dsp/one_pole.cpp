/*
 * Sets a one-pole coefficient from a corner frequency, capped at 0.45 of the sample rate.
 */
#include "engine/dsp/one_pole.h"

#include <algorithm>
#include <cmath>

namespace kova
{

void OnePole::setup (float frequency, double sampleRate) noexcept
{
    const auto sr = (float) sampleRate;
    coefficient = 1.0f - std::exp (-6.2831855f * std::min (0.45f * sr, frequency) / sr);
}

} // namespace kova
