#pragma once

#include "engine/chain/chain_settings.h"
#include "engine/dsp/power.h"

#include <algorithm>
#include <cmath>

namespace kova
{

/** A feed-forward compressor: a level follower and a smoothed gain that
    leans towards the slope above the threshold. */
struct Compressor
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
        follow (x, c);

        if (! c.compOn)
            return x;

        return apply (x, targetGain (env, c), c);
    }

    /** process in its two halves, for loops that work out the gains
        between them: the follower's step, */
    void follow (float x, const ChainSettings& c) noexcept
    {
        const float ax = std::abs (x);
        env += (ax - env) * (ax > env ? c.compAttack : c.compRelease);
    }

    /** and, with the compressor on, the gain leaning towards its target. */
    float apply (float x, float target, const ChainSettings& c) noexcept
    {
        gain += (target - gain) * 0.02f;
        return x * (c.compMakeUp * gain);
    }

    /** 1 at or below the threshold; above it, the level over the threshold
        raised to minus the slope, which is the slope's share of the decibels
        over taken back, without a logarithm per sample. */
    static float targetGain (float level, const ChainSettings& c) noexcept
    {
        const float e = level + 1.0e-9f;
        return e > c.compThresholdGain ? power (e / c.compThresholdGain, -c.compSlope) : 1.0f;
    }

    /** targetGain of each level, with the powers worked out side by side. */
    static void targetGains (const float* level, float* target, int numSamples, const ChainSettings& c) noexcept
    {
        // Loops the compiler can run four samples at a time.
        int over = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            const float e = level[i] + 1.0e-9f;
            target[i] = e / c.compThresholdGain;
            over |= e > c.compThresholdGain ? 1 : 0;
        }

        if (over == 0)
        {
            std::fill (target, target + numSamples, 1.0f);
            return;
        }

        power (target, -c.compSlope, target, numSamples);

        for (int i = 0; i < numSamples; ++i)
            target[i] = level[i] + 1.0e-9f > c.compThresholdGain ? target[i] : 1.0f;
    }
};

} // namespace kova
