/*
 * Renders a decaying sine hit with a short click at its third harmonic. start sets all three
 * envelopes to 1 and step multiplies each by its own factor, so the voice ends by itself once the
 * amplitude falls below 0.0001, even while held.
 */
#include "engine/voices/voice_808.h"
#include "engine/dsp/sine_table.h"
#include "engine/voices/voice_block.h"

#include <cmath>

namespace kova
{

void Voice808::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    active = false;

    dt = 1.0f / (float) sampleRate;
    // With a 1.7 s time constant, a held note lasts about 9.2 * 1.7 = 15.7 s.
    heldMul = std::exp (-dt / 1.7f);
    releasedMul = std::exp (-dt / 0.22f);
    pitchMul = std::exp (-dt / 0.028f);
    clickMul = std::exp (-dt / 0.004f);
}

void Voice808::start (float newVelocity) noexcept
{
    velocity = newVelocity;
    active = held = true;
    ampEnv = pitchEnv = clickEnv = 1.0f;
    phase = 0.0f;
}

float Voice808::step (float frequency) noexcept
{
    ampEnv *= held ? heldMul : releasedMul;
    pitchEnv *= pitchMul;
    clickEnv *= clickMul;

    if (ampEnv < 1.0e-4f)
    {
        active = false;
        return 0.0f;
    }

    // The pitch starts 1.9 times higher and falls to the note.
    phase = wrapPhase (phase + (0.9f * pitchEnv + 1.0f) * frequency * dt);

    const float* table = sineTable();
    // ampEnv scales after the tanh, so the drive stays constant as the note fades.
    const float body = std::tanh (sineLookup (table, phase) * (0.8f * velocity + 1.6f)) * 0.8f * ampEnv;
    // Tripling the phase can pass 1, so fmod brings it back: 0.5 gives 1.5, then 0.5.
    const float click = sineLookup (table, std::fmod (3.0f * phase, 1.0f)) * clickEnv * 0.25f;
    return (click + body) * (0.45f * velocity + 0.55f);
}

int Voice808::renderBlock (const float* frequency, float* out, float* levels, int n) noexcept
{
    return renderVoiceBlock (*this, out, levels, n, [&] (int i) { return step (frequency[i]); },
                             [this] { return ampEnv; }, [this] { return ampEnv; });
}

void Voice808::stop (bool hard) noexcept
{
    if (hard)
    {
        active = false;
        ampEnv = 0.0f;
    }
    else
    {
        held = false;
    }
}

} // namespace kova
