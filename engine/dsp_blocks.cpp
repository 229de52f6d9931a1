/*
 * Provides the sine tables, the filter coefficient formulas and the noise generator that
 * per-sample code draws on. The tables are filled on first use, the segments from the sine table
 * itself, so either may be asked for first. The noise generator stores its rate before anything
 * else, because its filter setups and decay constants are worked out from it.
 */
#include "engine/voice_engine.h"

#include <algorithm>
#include <array>

namespace kova
{

const float* sineTable()
{
    // A function-local static: the first caller fills it under the language's
    // thread-safe initialisation, every later caller shares it read-only.
    static const auto table = []
    {
        std::array<float, 4097> t {};

        for (int i = 0; i <= 4096; ++i)
            t[(size_t) i] = std::sin ((float) i * 6.2831855f * 0.000244140625f);

        return t;
    }();

    // The static array lasts until the program ends, so a caller may keep this pointer.
    return table.data();
}

const SineSegment* sineSegments()
{
    static const auto segments = []
    {
        const float* t = sineTable();
        std::array<SineSegment, 4096> s {};

        // The last segment, 4095, reads t[4096], which is why the sine table has 4097 entries.
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = { t[i], t[i + 1] - t[i] };

        return s;
    }();

    return segments.data();
}

void OnePole::setup (float frequency, double sampleRate) noexcept
{
    const auto sr = (float) sampleRate;
    // For 18 Hz at 48000 Hz this gives about 0.00235, the share of the remaining distance covered
    // per sample.
    coefficient = 1.0f - std::exp (-6.2831855f * std::min (0.45f * sr, frequency) / sr);
}

void SvfCoefficients::setup (float frequency, float q, double sampleRate) noexcept
{
    const auto sr = (float) sampleRate;
    const float f = frequency < 10.0f ? 10.0f : std::min (frequency, 0.45f * sr);

    // The tangent makes up for the frequency warping of the trapezoidal integrators, so the filter
    // is tuned to f itself.
    g = std::tan (f * 3.1415927f / sr);
    k = 1.0f / q;
    a1 = 1.0f / ((k + g) * g + 1.0f);
    a2 = a1 * g;
    a3 = a2 * g;
}

void PeakingCoefficients::setup (float frequency, float q, float gainDb, double sampleRate) noexcept
{
    // The square root of the linear gain, since the response at the centre is A * A: 12 dB gives
    // about 1.995, and a gain of 3.98.
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float w0 = frequency * 6.2831855f / (float) sampleRate;
    const float alpha = std::sin (w0) / (2.0f * q);
    const float a0 = 1.0f + alpha / A;

    b0 = (1.0f + alpha * A) / a0;
    b1 = -2.0f * std::cos (w0) / a0;
    a1 = b1;
    b2 = (1.0f - alpha * A) / a0;
    a2 = (1.0f - alpha / A) / a0;
}

//==============================================================================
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
    const float dt = 1.0f / (float) sampleRate;
    pickNoiseMul = std::exp (-dt / 0.03f);
    fretMul = std::exp (-dt / 0.006f);
    slideCoefficient = 1.0f - std::exp (-dt / 0.015f);
}

void NoiseGenerator::triggerPick (float level) noexcept
{
    pickNoiseGain = level;
    pickNoiseLevel = 1.0f;
    const float r = draw();
    // draw lies in [-1, 1), so each pick is centred somewhere from 2200 Hz up to just under 5000
    // Hz.
    pickNoiseBand.coefficients.setup (3600.0f + 1400.0f * r, 3.0f, sampleRate);
}

float NoiseGenerator::render() noexcept
{
    const float dt = 1.0f / (float) sampleRate;
    float out = 0.0f;

    if (bodyLevel > 1.0e-4f)
    {
        out += bodyBand.process (draw()).low * bodyLevel * bodyGain * 3.0f;
        bodyLevel *= std::exp (-dt / bodyDecay);
    }

    if (pickLevel > 1.0e-4f)
    {
        out += pickBand.process (draw()).band * pickLevel * pickGain * 2.0f;
        pickLevel *= std::exp (-dt / pickDecay);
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

    // Stepped outside the threshold test below, or a level resting at 0 could never rise to its
    // target.
    slideLevel += (slideTarget - slideLevel) * slideCoefficient;

    if (slideLevel > 1.0e-5f)
        out += slideBand.process (draw()).band * slideLevel;

    return out;
}

} // namespace kova
