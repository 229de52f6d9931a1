#pragma once


namespace kova
{

/** Three oscillators (two detuned saws and a square) into a four-stage
    ladder low-pass with tanh feedback. */
struct SynthVoice
{
    double sampleRate = 48000.0;
    bool active = false;
    bool gate = false;
    float velocity = 1.0f;
    float ampEnv = 0.0f;
    float filterEnv = 0.0f;
    float phase[3] = { 0.0f, 0.3f, 0.0f };
    float ladder[4] = {};

    // Works out the rate constants for the initial rate.
    SynthVoice() noexcept { prepare (sampleRate); }

    void prepare (double newSampleRate) noexcept;
    void start (float newVelocity) noexcept;
    float render (float frequency, float cutoffExp) noexcept;

    /** n steps at the given frequencies: the outputs, and the level after
        each step (its envelope, as it stays once the voice has ended).
        Returns how many steps the voice stayed active after. */
    int renderBlock (const float* frequency, float cutoffExp, float* out, float* levels, int n) noexcept;

    void stop (bool hard) noexcept;
    float level() const noexcept { return ampEnv; }

private:
    float dt = 1.0f / 48000.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float filterEnvMul = 0.0f;
    float cutoffExpCached = -1.0f;
    float cutoffBase = 0.0f;
};

} // namespace kova
