#pragma once


namespace kova
{

/** A sine with a falling pitch sweep, drive and a click. */
struct Voice808
{
    double sampleRate = 48000.0;
    bool active = false;
    bool held = false;
    float velocity = 1.0f;
    float ampEnv = 0.0f;
    float pitchEnv = 0.0f;
    float clickEnv = 0.0f;
    float phase = 0.0f;

    // Works out the rate constants for the initial rate.
    Voice808() noexcept { prepare (sampleRate); }

    void prepare (double newSampleRate) noexcept;
    void start (float newVelocity) noexcept;
    float step (float frequency) noexcept;

    /** n steps at the given frequencies: the outputs, and the level after
        each step (its envelope, as it stays once the voice has ended).
        Returns how many steps the voice stayed active after. */
    int renderBlock (const float* frequency, float* out, float* levels, int n) noexcept;

    void stop (bool hard) noexcept;
    float level() const noexcept { return ampEnv; }

private:
    float dt = 1.0f / 48000.0f;
    float heldMul = 0.0f;
    float releasedMul = 0.0f;
    float pitchMul = 0.0f;
    float clickMul = 0.0f;
};

} // namespace kova
