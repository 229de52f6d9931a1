#pragma once


namespace kova
{

/** A plucked string from 56 inharmonic, individually decaying partials: what
    the sampled styles play when there is no take for a note. */
struct ModalString
{
    static constexpr int numPartials = 56;

    /** The string types: a long ring, or the short muted note of Corto. */
    static constexpr int ringingString = 0;
    static constexpr int shortString = 3;

    double sampleRate = 48000.0;
    bool active = false;
    int type = 0;
    float amp0 = 1.0f;
    float amp[numPartials] = {};
    float decay[numPartials] = {};
    float phase[numPartials] = {};
    float ratio[numPartials] = {};

    void prepare (double newSampleRate) noexcept;
    void start (float frequency, float velocity, int stringType) noexcept;
    float step (float frequency) noexcept;

    /** n steps at the given frequencies: the outputs, and the level after
        each step (noVoiceLevel once the voice has ended).
        Returns how many steps the voice stayed active after. */
    int renderBlock (const float* frequency, float* out, float* levels, int n) noexcept;

    void stop (bool hard) noexcept;
    float level() const noexcept;

private:
    // Partials at or past this index are silent for good (their amplitude
    // only falls until the next start), so the step never visits them.
    int liveCount = 0;
};

} // namespace kova
