#pragma once

#include "engine/dsp/float_math.h"
#include "engine/dsp/lcg.h"
#include "engine/dsp/svf_filter.h"

#include <cmath>
#include <cstdint>

namespace kova
{

/** Filtered noise bursts: the body thump and pick click of a synthesised
    string, pick noise, fret ticks and the continuous slide noise. Idle bands
    cost neither a noise draw nor a filter update. */
struct NoiseGenerator
{
    double sampleRate = 48000.0;
    std::uint32_t rng = 22222;
    SvfFilter bodyBand;
    SvfFilter pickBand;
    SvfFilter pickNoiseBand;
    SvfFilter fretBand;
    SvfFilter slideBand;
    float bodyLevel = 0.0f;
    float pickLevel = 0.0f;
    float pickNoiseLevel = 0.0f;
    float bodyGain = 0.0f;
    float pickGain = 0.0f;
    float pickNoiseGain = 0.0f;
    float bodyDecay = 0.01f;
    float pickDecay = 0.01f;
    float fretLevel = 0.0f;
    float fretGain = 0.0f;
    float slideLevel = 0.0f;
    float slideTarget = 0.0f;

    // The rate constants start out matching the initial rate, so a generator
    // that is never prepared still behaves as one at 48000 Hz.
    NoiseGenerator() noexcept { setRateConstants(); }

    /** Sets the rate, clears every band and level; the random state and the
        gains and decays are kept. */
    void prepare (double newSampleRate) noexcept;

    /** The next noise value in [-1, 1). */
    float draw() noexcept
    {
        rng = lcgStep (rng);
        return (float) (rng >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }

    void triggerPick (float level) noexcept;

    /** The next output: every sounding band, then the slide noise. The
        chain draws it every sample, inside its own loop. */
    float render() noexcept;

    /** True when render gives exactly 0: no burst sounds and the slide noise
        has faded under its threshold with nothing to rise to. Silence
        keeps it true. */
    bool isSilent() const noexcept
    {
        return bodyLevel <= 1.0e-4f && pickLevel <= 1.0e-4f && pickNoiseLevel <= 1.0e-4f && fretLevel <= 1.0e-4f
            && sameValue (slideTarget, 0.0f) && slideLevel <= 1.0e-5f;
    }

    /** What render does while isSilent holds: only the slide level moves. */
    void stepSilence() noexcept { stepSlideLevel(); }

    /** stepSilence, numSamples times. */
    void stepSilence (int numSamples) noexcept
    {
        // A level one step leaves as it is stays there for good.
        if (! slideMoves())
            return;

        for (int i = 0; i < numSamples; ++i)
            stepSlideLevel();
    }

    /** False once a step leaves the slide level exactly as it is. */
    bool slideMoves() const noexcept
    {
        auto next = *this;
        next.stepSlideLevel();
        return ! sameBits (next.slideLevel, slideLevel);
    }

private:
    void setRateConstants() noexcept;

    void stepSlideLevel() noexcept { slideLevel += (slideTarget - slideLevel) * slideCoefficient; }

    /** The per-sample factor of a burst's decay, kept with the decay time it
        was worked out for. */
    struct DecayFactor
    {
        float time = -1.0f;
        float factor = 0.0f;

        float of (float decayTime, float dt) noexcept
        {
            if (! sameValue (decayTime, time))
            {
                time = decayTime;
                factor = std::exp (-dt / decayTime);
            }

            return factor;
        }
    };

    DecayFactor bodyMul, pickMul;

    // The sample period, and per-sample decay factors that depend on the
    // rate only.
    float dt = 1.0f / 48000.0f;
    float pickNoiseMul = 0.0f;
    float fretMul = 0.0f;
    float slideCoefficient = 0.0f;
};

inline float NoiseGenerator::render() noexcept
{
    float out = 0.0f;

    if (bodyLevel > 1.0e-4f)
    {
        out += bodyBand.process (draw()).low * bodyLevel * bodyGain * 3.0f;
        bodyLevel *= bodyMul.of (bodyDecay, dt);
    }

    if (pickLevel > 1.0e-4f)
    {
        out += pickBand.process (draw()).band * pickLevel * pickGain * 2.0f;
        pickLevel *= pickMul.of (pickDecay, dt);
    }

    if (pickNoiseLevel > 1.0e-4f)
    {
        out += pickNoiseBand.process (draw()).band * pickNoiseLevel * pickNoiseGain;
        pickNoiseLevel *= pickNoiseMul;
    }

    if (fretLevel > 1.0e-4f)
    {
        out += fretBand.process (draw()).band * fretLevel * fretGain;
        fretLevel *= fretMul;
    }

    stepSlideLevel();

    if (slideLevel > 1.0e-5f)
        out += slideBand.process (draw()).band * slideLevel;

    return out;
}

} // namespace kova
