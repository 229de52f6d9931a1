/*
 * Generates the sound of four kinds of voice one sample at a time: a played-back recording, a bank
 * of decaying sine partials, a filtered three-oscillator synth and a sine drum with a falling
 * pitch. Each voice needs prepare first, as it sets the sample rate the later sums depend on, then
 * start for each note. The caller then passes the note or frequency on every sample, so pitch can
 * move while a voice sounds. A voice reports its end by clearing its active flag, mostly from
 * inside the sample call once its level is negligible. A soft stop only begins a fade; a hard stop
 * shortens it or cuts at once.
 */
#include "engine/voice_engine.h"
#include "engine/sample_library.h"

#include <algorithm>

namespace kova
{

namespace
{
    constexpr float pi = 3.1415927f;

    // Time constant of the 60 dB decays: ln (1000).
    constexpr float ln1000 = 6.907755f;

    // Correction that smooths a waveform's jump over one sample on either side of the phase wrap.
    // t is the phase from 0 to 1 and d its step per sample. With d = 0.01, t = 0.005 gives -0.25
    // and t = 0.995 gives 0.25; away from the wrap it is 0.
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

//==============================================================================
void SampleVoice::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Positions count take samples at 44.1 kHz, so at 48000 Hz an untransposed take moves 0.91875
    // positions per output sample.
    rate = 44100.0 / sampleRate;
    active = false;
}

// Keeps the pointers rather than copies, so both takes must outlive the note. The partner may be
// null, in which case no hand-over happens.
void SampleVoice::start (const Sample* take, const Sample* partnerTake, bool fellBack, float velocity, int style) noexcept
{
    const float c = std::clamp (velocity, 0.0f, 1.0f);
    // Full velocity gives 0 dB, 0.5 about -6.4 dB and 0 gives -18 dB. The clamp above also keeps
    // the base of the power from going negative, which would give NaN.
    const float dB = -18.0f * std::pow (1.0f - c, 1.5f);
    gain = 1.35f * decibelsToGain (dB);

    constexpr int shortStyle = 1;
    releaseTime = style == shortStyle ? 0.035f : 0.085f;

    // A long take standing in for a short note lets itself go after 0.32 s.
    autoReleaseAt = (style == shortStyle && fellBack) ? 0.32 * sampleRate : -1.0;

    sample = take;
    partner = partnerTake;
    // No real note matches this value, so the first step must work out the ratios afresh;
    // otherwise a ratio for the previous take's root could survive.
    ratioNote = partnerRatioNote = -1.0e9f;
    pos = partnerPos = 0.0;
    crossfade = 0.0f;
    releaseLevel = releaseMul = 1.0f;
    active = true;
    releasing = false;
    played = 0.0;

    // The hand-over starts 0.12 s before the take ends, but never before 0.18 s.
    crossfadeStart = partner != nullptr ? (double) std::max (take->length - 5292, 7938) : 1.0e18;
    crossfadeStep = (float) (1.0 / (sampleRate * 0.07));
}

// Reads the take, mixes in the partner during or after a hand-over, moves the positions on and
// applies the release last. Requires a start beforehand, as the take is used without a null check.
float SampleVoice::step (float noteNumber) noexcept
{
    // A released voice keeps the pitch it was let go at.
    if (releasing)
        noteNumber = note;
    else
        note = noteNumber;

    if (! sameValue (noteNumber, ratioNote))
    {
        ratioNote = noteNumber;
        // Equal temperament: a take with root 40 played at note 43 runs 2^(3/12), about 1.19
        // times, as fast.
        ratio = std::exp2 (((double) noteNumber - (double) sample->root) / 12.0);
    }

    float out = 0.0f;

    if (crossfade < 1.0f)
        out = sample->readInterpolated (pos) * (1.0f - crossfade);

    if (partner != nullptr)
    {
        if (crossfade > 0.0f)
        {
            if (! sameValue (noteNumber, partnerRatioNote))
            {
                partnerRatioNote = noteNumber;
                partnerRatio = std::exp2 (((double) noteNumber - (double) partner->root) / 12.0);
            }

            const float p = partner->readInterpolated (partnerPos);
            partnerPos += partnerRatio * rate;
            // The weight from before the advance, so that it and the take's share computed above
            // add up to 1.
            const float c = crossfade;

            if (crossfade < 1.0f)
                crossfade = std::min (crossfade + crossfadeStep, 1.0f);

            // There is no second hand-over: when the partner runs out, the voice ends.
            if (partnerPos >= (double) partner->length)
            {
                active = false;
                return 0.0f;
            }

            out += p * c * partnerGain;
        }
        else if (! releasing && pos >= crossfadeStart)
        {
            // The partner enters at the take's own position, but no later than 60 % of its length,
            // which leaves it some sound to play. With 100000 samples and the take at 110000, it
            // enters at 60000.
            partnerPos = std::min (0.6 * (double) partner->length, pos);
            const float a = sample->rmsAt (pos);
            const float b = partner->rmsAt (partnerPos);
            // Matches the partner's loudness to the take's: levels of 0.2 and 0.1 give a gain of
            // 2. A nearly silent partner gets 1, which avoids dividing by almost nothing.
            partnerGain = b > 1.0e-6f ? std::clamp (a / b, 0.15f, 3.0f) : 1.0f;
            // A value above 0 marks the hand-over as under way, so this branch runs once per note
            // and the partner is heard from the next step.
            crossfade = crossfadeStep;
        }
    }

    pos += ratio * rate;

    if (crossfade < 1.0f && pos >= (double) sample->length)
    {
        // The take ended without a hand-over, because there is no partner, the voice was released,
        // or the take is shorter than the earliest hand-over point.
        if (crossfade <= 0.0f)
        {
            active = false;
            return out * gain * releaseLevel;
        }

        // The take ran out in mid-fade, so the partner gets full weight at once and the take is
        // not read past its end.
        crossfade = 1.0f;
    }

    played += 1.0;

    // Counted in output samples, not take positions, so the time does not depend on pitch: 0.32 s
    // is 15360 steps at 48000 Hz. A start value of -1 turns this off.
    if (autoReleaseAt > 0.0 && played >= autoReleaseAt && active && ! releasing)
    {
        releasing = true;
        releaseMul = std::exp (-1.0f / ((float) sampleRate * releaseTime));
    }

    if (releasing)
    {
        releaseLevel *= releaseMul;

        // The fade reaches this floor after about 9.2 time constants, roughly 0.78 s for a
        // releaseTime of 0.085.
        if (releaseLevel < 1.0e-4f)
            active = false;
    }

    return out * gain * releaseLevel;
}

// Only sets the fade's speed; step ends the voice later. A hard stop speeds up a release already
// running, while a second soft stop changes nothing. The level carries on from where it is, so
// there is no jump.
void SampleVoice::stop (bool hard) noexcept
{
    if (! active)
        return;

    if (hard)
    {
        releasing = true;
        releaseMul = std::exp (-1.0f / ((float) sampleRate * 0.012f));
    }
    else if (! releasing)
    {
        releasing = true;
        releaseMul = std::exp (-1.0f / ((float) sampleRate * releaseTime));
    }
}

float SampleVoice::level() const noexcept
{
    const float m = crossfade < 1.0f ? sample->rmsAt (pos) / sample->peakRms : 0.0f;

    // The partner is measured on the take's scale, which partnerGain matched.
    const float p = (partner != nullptr && crossfade > 0.0f)
                        ? partner->rmsAt (partnerPos) / sample->peakRms * partnerGain
                        : 0.0f;

    return std::clamp (((1.0f - crossfade) * m + crossfade * p) * releaseLevel * 1.3f, 0.0f, 1.0f);
}

//==============================================================================
void ModalString::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    active = false;
}

// Works out every partial's pitch ratio, starting amplitude and decay once per note, so that step
// only has to multiply and add.
void ModalString::start (float frequency, float velocity, int stringType) noexcept
{
    active = true;
    type = stringType;

    const bool isShort = type == 3;
    const float B = 0.00008f;
    const float p = isShort ? 0.2f : 0.22f;
    const float s = isShort ? 1.75f : 1.3f - 0.3f * velocity;
    const float T = isShort ? 0.38f : 7.0f;
    const float fb = isShort ? 1700.0f : 4300.0f;
    const float fd = isShort ? 180.0f : 480.0f;
    const float e = isShort ? 2.0f : 1.55f;

    // Low strings ring longer.
    const float h = std::clamp (std::pow (55.0f / frequency, 0.35f), 0.45f, 1.4f);
    const float a = 0.65f * velocity + 0.35f;
    const auto sr = (float) sampleRate;
    const float limit = 0.45f * sr;

    liveCount = 0;

    for (int i = 0; i < numPartials; ++i)
    {
        const auto k = (float) (i + 1);
        // Stretches the higher partials slightly, as stiffness does in a real string: the tenth
        // lies at about 10.04 times the fundamental.
        ratio[i] = std::sqrt (1.0f + B * (k * k)) * k;
        const float pf = ratio[i] * frequency;

        // Partials above the limit would alias. Amplitudes only fall after this, so they stay
        // silent even if the note later slides down.
        if (pf > limit)
            amp[i] = 0.0f;
        else
            amp[i] = a * std::abs (std::sin (k * pi * p)) / std::pow (k, s)
                   * (0.65f * std::abs (std::sin (0.17f * k * pi)) + 0.35f)
                   / ((pf / fb) * (pf / fb) + 1.0f);

        // tau is the time in seconds to fall by 60 dB, shorter for higher partials. The first
        // partial of a ringing 55 Hz string gets about 6.8 s.
        const float tau = std::max (T * h / (std::pow (pf / fd, e) + 1.0f), 0.001f);
        decay[i] = std::exp (-ln1000 / (tau * sr));
        phase[i] = 0.0f;

        if (amp[i] >= 1.0e-6f)
            liveCount = i + 1;
    }

    amp[0] *= 1.25f;
    amp0 = amp[0];

    // The boost came after the loop's test, so the first partial may have become audible only now.
    if (amp[0] >= 1.0e-6f)
        liveCount = std::max (liveCount, 1);
}

float ModalString::step (float frequency) noexcept
{
    const SineSegment* table = sineSegments();
    const auto sr = (float) sampleRate;
    const float limit = 0.45f * sr;
    const float perSample = 1.0f / sr;
    const int n = liveCount;

    // First pass, free of branches so that it runs four partials at a time:
    // phases, table positions and amplitudes. A partial that is skipped
    // (inaudible, or at or above the limit) keeps its phase, weighs 0 in the
    // sum, and keeps its amplitude when it is inaudible.
    int index[numPartials];
    float fraction[numPartials];
    float weight[numPartials];
    float energyTerm[numPartials];

    for (int i = 0; i < n; ++i)
    {
        const float a = amp[i];
        const bool audible = a >= 1.0e-6f;
        const float pf = frequency * ratio[i];
        const bool advances = audible && pf < limit;

        // Below the limit the step is under half a cycle, so one wrap will do.
        float ph = phase[i] + pf * perSample;
        ph = ph >= 1.0f ? ph - 1.0f : ph;
        ph = advances ? ph : phase[i];
        phase[i] = ph;

        // A phase of 0.3 gives 1228.8: segment 1228, and 0.8 of the way along it.
        const float x = ph * 4096.0f;
        const int k = (int) x;
        index[i] = k;
        fraction[i] = x - (float) k;
        weight[i] = advances ? a : 0.0f;

        // A partial pushed over the limit by a rising pitch still decays, so it returns at the
        // right level if the pitch falls again.
        const float decayed = audible ? a * decay[i] : a;
        amp[i] = decayed;
        energyTerm[i] = audible ? decayed : 0.0f;
    }

    // Second pass: the table reads, summed in four interleaved chains so the
    // additions overlap (the order differs from a plain loop only by rounding).
    float sum[4] = {}, energy[4] = {};
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        for (int j = 0; j < 4; ++j)
        {
            const auto& segment = table[index[i + j]];
            sum[j] += (segment.value + segment.slope * fraction[i + j]) * weight[i + j];
            energy[j] += energyTerm[i + j];
        }
    }

    for (; i < n; ++i)
    {
        const auto& segment = table[index[i]];
        sum[0] += (segment.value + segment.slope * fraction[i]) * weight[i];
        energy[0] += energyTerm[i];
    }

    // Partials only ever fade, so the ones past the last audible one are done.
    int live = n;

    while (live > 0 && amp[live - 1] < 1.0e-6f)
        --live;

    liveCount = live;

    if ((energy[0] + energy[1]) + (energy[2] + energy[3]) < 1.0e-5f)
        active = false;

    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

void ModalString::stop (bool hard) noexcept
{
    // The time to fall by 60 dB for the first partial; the one at index 25 gets half of it. The
    // voice stays active until step finds the total amplitude negligible.
    const float t = hard ? 0.012f : (type == 3 ? 0.05f : 0.11f);
    const auto sr = (float) sampleRate;

    // Higher partials die faster, and a stop never lengthens a decay.
    for (int i = 0; i < numPartials; ++i)
        decay[i] = std::min (decay[i], std::exp (-ln1000 / (sr * std::max (t / (1.0f + 0.04f * (float) i), 0.001f))));
}

// Follows the first partial alone, relative to its level at the start of the note.
float ModalString::level() const noexcept
{
    return std::clamp (amp[0] / std::max (amp0, 1.0e-6f), 0.0f, 1.0f);
}

//==============================================================================
void SynthVoice::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    active = false;

    dt = 1.0f / (float) sampleRate;
    attackCoefficient = 1.0f - std::exp (-dt / 0.0015f);
    releaseCoefficient = 1.0f - std::exp (-dt / 0.07f);
    filterEnvMul = std::exp (-dt / 0.22f);
}

// Leaves the amplitude envelope and the oscillator phases as they are, so a retriggered note rises
// from its current level.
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

    // The target falls from 1 to 0.78 as the filter envelope dies away, which gives a held note
    // its decay and sustain.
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

    // The second and third oscillators are detuned by about 10 cents up and 5 cents down, so they
    // beat against the first.
    const float d[3] = { frequency * dt, frequency * 1.006f * dt, frequency * 0.997f * dt };

    for (int i = 0; i < 3; ++i)
        phase[i] = wrapPhase (phase[i] + d[i]);

    const float s0 = 2.0f * phase[0] - 1.0f - polyBlep (phase[0], d[0]);
    const float s1 = 2.0f * phase[1] - 1.0f - polyBlep (phase[1], d[1]);
    // The square also jumps at half a cycle; shifting the phase by 0.5 puts that jump at the wrap,
    // where polyBlep corrects it.
    const float t2 = wrapPhase (phase[2] + 0.5f);
    const float q = (phase[2] < 0.5f ? 1.0f : -1.0f) + polyBlep (phase[2], d[2]) - polyBlep (t2, d[2]);
    const float mix = (s0 + s1) * 0.42f + q * 0.3f;

    // The power is costly, so it is redone only when the setting changes. Settings of 0, 0.5 and 1
    // give 90, about 569 and 3600 Hz.
    if (! sameValue (cutoffExp, cutoffExpCached))
    {
        cutoffExpCached = cutoffExp;
        cutoffBase = 90.0f * std::pow (40.0f, cutoffExp);
    }

    // At the start of a note the envelope multiplies the cutoff by 6 at full velocity and by 3 at
    // velocity 0.
    float cutoff = cutoffBase * ((0.6f * velocity + 0.4f) * filterEnv * 5.0f + 1.0f);
    cutoff = cutoff < 30.0f ? 30.0f : std::min (cutoff, 0.42f * (float) sampleRate);
    const float a = 1.0f - std::exp (cutoff * -6.2831855f * dt);

    // The feedback uses the previous sample's filter output, and tanh keeps the input bounded
    // however strong the resonance gets.
    float x = std::tanh (mix - 1.6f * ladder[3]);

    for (auto& stage : ladder)
    {
        stage += (x - stage) * a;
        x = stage;
    }

    return ladder[3] * ampEnv * (0.5f * velocity + 0.5f) * 1.35f;
}

void SynthVoice::stop (bool hard) noexcept
{
    gate = false;

    if (hard)
    {
        active = false;
        // Zero here also makes the next start clear the filter.
        ampEnv = 0.0f;
    }
}

//==============================================================================
void Voice808::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    active = false;

    dt = 1.0f / (float) sampleRate;
    // The level falls even while the note is held, so a held note ends by itself after roughly
    // 15.7 s.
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
    // The sine begins at its zero crossing, so every hit has the same attack.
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
    // Velocity raises the drive from 1.6 to 2.4. The envelope comes after the tanh, so the fade
    // does not change the distortion.
    const float body = std::tanh (sineLookup (table, phase) * (0.8f * velocity + 1.6f)) * 0.8f * ampEnv;
    const float click = sineLookup (table, std::fmod (3.0f * phase, 1.0f)) * clickEnv * 0.25f;
    return (click + body) * (0.45f * velocity + 0.55f);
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
        // Only switches step to the faster decay; the level itself does not jump.
        held = false;
    }
}

} // namespace kova
