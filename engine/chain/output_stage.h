#pragma once

#include "engine/chain/chain_settings.h"

#include <cmath>

namespace kova
{

/** The output level, then a limiter whose soft knee starts at 0.9 and never
    passes 1. */
inline float outputStage (float x, const ChainSettings& c) noexcept
{
    x *= c.outputGain;

    if (std::abs (x) > 0.9f)
        x = (x > 0.0f ? 1.0f : -1.0f) * (0.9f + 0.1f * std::tanh ((std::abs (x) - 0.9f) * 10.0f));

    return x;
}

} // namespace kova
