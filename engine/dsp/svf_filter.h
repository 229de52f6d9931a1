#pragma once

#include "engine/dsp/float_math.h"


namespace kova
{

/** Coefficients of a trapezoidal state-variable filter. */
struct SvfCoefficients
{
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    void setup (float frequency, float q, double sampleRate) noexcept;
};

/** A state-variable filter: coefficients and the two integrator states.
    With default coefficients it outputs 0. */
struct SvfFilter
{
    SvfCoefficients coefficients;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;

    struct Output
    {
        float band;
        float low;
    };

    Output process (float x) noexcept
    {
        const auto& c = coefficients;
        const float d = x - ic2eq;
        const float band = c.a1 * ic1eq + c.a2 * d;
        const float low = ic2eq + c.a2 * ic1eq + c.a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return { band, low };
    }

    void reset() noexcept { ic1eq = ic2eq = 0.0f; }

    /** Settles both states, so that silence brings them to rest at 0. */
    void settleState() noexcept
    {
        ic1eq = settle (ic1eq);
        ic2eq = settle (ic2eq);
    }
};

} // namespace kova
