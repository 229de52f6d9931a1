#pragma once

#include "engine/dsp/float_math.h"
#include "engine/parameters.h"

#include <algorithm>
#include <cmath>

namespace kova
{

/** The stages of a slot's envelope, in the order a note passes them. */
enum class EnvelopeStage
{
    idle,
    delay,
    attack,
    hold,
    decay,
    sustain,
    release
};

/** The delay, attack, hold, decay, sustain and release envelope that scales
    everything a slot plays. */
struct SlotEnvelope
{
    EnvelopeStage stage = EnvelopeStage::idle;
    float level = 0.0f;
    float time = 0.0f;

    /** Starts a note from silence, waiting out the delay first. */
    void start() noexcept
    {
        stage = EnvelopeStage::delay;
        level = 0.0f;
        time = 0.0f;
    }

    /** Advances one sample; false while waiting in the delay. decayMul and
        releaseMul are the per-sample factors of the decay and release. */
    bool step (const ParamSnapshot& s, float dt, float decayMul, float releaseMul) noexcept;

    /** Steps while every step lets the slot's voices play on: out of the
        delay, not faded, not idle at 0. Writes each step's level and
        returns how many steps were taken; the step that stopped the run is
        not taken. */
    int run (const ParamSnapshot& s, float dt, float decayMul, float releaseMul, float* levels, int n) noexcept
    {
        // The two stages a note spends most of its time in, without the
        // stage switch; each step is step's own.
        if (stage == EnvelopeStage::sustain)
            return runWhileAudible (levels, n, [target = s.esus] (float x) { return x + (target - x) * 0.002f; });

        if (stage == EnvelopeStage::release)
            return runWhileAudible (levels, n, [releaseMul] (float x) { return x * releaseMul; });

        for (int i = 0; i < n; ++i)
        {
            auto next = *this;

            if (! next.step (s, dt, decayMul, releaseMul) || next.hasFaded()
                || (next.level <= 0.0f && next.stage == EnvelopeStage::idle))
                return i;

            *this = next;
            levels[i] = level;
        }

        return n;
    }

    /** True once the sustain or release has fallen to silence. */
    bool hasFaded() const noexcept
    {
        return (stage == EnvelopeStage::sustain || stage == EnvelopeStage::release) && level < 1.0e-4f;
    }

private:
    /** run through a stage that never ends by itself, only by fading. */
    template <typename Next>
    int runWhileAudible (float* levels, int n, Next&& next) noexcept
    {
        auto x = level;

        // A level that one more step leaves as it is (a sustain that has
        // reached its target) stays there for the whole run.
        if (sameBits (next (x), x) && ! (x < 1.0e-4f))
        {
            std::fill (levels, levels + n, x);
            return n;
        }

        for (int i = 0; i < n; ++i)
        {
            const float y = next (x);

            if (y < 1.0e-4f)
            {
                level = x;
                return i;
            }

            x = levels[i] = y;
        }

        level = x;
        return n;
    }
};

inline bool SlotEnvelope::step (const ParamSnapshot& s, float dt, float decayMul, float releaseMul) noexcept
{
    switch (stage)
    {
        case EnvelopeStage::delay:
            level = 0.0f;
            time += dt;

            if (time < s.edel)
                return false;

            stage = EnvelopeStage::attack;
            time = 0.0f;
            return true;

        case EnvelopeStage::attack:
            if (s.eatk < 0.0015f)
                level = 1.0f;
            else
                level += dt / s.eatk;

            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = EnvelopeStage::hold;
                time = 0.0f;
            }
            break;

        case EnvelopeStage::hold:
            level = 1.0f;
            time += dt;

            if (time >= s.ehold)
            {
                stage = EnvelopeStage::decay;
                time = 0.0f;
            }
            break;

        case EnvelopeStage::decay:
            level = s.esus + (level - s.esus) * decayMul;

            if (std::abs (level - s.esus) < 1.0e-4f)
            {
                level = s.esus;
                stage = EnvelopeStage::sustain;
            }
            break;

        case EnvelopeStage::sustain:
            level += (s.esus - level) * 0.002f;
            break;

        case EnvelopeStage::release:
            level *= releaseMul;
            break;

        case EnvelopeStage::idle:
            break;
    }

    return true;
}

} // namespace kova
