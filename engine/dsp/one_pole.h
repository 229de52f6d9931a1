#pragma once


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
};

} // namespace kova
