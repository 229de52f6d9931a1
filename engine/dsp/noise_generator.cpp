/*
 * Fits the noise bands and per-sample decay factors to a sample rate, and starts the pick noise
 * that render then fades.
 */
#include "engine/dsp/noise_generator.h"
#include "engine/dsp/float_math.h"

#include <cmath>
#include <initializer_list>

namespace kova
{

void NoiseGenerator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    for (auto* band : { &bodyBand, &pickBand, &pickNoiseBand, &fretBand, &slideBand })
        band->reset();

    slideBand.coefficients.setup (1500.0f, 0.9f, sampleRate);
    bodyLevel = pickLevel = pickNoiseLevel = fretLevel = 0.0f;
    slideLevel = slideTarget = 0.0f;
    setRateConstants();
}

void NoiseGenerator::setRateConstants() noexcept
{
    dt = 1.0f / (float) sampleRate;
    pickNoiseMul = std::exp (-dt / 0.03f);
    fretMul = std::exp (-dt / 0.006f);
    slideCoefficient = 1.0f - std::exp (-dt / 0.015f);
    // The cached factors are keyed by decay time only, so without this reset they would keep
    // values computed for the old rate.
    bodyMul = pickMul = {};
}

void NoiseGenerator::triggerPick (float level) noexcept
{
    pickNoiseGain = level;
    pickNoiseLevel = 1.0f;
    const float r = draw();
    // With r in [-1, 1), the frequency lands between 2200 and 5000 Hz.
    pickNoiseBand.coefficients.setup (3600.0f + 1400.0f * r, 3.0f, sampleRate);
}

} // namespace kova
