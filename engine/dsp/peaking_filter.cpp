/*
 * Turns a centre frequency, q and decibel gain into biquad coefficients, already divided by a0.
 */
#include "engine/dsp/peaking_filter.h"

#include <cmath>

namespace kova
{

void PeakingCoefficients::setup (float frequency, float q, float gainDb, double sampleRate) noexcept
{
    // At 0 dB A is 1, numerator and denominator match, and the signal passes unchanged.
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float w0 = frequency * 6.2831855f / (float) sampleRate;
    const float alpha = std::sin (w0) / (2.0f * q);
    const float a0 = 1.0f + alpha / A;

    b0 = (1.0f + alpha * A) / a0;
    b1 = -2.0f * std::cos (w0) / a0;
    a1 = b1;
    b2 = (1.0f - alpha * A) / a0;
    a2 = (1.0f - alpha / A) / a0;
}

} // namespace kova
