/*
 * Turns one parameter snapshot into the constants the audio code uses for each sample, so that the
 * costly exp, pow and tanh calls run once per call of make. The smoothing coefficients have the
 * form 1 - exp(-dt / time), which keeps their speed in seconds the same at any sample rate, which
 * must be above 0.
 */
#include "engine/chain/chain_settings.h"
#include "engine/dsp/float_math.h"

#include <algorithm>
#include <cmath>

namespace kova
{

ChainSettings ChainSettings::make (const ParamSnapshot& s, double sampleRate, Style engineStyle) noexcept
{
    ChainSettings c;
    const float dt = 1.0f / (float) sampleRate;
    c.dt = dt;
    // Legato or slide alone is enough, even when the mono parameter is off.
    c.monoHandling = s.mono || s.legato || s.slide;
    // The floor keeps the divisor above 0 when glide is 0.
    c.pitchCoefficient = 1.0f - std::exp (-dt / std::max (0.45f * s.glide, 0.0005f));
    c.slideStepCoefficient = 1.0f - std::exp (-dt / 0.003f);

    c.gateOn = s.clean > 0.005f && isSampledStyle (engineStyle);
    // Half way up, at 0.5, the threshold is -59 dB.
    c.gateThreshold = decibelsToGain (42.0f * s.clean - 80.0f);
    c.gateAttack = 1.0f - std::exp (-dt / 0.002f);
    c.gateRelease = 1.0f - std::exp (-dt / 0.08f);
    c.smoothing = 1.0f - std::exp (-dt / 0.006f);

    c.subOn = s.sub > 0.001f && engineStyle != Style::drum808;
    c.sub = s.sub;
    
    // Any index that names no character plays clean.
    const auto amp = (AmpCharacter) s.amp;
    c.amp = amp == AmpCharacter::tube || amp == AmpCharacter::di ? amp : AmpCharacter::clean;

    c.compOn = s.comp > 0.001f;
    // At 0.5 the threshold is -18 dB, the slope 1 - 1 / 3.5 = 0.71 and the make-up about 3.9 dB.
    c.compThresholdDb = -6.0f - 24.0f * s.comp;
    c.compThresholdGain = decibelsToGain (c.compThresholdDb);
    c.compSlope = 1.0f - 1.0f / (5.0f * s.comp + 1.0f);
    c.compMakeUp = decibelsToGain (0.3f * c.compSlope * -c.compThresholdDb);
    c.compAttack = 1.0f - std::exp (-dt / 0.004f);
    c.compRelease = 1.0f - std::exp (-dt / 0.12f);

    c.outputGain = decibelsToGain (s.level);

    // Both tone gains are 1 at the middle setting of 0.5.
    c.toneHighGain = std::pow (std::max (2.0f * s.tone, 0.02f), 1.4f);
    c.toneLowGain = (0.5f - s.tone) * 0.8f + 1.0f;
    c.synthCutoffExp = std::clamp (0.7f * s.tone + 0.15f, 0.0f, 1.0f);

    c.tubeDrive = 9.0f * s.drive + 1.0f;
    c.diDrive = 7.0f * s.drive + 1.0f;
    c.cleanDrive = 4.0f * s.drive + 1.0f;
    // The blend is already full at a drive of 0.125.
    c.cleanBlend = std::min (8.0f * s.drive, 1.0f);
    c.tubeNorm = std::sqrt (c.tubeDrive);

    // Worked out by the same run-time tanh as the signal's, never folded by
    // the compiler, so that silence stays exactly 0 through the tube.
    c.tubeBias = std::tanh (0.18f + 0.0f * s.drive);
    c.diNorm = std::pow (c.diDrive, 0.6f);
    c.cleanNorm = std::pow (c.cleanDrive, 0.75f);

    // As exp(-4.6) is about 0.01, multiplying by this once per sample leaves about 1% after edec
    // seconds.
    c.envDecayMul = std::exp (-4.6f * dt / std::max (s.edec, 0.005f));
    c.envReleaseMul = std::exp (-4.6f * dt / std::max (s.erel, 0.005f));
    return c;
}

} // namespace kova
