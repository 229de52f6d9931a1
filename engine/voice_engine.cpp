#include "engine/voice_engine.h"
#include "engine/processor.h"
#include "engine/sample_library.h"

#include <algorithm>

namespace kova
{

namespace
{
    constexpr int synthStyle = 3;
    constexpr int style808 = 4;
    constexpr int shortStyle = 1;

    float noteToFrequency (float noteNumber) noexcept
    {
        return 440.0f * std::pow (2.0f, (noteNumber - 69.0f) / 12.0f);
    }

    // Whole note numbers round to nearest with ties to even, as the FPU does.
    int roundToEven (float x) noexcept
    {
        return (int) std::nearbyint (x);
    }

    /** A slot's output as the chain may take it: silent when it is no
        number (a take holding infinities or NaN), and never so large that
        the sum of all slots, or any filter or follower it feeds, could leave
        the float range. The bound lies 60 dB above full scale, so every
        real signal passes untouched. */
    float boundedSource (float x) noexcept
    {
        constexpr float limit = 1000.0f;
        return std::isfinite (x) ? std::clamp (x, -limit, limit) : 0.0f;
    }
}

ChainSettings ChainSettings::make (const ParamSnapshot& s, double sampleRate, int engineStyle) noexcept
{
    ChainSettings c;
    const float dt = 1.0f / (float) sampleRate;
    c.dt = dt;
    c.monoHandling = s.mono || s.legato || s.slide;
    c.pitchCoefficient = 1.0f - std::exp (-dt / std::max (0.45f * s.glide, 0.0005f));
    c.slideStepCoefficient = 1.0f - std::exp (-dt / 0.003f);

    c.gateOn = s.clean > 0.005f && engineStyle < synthStyle;
    c.gateThreshold = decibelsToGain (42.0f * s.clean - 80.0f);
    c.gateAttack = 1.0f - std::exp (-dt / 0.002f);
    c.gateRelease = 1.0f - std::exp (-dt / 0.08f);
    c.smoothing = 1.0f - std::exp (-dt / 0.006f);

    c.compThresholdDb = -6.0f - 24.0f * s.comp;
    c.compSlope = 1.0f - 1.0f / (5.0f * s.comp + 1.0f);
    c.compMakeUp = decibelsToGain (0.3f * c.compSlope * -c.compThresholdDb);
    c.compAttack = 1.0f - std::exp (-dt / 0.004f);
    c.compRelease = 1.0f - std::exp (-dt / 0.12f);

    c.outputGain = decibelsToGain (s.level);

    c.toneHighGain = std::pow (std::max (2.0f * s.tone, 0.02f), 1.4f);
    c.toneLowGain = (0.5f - s.tone) * 0.8f + 1.0f;
    c.synthCutoffExp = std::clamp (0.7f * s.tone + 0.15f, 0.0f, 1.0f);

    c.tubeDrive = 9.0f * s.drive + 1.0f;
    c.diDrive = 7.0f * s.drive + 1.0f;
    c.cleanDrive = 4.0f * s.drive + 1.0f;
    c.cleanBlend = std::min (8.0f * s.drive, 1.0f);
    c.tubeNorm = std::sqrt (c.tubeDrive);

    // Worked out by the same run-time tanh as the signal's, never folded by
    // the compiler, so that silence stays exactly 0 through the tube.
    c.tubeBias = std::tanh (0.18f + 0.0f * s.drive);
    c.diNorm = std::pow (c.diDrive, 0.6f);
    c.cleanNorm = std::pow (c.cleanDrive, 0.75f);

    c.envDecayMul = std::exp (-4.6f * dt / std::max (s.edec, 0.005f));
    c.envReleaseMul = std::exp (-4.6f * dt / std::max (s.erel, 0.005f));
    return c;
}

//==============================================================================
void VoiceEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // The shared sine tables are filled here rather than by the first block.
    sineSegments();

    for (int j = 0; j < numSlots; ++j)
    {
        sampleVoices[j].prepare (sampleRate);
        modalStrings[j].prepare (sampleRate);
        synthVoices[j].prepare (sampleRate);
        voices808[j].prepare (sampleRate);
        slotHeld[j] = false;
    }

    noise.prepare (sampleRate);

    toneLp.setup (700.0f, sampleRate);
    dcBlock.setup (18.0f, sampleRate);
    subLp.setup (140.0f, sampleRate);
    toneLp.state = dcBlock.state = subLp.state = 0.0f;

    tubeLp.coefficients.setup (5200.0f, 0.7f, sampleRate);
    diLp.coefficients.setup (7500.0f, 0.7f, sampleRate);
    lowPeak.coefficients.setup (110.0f, 0.8f, 3.0f, sampleRate);
    midPeak.coefficients.setup (900.0f, 0.9f, 1.8f, sampleRate);
    tubeLp.reset();
    diLp.reset();
    lowPeak.reset();
    midPeak.reset();

    compEnv = 0.0f;
    compGain = 1.0f;
    gateEnv = 0.0f;
    gateGain = 1.0f;
    levelSmooth = 0.0f;
    heldCount = 0;
    gate = false;
    pitch = targetPitch = 40.0f;
    subPhase = bend = mod = vibratoPhase = 0.0f;
    subPitchCached = -1.0e9f;
}

float VoiceEngine::currentLevel() const noexcept
{
    float result = 0.0f;

    for (int j = 0; j < numSlots; ++j)
    {
        if (! isBusy (j))
            continue;

        float v = std::max (voices808[j].ampEnv, synthVoices[j].ampEnv);

        if (modalStrings[j].active)
            v = std::max (v, modalStrings[j].level());

        // std::max keeps its first argument when the second is no number,
        // so a spoilt level curve in a take cannot reach the meter or the sub.
        if (sampleVoices[j].active)
            v = std::max (v, sampleVoices[j].level());

        result = std::max (result, v * envLevel[j]);
    }

    return result;
}

bool VoiceEngine::stepEnvelope (int j, const ParamSnapshot& s, const ChainSettings& c) noexcept
{
    auto& level = envLevel[j];
    auto& stage = envStage[j];
    auto& time = envTime[j];

    switch (stage)
    {
        case 1:
            level = 0.0f;
            time += c.dt;

            if (time < s.edel)
                return false;

            stage = 2;
            time = 0.0f;
            return true;

        case 2:
            if (s.eatk < 0.0015f)
                level = 1.0f;
            else
                level += c.dt / s.eatk;

            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = 3;
                time = 0.0f;
            }
            break;

        case 3:
            level = 1.0f;
            time += c.dt;

            if (time >= s.ehold)
            {
                stage = 4;
                time = 0.0f;
            }
            break;

        case 4:
            level = s.esus + (level - s.esus) * c.envDecayMul;

            if (std::abs (level - s.esus) < 1.0e-4f)
            {
                level = s.esus;
                stage = 5;
            }
            break;

        case 5:
            level += (s.esus - level) * 0.002f;
            break;

        case 6:
            level *= c.envReleaseMul;
            break;

        default:
            break;
    }

    if ((stage == 5 || stage == 6) && level < 1.0e-4f)
        endSlot (j);

    return true;
}

void VoiceEngine::stepGlide (const ParamSnapshot& s, const ChainSettings& c) noexcept
{
    glideTime += c.dt;
    const float x = std::min (glideTime / glideDuration, 1.0f);
    const float shaped = glideFrom + (glideTo - glideFrom) * (x * x) * (3.0f - 2.0f * x);

    int semitone;

    if (x >= 1.0f)
        semitone = roundToEven (glideTo);
    else if (glideTo > glideFrom)
        semitone = (int) std::floor (shaped + 0.02f);
    else
        semitone = (int) std::ceil (shaped - 0.02f);

    if (semitone != glideStep)
    {
        glideStep = semitone;

        // Each fret crossed ticks, in the sampled styles only.
        if (isSampledStyle())
        {
            noise.fretLevel = 1.0f;
            noise.fretGain = (0.5f * lastVelocity + 0.5f) * (s.fret ? 0.05f : 0.022f);
            const float r = noise.draw();
            noise.fretBand.coefficients.setup (2100.0f + 900.0f * r, 2.2f, noise.sampleRate);
        }
    }

    pitch += ((float) semitone - pitch) * c.slideStepCoefficient;

    if (x >= 1.0f)
    {
        noise.slideTarget = 0.0f;

        if (std::abs (pitch - glideTo) < 0.002f)
        {
            pitch = glideTo;
            endGlide();
        }
    }
}

void VoiceEngine::endGlide() noexcept
{
    gliding = false;

    // Slide noise lasts exactly as long as a slide.
    noise.slideTarget = 0.0f;
}

float VoiceEngine::renderSlots (float offset, const ParamSnapshot& s, const ChainSettings& c) noexcept
{
    float total = 0.0f;

    for (int j = 0; j < numSlots; ++j)
    {
        if (! isBusy (j))
            continue;

        if (! stepEnvelope (j, s, c))
            continue;

        if (envLevel[j] <= 0.0f && envStage[j] == 0)
            continue;

        const float note = slotPitch[j] + offset;
        auto& sv = sampleVoices[j];
        auto& ms = modalStrings[j];
        auto& sy = synthVoices[j];
        auto& v8 = voices808[j];

        // Every kind but the sample voice runs at a frequency. The power is
        // only worked out when one of them sounds and the note has moved.
        if ((ms.active || sy.active || v8.active) && ! sameValue (note, frequencyNote[j]))
        {
            frequencyNote[j] = note;
            frequency[j] = noteToFrequency (note);
        }

        const float F = frequency[j];

        float source = sv.active ? sv.step (note) : 0.0f;

        if (ms.active)
            source += 0.62f * ms.step (F);

        source += sy.render (F, c.synthCutoffExp);

        if (v8.active)
            source += 0.9f * v8.step (F);

        total += boundedSource (source) * envLevel[j];
    }

    return total;
}

float VoiceEngine::processChain (float total, float offset, const ParamSnapshot& s, const ChainSettings& c) noexcept
{
    const float* table = sineTable();

    if (c.gateOn)
    {
        const float a = std::abs (total);
        gateEnv += (a - gateEnv) * (a > gateEnv ? c.gateAttack : c.gateRelease);
        const float r = gateEnv / c.gateThreshold;
        const float g = r >= 1.0f ? 1.0f : r * r;
        gateGain += (g - gateGain) * c.smoothing;
        total *= gateGain;
    }

    // The noise bursts are never gated.
    total += noise.render();

    levelSmooth += (currentLevel() - levelSmooth) * c.smoothing;

    // The sub-octave follows the mono pitch and the voices' loudness.
    const float subNote = offset + pitch;

    if (! sameValue (subNote, subPitchCached))
    {
        subPitchCached = subNote;
        subIncrement = 440.0f * std::pow (2.0f, (subNote - 69.0f) / 12.0f) * 0.5f * c.dt;
    }

    subPhase = wrapPhase (subPhase + subIncrement);

    if (s.sub > 0.001f && style != style808)
    {
        subLp.lowPass (sineLookup (table, subPhase));
        total += subLp.state * levelSmooth * s.sub * 0.42f * lastVelocity;
    }

    // Tone tilt around 700 Hz; at tone 0.5 both gains are 1.
    const float low = toneLp.lowPass (total);
    float x = (total - low) * c.toneHighGain + low * c.toneLowGain;

    switch (s.amp)
    {
        case 1:
        {
            float y = (std::tanh (c.tubeDrive * x + 0.18f) - c.tubeBias) / c.tubeNorm * 1.25f;
            y = midPeak.process (lowPeak.process (y));
            x = tubeLp.process (y).low;
            break;
        }

        case 2:
        {
            const float y = std::tanh (c.diDrive * x * 0.8f) / c.diNorm * 1.2f;
            x = diLp.process (y).low;
            break;
        }

        default:
            // Without drive the blend is 0 and the signal passes unchanged.
            if (c.cleanBlend > 0.0f)
            {
                const float y = std::tanh (c.cleanDrive * x) / c.cleanNorm;
                x += (y - x) * c.cleanBlend;
            }
            break;
    }

    const float ax = std::abs (x);
    compEnv += (ax - compEnv) * (ax > compEnv ? c.compAttack : c.compRelease);

    if (s.comp > 0.001f)
    {
        const float e = compEnv + 1.0e-9f;
        const float levelDb = e <= 0.0f ? -100.0f : std::max (20.0f * std::log10 (e), -100.0f);
        const float over = levelDb - c.compThresholdDb;
        const float target = over > 0.0f ? decibelsToGain (c.compSlope * -over) : 1.0f;
        compGain += (target - compGain) * 0.02f;
        x *= c.compMakeUp * compGain;
    }

    x -= dcBlock.lowPass (x);
    x *= c.outputGain;

    if (std::abs (x) > 0.9f)
        x = (x > 0.0f ? 1.0f : -1.0f) * (0.9f + 0.1f * std::tanh ((std::abs (x) - 0.9f) * 10.0f));

    return x;
}

void VoiceEngine::render (float* left, float* right, int numSamples, const ParamSnapshot& s)
{
    const auto c = ChainSettings::make (s, sampleRate, style);

    if (numSamples < 1)
        return;

    const float* table = sineTable();
    const auto bendRange = (float) s.bend;

    for (int i = 0; i < numSamples; ++i)
    {
        if (gliding)
            stepGlide (s, c);
        else
            pitch += (targetPitch - pitch) * c.pitchCoefficient;

        vibratoPhase = wrapPhase (vibratoPhase + 5.3f * c.dt);
        const float offset = sineLookup (table, vibratoPhase) * 0.35f * mod + bendRange * bend;

        if (c.monoHandling)
            slotPitch[monoSlot] = pitch;

        const float x = processChain (renderSlots (offset, s, c), offset, s, c);
        right[i] = x;
        left[i] = x;
    }
}

//==============================================================================
void VoiceEngine::handleNoteOn (int note, float v, const ParamSnapshot& s)
{
    const bool monoHandling = s.mono || s.legato || s.slide;

    // Switching between mono and poly handling starts from silence.
    if (monoHandling != monoMode)
    {
        allNotesOff();
        monoMode = monoHandling;
    }

    lastVelocity = v;
    style = s.style;

    if (! monoHandling)
    {
        // A free slot, else the oldest, released slots before held ones.
        int slot = -1;

        for (int j = 0; j < numSlots && slot < 0; ++j)
            if (! isBusy (j))
                slot = j;

        if (slot < 0)
        {
            slot = 0;
            auto best = 0xffffffffu;

            for (int j = 0; j < numSlots; ++j)
            {
                const auto key = slotAge[j] + (slotHeld[j] ? 0x80000000u : 0u);

                if (key < best || j == 0)
                {
                    best = key;
                    slot = j;
                }
            }
        }

        stopVoice (slot, true);
        slotPitch[slot] = (float) note;
        slotNote[slot] = note;
        slotHeld[slot] = true;
        slotAge[slot] = ++ageCounter;
        noteOn (slot, note, v);

        // The sub-octave and the note meter follow the last note.
        monoSlot = slot;
        targetPitch = pitch = (float) note;
        gate = true;
        return;
    }

    const bool hadHeld = heldCount > 0;
    removeHeldNote (note);

    if (heldCount < maxHeldNotes)
        heldNotes[heldCount++] = note;

    targetPitch = (float) note;

    const bool sampled = isSampledStyle();

    if (hadHeld && (s.slide || s.legato))
    {
        if (s.slide)
        {
            startGlide ((float) note, s);
        }
        else if (s.glide < 0.003f)
        {
            pitch = (float) note;
            endGlide();
        }

        if (s.fret && sampled)
            noise.triggerPick (0.05f);

        // Nothing restarts: a take or a string keeps playing and follows the pitch.
        if (style == synthStyle)
        {
            auto& voice = synthVoices[monoSlot];
            voice.active = voice.gate = true;
            voice.velocity = v;
        }
        else if (style == style808)
        {
            auto& voice = voices808[monoSlot];
            voice.active = voice.held = true;
            voice.velocity = v;
        }
    }
    else
    {
        const float old = pitch;
        monoRetrigger (note, v);
        endGlide();
        pitch = (hadHeld && s.glide >= 0.003f) ? old : (float) note;

        if (hadHeld && s.fret && sampled)
            noise.triggerPick (0.04f);
    }

    gate = true;
}

void VoiceEngine::handleNoteOff (int note, const ParamSnapshot& s)
{
    const bool pickOnRelease = s.fret && isSampledStyle();

    // A key releases what it started: the handling in force at the last
    // note-on, even when the switches have changed since.
    if (! monoMode)
    {
        bool anyHeld = false;

        for (int j = 0; j < numSlots; ++j)
        {
            if (slotHeld[j] && slotNote[j] == note)
            {
                slotHeld[j] = false;
                noteOff (j);
            }

            anyHeld = anyHeld || slotHeld[j];
        }

        gate = anyHeld;

        if (pickOnRelease)
            noise.triggerPick (0.02f);

        return;
    }

    removeHeldNote (note);

    if (heldCount > 0)
    {
        const int newest = heldNotes[heldCount - 1];

        if (newest == roundToEven (targetPitch))
            return;

        targetPitch = (float) newest;

        if (s.slide)
        {
            startGlide ((float) newest, s);

            if (pickOnRelease)
                noise.triggerPick (0.04f);
        }
        else if (s.legato)
        {
            if (s.glide < 0.003f)
            {
                pitch = (float) newest;
                endGlide();
            }

            if (pickOnRelease)
                noise.triggerPick (0.04f);
        }
        else
        {
            const float old = pitch;
            monoRetrigger (newest, lastVelocity);
            pitch = s.glide >= 0.003f ? old : (float) newest;
        }

        return;
    }

    gate = false;
    noteOff (monoSlot);

    if (gliding)
        endGlide();

    if (pickOnRelease)
        noise.triggerPick (0.02f);
}

void VoiceEngine::noteOn (int slot, int note, float v)
{
    envStage[slot] = 1;
    envLevel[slot] = 0.0f;
    envTime[slot] = 0.0f;

    if (style == synthStyle)
    {
        synthVoices[slot].start (v);
        return;
    }

    if (style > synthStyle)
    {
        voices808[slot].start (v);
        return;
    }

    if (library != nullptr)
    {
        const auto pick = library->pickSample (style, note, v, rng, lastPicked);

        if (pick.sample != nullptr)
        {
            sampleVoices[slot].start (pick.sample, pick.partner, pick.fellBack, v, style);
            return;
        }
    }

    startModalString (slot, note, v);
}

void VoiceEngine::startModalString (int slot, int note, float v)
{
    const bool isShort = style == shortStyle;
    modalStrings[slot].start (noteToFrequency ((float) note), v, isShort ? 3 : 0);

    // The string's body thump and pick click.
    const auto sr = noise.sampleRate;
    noise.bodyBand.coefficients.setup (isShort ? 300.0f : 420.0f, 0.7f, sr);
    noise.bodyGain = (isShort ? 0.25f : 0.18f) * v;
    noise.bodyDecay = isShort ? 0.012f : 0.01f;
    noise.pickBand.coefficients.setup (isShort ? 2200.0f : 2600.0f, isShort ? 1.0f : 1.1f, sr);
    noise.pickGain = (isShort ? 0.02f : 0.024f) * v;
    noise.pickDecay = isShort ? 0.008f : 0.012f;
    noise.bodyLevel = noise.pickLevel = 1.0f;
}

void VoiceEngine::noteOff (int slot)
{
    switch (envStage[slot])
    {
        case 0:
            stopVoice (slot, false);
            break;

        case 1:
            // Not sounding yet: nothing to release.
            endSlot (slot);
            break;

        default:
            envStage[slot] = 6;
            break;
    }
}

void VoiceEngine::stopVoice (int slot, bool hard)
{
    sampleVoices[slot].stop (hard);
    modalStrings[slot].stop (hard);
    synthVoices[slot].stop (hard);
    voices808[slot].stop (hard);
}

void VoiceEngine::endSlot (int slot) noexcept
{
    stopVoice (slot, true);
    envStage[slot] = 0;
    envLevel[slot] = 0.0f;

    // At level 0 an idle slot is never rendered again, so a take or string
    // that only began its stop would never finish it and keep the slot busy.
    sampleVoices[slot].active = false;
    modalStrings[slot].active = false;
}

void VoiceEngine::allNotesOff()
{
    for (int j = 0; j < numSlots; ++j)
    {
        endSlot (j);
        slotHeld[j] = false;
    }

    heldCount = 0;
    gate = false;
}

void VoiceEngine::startGlide (float note, const ParamSnapshot& s)
{
    const float d = std::abs (note - pitch);

    if (d < 0.5f)
    {
        pitch = note;
        endGlide();
        return;
    }

    glideFrom = pitch;
    glideTo = note;
    glideTime = 0.0f;

    const float base = s.glide >= 0.02f ? s.glide : 0.12f;
    glideDuration = std::clamp (d / 5.0f, 0.6f, 1.8f) * base;
    gliding = true;
    glideStep = roundToEven (pitch);

    // Slide noise sounds in every style.
    noise.slideTarget = (0.5f * lastVelocity + 0.5f) * (s.fret ? 0.028f : 0.014f);
}

void VoiceEngine::monoRetrigger (int note, float v)
{
    stopVoice (monoSlot, true);
    monoSlot = (monoSlot + 1) % 2;
    stopVoice (monoSlot, true);
    slotPitch[monoSlot] = (float) note;
    noteOn (monoSlot, note, v);
}

void VoiceEngine::removeHeldNote (int note)
{
    int kept = 0;

    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[i] != note)
            heldNotes[kept++] = heldNotes[i];

    heldCount = kept;
}

} // namespace kova
