/*
 * Renders one subtractive voice a sample at a time. start opens the gate, and each render call
 * moves both envelopes, sums three band-limited oscillators and filters them through the ladder.
 * After a soft stop, render itself fades the voice out and clears active. prepare must run again
 * when the sample rate changes, since the envelope factors derive from it.
 */
#include "engine/voices/synth_voice.h"
#include "engine/dsp/float_math.h"
#include "engine/dsp/sine_table.h"
#include "engine/voices/voice_block.h"

#include <algorithm>
#include <cmath>

namespace kova
{

namespace
{
    // Rounds off a jump within one step d of the phase wrap. At t = 0 it returns -1, so a saw at
    // -1 becomes 0, halfway through its jump.
    float polyBlep (float t, float d) noexcept
    {
        if (t < d)
        {
            const float x = t / d;
            return 2.0f * x - x * x - 1.0f;
        }

        if (t > 1.0f - d)
        {
            const float x = (t - 1.0f) / d;
            return x * x + 2.0f * x + 1.0f;
        }

        return 0.0f;
    }
}

void SynthVoice::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    active = false;

    dt = 1.0f / (float) sampleRate;
    attackCoefficient = 1.0f - std::exp (-dt / 0.0015f);
    releaseCoefficient = 1.0f - std::exp (-dt / 0.07f);
    filterEnvMul = std::exp (-dt / 0.22f);
}

void SynthVoice::start (float newVelocity) noexcept
{
    active = gate = true;
    filterEnv = 1.0f;
    velocity = newVelocity;

    // A note that follows one still sounding keeps the filter, so it does not click.
    if (ampEnv < 0.001f)
        std::fill (std::begin (ladder), std::end (ladder), 0.0f);
}

float SynthVoice::render (float frequency, float cutoffExp) noexcept
{
    if (! active)
        return 0.0f;

    // The target sinks with filterEnv from 1.0 to 0.78, which gives a held note its decay.
    if (gate)
        ampEnv += (0.78f + 0.22f * filterEnv - ampEnv) * attackCoefficient;
    else
        ampEnv += (0.0f - ampEnv) * releaseCoefficient;

    filterEnv *= filterEnvMul;

    if (! gate && ampEnv < 1.0e-4f)
    {
        active = false;
        return 0.0f;
    }

    const float d[3] = { frequency * dt, frequency * 1.006f * dt, frequency * 0.997f * dt };

    for (int i = 0; i < 3; ++i)
        phase[i] = wrapPhase (phase[i] + d[i]);

    const float s0 = 2.0f * phase[0] - 1.0f - polyBlep (phase[0], d[0]);
    const float s1 = 2.0f * phase[1] - 1.0f - polyBlep (phase[1], d[1]);
    // The square falls at half phase, so a shifted phase puts that edge at the wrap, and its
    // correction is subtracted.
    const float t2 = wrapPhase (phase[2] + 0.5f);
    const float q = (phase[2] < 0.5f ? 1.0f : -1.0f) + polyBlep (phase[2], d[2]) - polyBlep (t2, d[2]);
    const float mix = (s0 + s1) * 0.42f + q * 0.3f;

    // Keeps the costly pow to samples where the control has changed.
    if (! sameValue (cutoffExp, cutoffExpCached))
    {
        cutoffExpCached = cutoffExp;
        cutoffBase = 90.0f * std::pow (40.0f, cutoffExp);
    }

    float cutoff = cutoffBase * ((0.6f * velocity + 0.4f) * filterEnv * 5.0f + 1.0f);
    // With cutoffExp 1, full velocity and a fresh envelope, 3600 * 6 = 21600 Hz is capped to 20160
    // at 48 kHz.
    cutoff = cutoff < 30.0f ? 30.0f : std::min (cutoff, 0.42f * (float) sampleRate);
    const float a = 1.0f - std::exp (cutoff * -6.2831855f * dt);

    // Feedback uses the previous sample's output, and tanh bounds what enters the ladder.
    float x = std::tanh (mix - 1.6f * ladder[3]);

    for (auto& stage : ladder)
    {
        stage += (x - stage) * a;
        x = stage;
    }

    return ladder[3] * ampEnv * (0.5f * velocity + 0.5f) * 1.35f;
}

int SynthVoice::renderBlock (const float* frequency, float cutoffExp, float* out, float* levels, int n) noexcept
{
    return renderVoiceBlock (*this, out, levels, n, [&] (int i) { return render (frequency[i], cutoffExp); },
                             [this] { return ampEnv; }, [this] { return ampEnv; });
}

void SynthVoice::stop (bool hard) noexcept
{
    gate = false;

    if (hard)
    {
        active = false;
        ampEnv = 0.0f;
    }
}

} // namespace kova
