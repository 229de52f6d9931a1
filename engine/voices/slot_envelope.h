#pragma once

#include "engine/parameters.h"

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

    /** True once the sustain or release has fallen to silence. */
    bool hasFaded() const noexcept
    {
        return (stage == EnvelopeStage::sustain || stage == EnvelopeStage::release) && level < 1.0e-4f;
    }
};

} // namespace kova
