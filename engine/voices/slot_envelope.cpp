/*
 * Moves a slot's level one sample along its stages. Delay, attack, hold, decay and sustain follow
 * one another as their time or level condition is met. No case here enters release or leaves
 * release or idle, so the caller sets those.
 */
#include "engine/voices/slot_envelope.h"

#include <cmath>

namespace kova
{

bool SlotEnvelope::step (const ParamSnapshot& s, float dt, float decayMul, float releaseMul) noexcept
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
            // An attack under 1.5 ms jumps straight to full level, so a zero time is never divided
            // by.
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

            // The decay only creeps towards esus, so within 0.0001 it snaps there and moves on.
            if (std::abs (level - s.esus) < 1.0e-4f)
            {
                level = s.esus;
                stage = EnvelopeStage::sustain;
            }
            break;

        case EnvelopeStage::sustain:
            // Closes 0.2% of the gap per sample, so a changed esus is followed without a jump.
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
