/*
 * Turns key presses and releases into voice starts, releases and pitch moves. A note-on fixes the
 * style and the handling, then a poly note takes a slot of its own, while mono notes go through a
 * list of held keys, newest last, and either restart a voice or bend the sounding one. Both ways
 * of starting meet in noteOn, which picks the kind of voice by style. A slide is set up by
 * startGlide and advanced by stepGlide, one c.dt per call, until endGlide clears it.
 */
#include "engine/voice_engine.h"
#include "engine/dsp/note_frequency.h"
#include "engine/sample_library.h"

#include <algorithm>
#include <cmath>

namespace kova
{

namespace
{
    // Whole note numbers round to nearest with ties to even, as the FPU does.
    int roundToEven (float x) noexcept
    {
        // In the default rounding mode 42.5 gives 42 and 43.5 gives 44.
        return (int) std::nearbyint (x);
    }

    // Glide times below this jump to the note rather than glide.
    constexpr float shortestGlide = 0.003f;
}

void VoiceEngine::handleNoteOn (int note, float v, const ParamSnapshot& s)
{
    const bool monoHandling = s.mono || s.legato || s.slide;

    // Switching between mono and poly handling starts from silence.
    if (monoHandling != monoMode)
    {
        // This also forgets the held keys and slots, which the other handling does not keep up to
        // date.
        allNotesOff();
        monoMode = monoHandling;
    }

    // Kept for a return to an older key, which brings no velocity of its own, and for the slide
    // and fret noise levels.
    lastVelocity = v;
    style = styleFromIndex (s.style);

    if (monoHandling)
        handleMonoNoteOn (note, v, s);
    else
        handlePolyNoteOn (note, v);

    gate = true;
}

int VoiceEngine::pickPolySlot() const noexcept
{
    // A free slot, else the oldest, released slots before held ones.
    for (int j = 0; j < numSlots; ++j)
        if (! isBusy (j))
            return j;

    int slot = 0;
    auto best = 0xffffffffu;

    for (int j = 0; j < numSlots; ++j)
    {
        // The top bit puts held slots behind released ones: a released slot of age 7 has key 7 and
        // is taken before a held one of age 3, whose key is 0x80000003.
        const auto key = slotAge[j] + (slotHeld[j] ? 0x80000000u : 0u);

        if (key < best || j == 0)
        {
            best = key;
            slot = j;
        }
    }

    return slot;
}

void VoiceEngine::handlePolyNoteOn (int note, float v)
{
    const int slot = pickPolySlot();
    stopVoice (slot, true);
    slotPitch[slot] = (float) note;
    slotNote[slot] = note;
    slotHeld[slot] = true;
    slotAge[slot] = ++ageCounter;
    noteOn (slot, note, v);

    // The sub-octave and the note meter follow the last note.
    monoSlot = slot;
    targetPitch = pitch = (float) note;
}

void VoiceEngine::handleMonoNoteOn (int note, float v, const ParamSnapshot& s)
{
    // Read before the removal, so striking the only held key again still counts as playing over a
    // held note.
    const bool hadHeld = heldCount > 0;
    removeHeldNote (note);

    // With the list full the note still plays, but it cannot be returned to later.
    if (heldCount < maxHeldNotes)
        heldNotes[heldCount++] = note;

    targetPitch = (float) note;

    const bool sampled = isSampledStyle (style);

    // A voice restarts for the first key down, and for each key when neither slide nor legato is
    // on.
    if (! hadHeld || ! (s.slide || s.legato))
    {
        const float old = pitch;
        monoRetrigger (note, v);
        endGlide();
        // With a glide time the new note begins at the old pitch: 40 followed by 45 leaves pitch
        // at 40 and targetPitch at 45.
        pitch = (hadHeld && s.glide >= shortestGlide) ? old : (float) note;

        if (hadHeld && s.fret && sampled)
            noise.triggerPick (0.04f);

        return;
    }

    // Without slide, a glide of 0.003 or longer takes neither branch: pitch stays where it is and
    // only targetPitch has moved.
    if (s.slide)
    {
        startGlide ((float) note, s);
    }
    else if (s.glide < shortestGlide)
    {
        pitch = (float) note;
        endGlide();
    }

    if (s.fret && sampled)
        noise.triggerPick (0.05f);

    // Nothing restarts: a take or a string keeps playing and follows the pitch.
    if (style == Style::synth)
    {
        auto& voice = synthVoices[monoSlot];
        voice.active = voice.gate = true;
        voice.velocity = v;
    }
    else if (style == Style::drum808)
    {
        auto& voice = voices808[monoSlot];
        voice.active = voice.held = true;
        voice.velocity = v;
    }
}

void VoiceEngine::handleNoteOff (int note, const ParamSnapshot& s)
{
    // A key releases what it started: the handling in force at the last
    // note-on, even when the switches have changed since.
    if (monoMode)
    {
        handleMonoNoteOff (note, s);
        return;
    }

    bool anyHeld = false;

    for (int j = 0; j < numSlots; ++j)
    {
        // The search does not stop at the first match, so a key struck twice releases both of its
        // slots.
        if (slotHeld[j] && slotNote[j] == note)
        {
            slotHeld[j] = false;
            noteOff (j);
        }

        anyHeld = anyHeld || slotHeld[j];
    }

    gate = anyHeld;

    if (s.fret && isSampledStyle (style))
        noise.triggerPick (0.02f);
}

void VoiceEngine::handleMonoNoteOff (int note, const ParamSnapshot& s)
{
    const bool pickOnRelease = s.fret && isSampledStyle (style);
    removeHeldNote (note);

    if (heldCount == 0)
    {
        gate = false;
        noteOff (monoSlot);

        if (gliding)
            endGlide();

        if (pickOnRelease)
            noise.triggerPick (0.02f);

        return;
    }

    // The newest key still held takes over, unless it is already playing.
    const int newest = heldNotes[heldCount - 1];

    // With 40 and then 43 held, releasing 40 changes nothing, while releasing 43 goes back to 40.
    if (newest == roundToEven (targetPitch))
        return;

    targetPitch = (float) newest;

    if (s.slide || s.legato)
    {
        if (s.slide)
        {
            startGlide ((float) newest, s);
        }
        else if (s.glide < shortestGlide)
        {
            pitch = (float) newest;
            endGlide();
        }

        if (pickOnRelease)
            noise.triggerPick (0.04f);

        return;
    }

    const float old = pitch;
    monoRetrigger (newest, lastVelocity);
    pitch = s.glide >= shortestGlide ? old : (float) newest;
}

//==============================================================================
void VoiceEngine::noteOn (int slot, int note, float v)
{
    envelopes[slot].start();

    if (style == Style::synth)
    {
        synthVoices[slot].start (v);
        return;
    }

    if (style == Style::drum808)
    {
        voices808[slot].start (v);
        return;
    }

    // Without a library, or when it has no sample for the note, the modelled string below plays
    // instead.
    if (library != nullptr)
    {
        const auto pick = library->pickSample ((int) style, note, v, rng, lastPicked);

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
    const bool isShort = style == Style::corto;
    modalStrings[slot].start (noteToFrequency ((float) note), v, isShort ? ModalString::shortString : ModalString::ringingString);

    // The string's body thump and pick click.
    const auto sr = noise.sampleRate;
    // The slots share one noise generator, so a new string takes over the bands, gains and decays
    // of the one before.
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
    auto& envelope = envelopes[slot];

    switch (envelope.stage)
    {
        case EnvelopeStage::idle:
            stopVoice (slot, false);
            break;

        case EnvelopeStage::delay:
            // Not sounding yet: nothing to release.
            endSlot (slot);
            break;

        default:
            // Only the stage changes; the voice is not stopped here, so that the envelope can fade
            // it.
            envelope.stage = EnvelopeStage::release;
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
    envelopes[slot].stage = EnvelopeStage::idle;
    envelopes[slot].level = 0.0f;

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

void VoiceEngine::monoRetrigger (int note, float v)
{
    stopVoice (monoSlot, true);
    // Mono notes alternate between slots 0 and 1, so a new note does not start in the slot that
    // was just stopped. A slot left over from poly handling is brought into that pair by the
    // remainder.
    monoSlot = (monoSlot + 1) % 2;
    stopVoice (monoSlot, true);
    slotPitch[monoSlot] = (float) note;
    noteOn (monoSlot, note, v);
}

void VoiceEngine::removeHeldNote (int note)
{
    int kept = 0;

    // Compacts the list in place and keeps its order, which the return to the newest key relies
    // on. kept never passes i, so no unread entry is overwritten.
    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[i] != note)
            heldNotes[kept++] = heldNotes[i];

    heldCount = kept;
}

//==============================================================================
void VoiceEngine::startGlide (float note, const ParamSnapshot& s)
{
    const float d = std::abs (note - pitch);

    // Under half a semitone there is no fret to cross, so the pitch jumps.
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
    // Time grows with distance within limits: at a base of 0.12 s, 5 semitones take 0.12 s and 12
    // take 0.216 s, as 2.4 is cut to 1.8. The lower limits keep the duration above 0, which
    // stepGlide divides by.
    glideDuration = std::clamp (d / 5.0f, 0.6f, 1.8f) * base;
    gliding = true;
    // Starting from the nearest semitone means the one already sounding does not tick.
    glideStep = roundToEven (pitch);

    // Slide noise sounds in every style.
    noise.slideTarget = (0.5f * lastVelocity + 0.5f) * (s.fret ? 0.028f : 0.014f);
}

void VoiceEngine::stepGlide (const ParamSnapshot& s, const ChainSettings& c) noexcept
{
    glideTime += c.dt;
    const float x = std::min (glideTime / glideDuration, 1.0f);
    // An S-shaped curve that starts and ends with no speed; halfway in time it is halfway in
    // pitch.
    const float shaped = glideFrom + (glideTo - glideFrom) * (x * x) * (3.0f - 2.0f * x);

    // A semitone counts once the curve reaches it, with 0.02 to spare: at 42.5 a rising slide is
    // on 42 and a falling one on 43.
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
        if (isSampledStyle (style))
        {
            noise.fretLevel = 1.0f;
            noise.fretGain = (0.5f * lastVelocity + 0.5f) * (s.fret ? 0.05f : 0.022f);
            const float r = noise.draw();
            noise.fretBand.coefficients.setup (2100.0f + 900.0f * r, 2.2f, noise.sampleRate);
        }
    }

    // The pitch chases the whole semitone rather than the curve, so the slide moves in smoothed
    // steps, like a finger over frets.
    pitch += ((float) semitone - pitch) * c.slideStepCoefficient;

    if (x >= 1.0f)
    {
        // The noise target drops as soon as the time is up, but the glide stays on until the pitch
        // is within 0.002 of the note and can be set to it exactly.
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

} // namespace kova
