#include "engine/voice_engine.h"
#include "engine/dsp/float_math.h"
#include "engine/dsp/sine_table.h"
#include "engine/sample_library.h"
#include "engine/dsp/note_frequency.h"
#include "engine/voices/voice_block.h"

#include <algorithm>
#include <bit>

namespace kova
{

namespace
{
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
    chain.prepare (sampleRate);

    heldCount = 0;
    gate = false;
    pitch = targetPitch = 40.0f;
    bend = mod = vibratoPhase = 0.0f;
}

float VoiceEngine::slotLevel (int j) const noexcept
{
    float v = std::max (voices808[j].ampEnv, synthVoices[j].ampEnv);

    if (modalStrings[j].active)
        v = std::max (v, modalStrings[j].level());

    // std::max keeps its first argument when the second is no number,
    // so a spoilt level curve in a take cannot reach the meter or the sub.
    if (sampleVoices[j].active)
        v = std::max (v, sampleVoices[j].level());

    return v * envelopes[j].level;
}

float VoiceEngine::currentLevel() const noexcept
{
    float result = 0.0f;

    for (int j = 0; j < numSlots; ++j)
        if (isBusy (j))
            result = std::max (result, slotLevel (j));

    return result;
}

//==============================================================================
float VoiceEngine::slotFrequency (int j, float note) noexcept
{
    // The power is only worked out when the note has moved.
    if (! sameValue (note, frequencyNote[j]))
    {
        frequencyNote[j] = note;
        frequency[j] = noteToFrequency (note);
    }

    return frequency[j];
}

void VoiceEngine::renderSlotInto (int j, float* sum, float* level, const float* monoPitch, const float* offset,
                                  int n, const ParamSnapshot& s, const ChainSettings& c) noexcept
{
    auto& envelope = envelopes[j];

    for (int i = 0; i < n;)
    {
        // Runs of samples in which the envelope lets the voices play go a
        // voice at a time; the samples between them (the delay, a fade to
        // silence) one at a time.
        const auto before = envelope;
        float envelopeLevel[chunkSize];
        const int run = envelope.run (s, c.dt, c.envDecayMul, c.envReleaseMul, envelopeLevel, n - i);

        if (run > 0)
        {
            const int live = renderVoices (j, sum + i, level + i, monoPitch + i, offset + i, envelopeLevel, run, c);

            if (live < run)
            {
                // The voices ended within the run: the envelope stays where
                // it was at the step that ended them.
                envelope = before;

                for (int k = 0; k <= live; ++k)
                    envelope.step (s, c.dt, c.envDecayMul, c.envReleaseMul);

                busySlots &= ~(1u << j);
                return;
            }

            i += run;
        }

        if (i < n)
        {
            if (! renderSlotSample (j, sum[i], level[i], monoPitch[i], offset[i], s, c))
                return;

            ++i;
        }
    }
}

int VoiceEngine::renderVoices (int j, float* sum, float* level, const float* monoPitch, const float* offset,
                               const float* envelopeLevel, int n, const ChainSettings& c) noexcept
{
    auto& sv = sampleVoices[j];
    auto& ms = modalStrings[j];
    auto& sy = synthVoices[j];
    auto& v8 = voices808[j];
    const bool followsPitch = c.monoHandling && j == monoSlot;

    float note[chunkSize], source[chunkSize], out[chunkSize];
    float sampleLevel[chunkSize], modalLevel[chunkSize], synthLevel[chunkSize], level808[chunkSize];

    for (int i = 0; i < n; ++i)
        note[i] = (followsPitch ? monoPitch[i] : slotPitch[j]) + offset[i];

    // A voice that has ended adds 0 and reports no level, as one that is
    // not stepped at all; the slot lives while any of its voices does. The
    // synth and the 808 count with their envelopes whether they run or not,
    // as slotLevel reads them.
    if (sv.active && ! (ms.active || sy.active || v8.active))
    {
        // The sampled styles: the take alone.
        const int live = sv.renderBlock (note, source, sampleLevel, n);
        const float rest = std::max (v8.ampEnv, sy.ampEnv);

        for (int i = 0; i < live; ++i)
            sampleLevel[i] = std::max (rest, sampleLevel[i]);

        mixSlot (sum, level, source, sampleLevel, envelopeLevel, live, n);
        return live;
    }

    int live = 0;

    if (sv.active)
        live = sv.renderBlock (note, source, sampleLevel, n);
    else
    {
        std::fill (source, source + n, 0.0f);
        std::fill (sampleLevel, sampleLevel + n, noVoiceLevel);
    }

    // Every kind but the sample voice runs at a frequency.
    float F[chunkSize];

    if (ms.active || sy.active || v8.active)
        for (int i = 0; i < n; ++i)
            F[i] = slotFrequency (j, note[i]);

    if (ms.active)
    {
        live = std::max (live, ms.renderBlock (F, out, modalLevel, n));

        for (int i = 0; i < n; ++i)
            source[i] += 0.62f * out[i];
    }
    else
        std::fill (modalLevel, modalLevel + n, noVoiceLevel);

    if (sy.active)
    {
        live = std::max (live, sy.renderBlock (F, c.synthCutoffExp, out, synthLevel, n));

        for (int i = 0; i < n; ++i)
            source[i] += out[i];
    }
    else
        std::fill (synthLevel, synthLevel + n, sy.ampEnv);

    if (v8.active)
    {
        live = std::max (live, v8.renderBlock (F, out, level808, n));

        for (int i = 0; i < n; ++i)
            source[i] += 0.9f * out[i];
    }
    else
        std::fill (level808, level808 + n, v8.ampEnv);

    for (int i = 0; i < live; ++i)
        sampleLevel[i] = std::max (std::max (std::max (level808[i], synthLevel[i]), modalLevel[i]), sampleLevel[i]);

    mixSlot (sum, level, source, sampleLevel, envelopeLevel, live, n);
    return live;
}

void VoiceEngine::mixSlot (float* sum, float* level, const float* source, const float* loudest,
                           const float* envelopeLevel, int live, int n) noexcept
{
    // The sample that ended the slot, if any, still sounds.
    const int rendered = std::min (live + 1, n);

    for (int i = 0; i < rendered; ++i)
        sum[i] += boundedSource (source[i]) * envelopeLevel[i];

    // The level is the slot's after its step, as the meter reads it.
    for (int i = 0; i < live; ++i)
        level[i] = std::max (level[i], loudest[i] * envelopeLevel[i]);
}

bool VoiceEngine::renderSlotSample (int j, float& sum, float& level, float monoPitch, float offset,
                                    const ParamSnapshot& s, const ChainSettings& c) noexcept
{
    auto& envelope = envelopes[j];

    if (envelope.step (s, c.dt, c.envDecayMul, c.envReleaseMul))
    {
        if (envelope.hasFaded())
            endSlot (j);

        // A sample the voices play is a run of one.
        if (! (envelope.level <= 0.0f && envelope.stage == EnvelopeStage::idle))
        {
            const float envelopeLevel = envelope.level;

            if (renderVoices (j, &sum, &level, &monoPitch, &offset, &envelopeLevel, 1, c) > 0)
                return true;

            busySlots &= ~(1u << j);
            return false;
        }
    }

    // A slot that has finished stays so until the next note-on.
    if (! isBusy (j))
    {
        busySlots &= ~(1u << j);
        return false;
    }

    level = std::max (level, slotLevel (j));
    return true;
}

void VoiceEngine::renderChunk (float* out, int n, const ParamSnapshot& s, const ChainSettings& c) noexcept
{
    const auto bendRange = (float) s.bend;
    float offset[chunkSize], monoPitch[chunkSize], subNote[chunkSize], level[chunkSize];

    if (notesStandStill (c))
    {
        // Only the vibrato's phase moves; the notes stay where they are.
        if (c.monoHandling)
            slotPitch[monoSlot] = pitch;

        vibratoPhase = advanceVibrato (vibratoPhase, n, c);
        const float steady = bendRange * bend;
        std::fill (offset, offset + n, steady);
        std::fill (monoPitch, monoPitch + n, pitch);
        std::fill (subNote, subNote + n, steady + pitch);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            stepPitch (s, c);
            offset[i] = stepOffset (bendRange, c);
            monoPitch[i] = pitch;
            subNote[i] = offset[i] + pitch;
        }
    }

    std::fill (out, out + n, 0.0f);
    std::fill (level, level + n, 0.0f);

    // Slot by slot in ascending order, so each sample sums the slots in the
    // same order.
    for (auto pending = busySlots; pending != 0; pending &= pending - 1)
        renderSlotInto (std::countr_zero (pending), out, level, monoPitch, offset, n, s, c);

    chain.process ({ out, &noise, level, subNote, n }, lastVelocity, c);
}

bool VoiceEngine::notesStandStill (const ChainSettings& c) const noexcept
{
    // A pitch one more step leaves as it is stays there for good, and
    // without the wheel the vibrato moves no note.
    return ! gliding && sameBits (pitch + (targetPitch - pitch) * c.pitchCoefficient, pitch) && sameValue (mod, 0.0f);
}

float VoiceEngine::advanceVibrato (float phase, int numSamples, const ChainSettings& c) noexcept
{
    return advancePhase (phase, 5.3f * c.dt, numSamples);
}

void VoiceEngine::stepPitch (const ParamSnapshot& s, const ChainSettings& c) noexcept
{
    if (gliding)
        stepGlide (s, c);
    else
        pitch += (targetPitch - pitch) * c.pitchCoefficient;

    if (c.monoHandling)
        slotPitch[monoSlot] = pitch;
}

float VoiceEngine::stepOffset (float bendRange, const ChainSettings& c) noexcept
{
    vibratoPhase = wrapPhase (vibratoPhase + 5.3f * c.dt);

    // Without the wheel the vibrato adds a zero, which changes no note.
    if (sameValue (mod, 0.0f))
        return bendRange * bend;

    return sineLookup (sineTable(), vibratoPhase) * 0.35f * mod + bendRange * bend;
}

void VoiceEngine::render (float* left, float* right, int numSamples, const ParamSnapshot& s)
{
    const auto c = ChainSettings::make (s, sampleRate, style);

    if (numSamples < 1)
        return;

    busySlots = findBusySlots();

    if (canRenderSilence (busySlots, c))
    {
        renderSilence (left, right, numSamples, s, c);
        return;
    }

    for (int done = 0; done < numSamples;)
    {
        const int n = gliding ? 1 : std::min (chunkSize, numSamples - done);
        renderChunk (left + done, n, s, c);

        if (right != left)
            std::copy (left + done, left + done + n, right + done);

        done += n;
    }
}

unsigned VoiceEngine::findBusySlots() const noexcept
{
    unsigned busy = 0;

    for (int j = 0; j < numSlots; ++j)
        if (isBusy (j))
            busy |= 1u << j;

    return busy;
}

bool VoiceEngine::canRenderSilence (unsigned busy, const ChainSettings& c) const noexcept
{
    // A slide would tick frets, and a busy slot may sound at any sample.
    return silentPathAllowed && busy == 0 && ! gliding && noise.isSilent() && chain.passesSilenceAsZero (c);
}

bool VoiceEngine::willRenderSilence (const ParamSnapshot& s) const noexcept
{
    return canRenderSilence (findBusySlots(), ChainSettings::make (s, sampleRate, style));
}

void VoiceEngine::renderSilence (float* left, float* right, int numSamples, const ParamSnapshot& s,
                                 const ChainSettings& c) noexcept
{
    const auto bendRange = (float) s.bend;
    const bool slideMoves = noise.slideMoves();
    const bool followersMove = chain.followersMoveInSilence (c);
    if (notesStandStill (c) && ! slideMoves && ! followersMove)
    {
        // Only the vibrato's phase and the sub-octave still move; the note
        // they follow stays where it is.
        if (c.monoHandling)
            slotPitch[monoSlot] = pitch;

        vibratoPhase = advanceVibrato (vibratoPhase, numSamples, c);
        chain.sub.run (bendRange * bend + pitch, numSamples, c);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            stepPitch (s, c);
            const float offset = stepOffset (bendRange, c);

            if (slideMoves)
                noise.stepSilence();

            chain.stepSilence (offset + pitch, followersMove, c);
        }
    }

    std::fill (left, left + numSamples, 0.0f);

    if (right != left)
        std::fill (right, right + numSamples, 0.0f);
}

} // namespace kova
