#pragma once

#include "engine/chain/chain_settings.h"
#include "engine/dsp/float_math.h"
#include "engine/dsp/note_frequency.h"
#include "engine/dsp/one_pole.h"
#include "engine/dsp/sine_table.h"

namespace kova
{

/** A sine an octave below the mono pitch, smoothed by a low-pass. Its phase
    runs whether it sounds or not, so it is where it would be when it
    returns. */
struct SubOctave
{
    float phase = 0.0f;
    OnePole lp;

    void prepare (double sampleRate) noexcept
    {
        lp.setup (140.0f, sampleRate);
        lp.state = 0.0f;
        phase = 0.0f;
        pitchCached = -1.0e9f;
    }

    /** Advances the phase to the note and, when the sub is on, its low-pass. */
    void step (float note, const ChainSettings& c) noexcept
    {
        if (! sameValue (note, pitchCached))
        {
            pitchCached = note;
            increment = noteToFrequency (note) * 0.5f * c.dt;
        }

        phase = wrapPhase (phase + increment);

        if (c.subOn)
            lp.lowPass (sineLookup (table, phase));
    }

    /** step, numSamples times, at one note. */
    void run (float note, int numSamples, const ChainSettings& c) noexcept
    {
        if (c.subOn)
        {
            for (int i = 0; i < numSamples; ++i)
                step (note, c);

            return;
        }

        // Silent, only the phase moves.
        if (numSamples > 0)
        {
            step (note, c);
            phase = advancePhase (phase, increment, numSamples - 1);
        }
    }

private:
    // Fetched once: the lookup runs every sample, sounding or not.
    const float* table = sineTable();

    // The phase step, kept with the pitch it was computed for.
    float pitchCached = -1.0e9f;
    float increment = 0.0f;
};

} // namespace kova
