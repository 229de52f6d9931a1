#pragma once

#include "engine/dsp/float_math.h"


namespace kova
{

/** A one-pole smoother: its state is the low-pass output, the input minus
    the state the high-pass output. */
struct OnePole
{
    float state = 0.0f;
    float coefficient = 0.0f;

    void setup (float frequency, double sampleRate) noexcept;

    float lowPass (float input) noexcept
    {
        state += (input - state) * coefficient;
        return state;
    }

    /** lowPass with the state settled, so that it comes to rest at 0. */
    float lowPassSettling (float input) noexcept
    {
        state = settle (state + (input - state) * coefficient);
        return state;
    }
};

} // namespace kova
