#pragma once

#include "engine/dsp/float_math.h"


namespace kova
{

/** Normalised biquad coefficients of a peaking equaliser; the defaults pass
    the signal through. */
struct PeakingCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    void setup (float frequency, float q, float gainDb, double sampleRate) noexcept;
};

/** A peaking equaliser in direct form I. */
struct PeakingFilter
{
    PeakingCoefficients coefficients;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;

    float process (float x) noexcept
    {
        const auto& c = coefficients;
        const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    /** Settles the states, so that silence brings them to rest at 0. */
    void settleState() noexcept
    {
        x1 = settle (x1);
        x2 = settle (x2);
        y1 = settle (y1);
        y2 = settle (y2);
    }
};

} // namespace kova
