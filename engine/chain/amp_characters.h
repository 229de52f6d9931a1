#pragma once

#include "engine/chain/chain_settings.h"
#include "engine/dsp/peaking_filter.h"
#include "engine/dsp/svf_filter.h"

namespace kova
{

/** The three amplifier characters: Limpio blends in a soft clip with the
    drive, Tubo saturates asymmetrically through two peaks and a low-pass, DI
    clips into a brighter low-pass. Only the chosen one runs. */
struct AmpCharacters
{
    SvfFilter tubeLp;
    SvfFilter diLp;
    PeakingFilter lowPeak;
    PeakingFilter midPeak;

    void prepare (double sampleRate) noexcept;

    float process (float x, const ChainSettings& c) noexcept;

    /** True when the chosen character's filters hold nothing, so silence
        passes through it as exactly 0 and leaves it as it is. */
    bool isAtRest (AmpCharacter amp) const noexcept;
};

} // namespace kova
