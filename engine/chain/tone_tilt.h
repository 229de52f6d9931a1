#pragma once

#include "engine/chain/chain_settings.h"
#include "engine/dsp/one_pole.h"

namespace kova
{

/** The tone tilt around 700 Hz; at tone 0.5 both gains are 1. */
struct ToneTilt
{
    OnePole lp;

    void prepare (double sampleRate) noexcept
    {
        lp.setup (700.0f, sampleRate);
        lp.state = 0.0f;
    }

    float process (float x, const ChainSettings& c) noexcept
    {
        const float low = lp.lowPassSettling (x);
        return (x - low) * c.toneHighGain + low * c.toneLowGain;
    }
};

} // namespace kova
