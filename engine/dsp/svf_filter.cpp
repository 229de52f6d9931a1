/*
 * Derives the state-variable filter's coefficients, with the frequency held between 10 Hz and 0.45
 * of the rate, where tan stays finite.
 */
#include "engine/dsp/svf_filter.h"

#include <algorithm>
#include <cmath>

namespace kova
{

void SvfCoefficients::setup (float frequency, float q, double sampleRate) noexcept
{
    const auto sr = (float) sampleRate;
    const float f = frequency < 10.0f ? 10.0f : std::min (frequency, 0.45f * sr);

    g = std::tan (f * 3.1415927f / sr);
    k = 1.0f / q;
    a1 = 1.0f / ((k + g) * g + 1.0f);
    a2 = a1 * g;
    a3 = a2 * g;
}

} // namespace kova
