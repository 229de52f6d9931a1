#pragma once

#include "engine/chain/chain_settings.h"
#include "engine/dsp/peaking_filter.h"
#include "engine/dsp/svf_filter.h"

#include <cmath>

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

    /** Each character alone; the chain chooses one per block. */
    float processTube (float x, const ChainSettings& c) noexcept
    {
        float y = (std::tanh (c.tubeDrive * x + 0.18f) - c.tubeBias) / c.tubeNorm * 1.25f;
        y = midPeak.process (lowPeak.process (y));
        y = tubeLp.process (y).low;
        lowPeak.settleState();
        midPeak.settleState();
        tubeLp.settleState();
        return y;
    }

    float processDi (float x, const ChainSettings& c) noexcept
    {
        const float y = diLp.process (std::tanh (c.diDrive * x * 0.8f) / c.diNorm * 1.2f).low;
        diLp.settleState();
        return y;
    }

    static float processClean (float x, const ChainSettings& c) noexcept
    {
        // Without drive the blend is 0 and the signal passes unchanged.
        if (c.cleanBlend > 0.0f)
        {
            const float y = std::tanh (c.cleanDrive * x) / c.cleanNorm;
            x += (y - x) * c.cleanBlend;
        }

        return x;
    }

    /** True when the chosen character's filters hold nothing, so silence
        passes through it as exactly 0 and leaves it as it is. */
    bool isAtRest (AmpCharacter amp) const noexcept;
};

} // namespace kova
