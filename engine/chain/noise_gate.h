#pragma once

#include "engine/chain/chain_settings.h"

#include <cmath>

namespace kova
{

/** The cleanup gate of the sampled styles: a follower of the voices' sum
    whose gain falls with the square of the level below the threshold. */
struct NoiseGate
{
    float env = 0.0f;
    float gain = 1.0f;

    void reset() noexcept
    {
        env = 0.0f;
        gain = 1.0f;
    }

    float process (float x, const ChainSettings& c) noexcept
    {
        const float a = std::abs (x);
        env += (a - env) * (a > env ? c.gateAttack : c.gateRelease);
        const float r = env / c.gateThreshold;
        const float g = r >= 1.0f ? 1.0f : r * r;
        gain += (g - gain) * c.smoothing;
        return x * gain;
    }
};

} // namespace kova
