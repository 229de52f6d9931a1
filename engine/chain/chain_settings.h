#pragma once

#include "engine/parameters.h"

namespace kova
{

/** Values of the chain worked out from one parameter snapshot at one sample
    rate; constant over a render call. */
struct ChainSettings
{
    float dt = 0.0f;
    bool monoHandling = true;
    float pitchCoefficient = 0.0f;
    float slideStepCoefficient = 0.0f;
    bool gateOn = false;
    float gateThreshold = 0.0f;
    float gateAttack = 0.0f;
    float gateRelease = 0.0f;
    float smoothing = 0.0f;
    bool subOn = false;
    float sub = 0.0f;
    AmpCharacter amp = AmpCharacter::clean;
    bool compOn = false;
    float compThresholdDb = 0.0f;
    float compThresholdGain = 1.0f;
    float compSlope = 0.0f;
    float compMakeUp = 1.0f;
    float compAttack = 0.0f;
    float compRelease = 0.0f;
    float outputGain = 1.0f;
    float toneHighGain = 1.0f;
    float toneLowGain = 1.0f;
    float synthCutoffExp = 0.0f;
    float tubeDrive = 1.0f;
    float diDrive = 1.0f;
    float cleanDrive = 1.0f;
    float cleanBlend = 0.0f;
    float envDecayMul = 0.0f;
    float envReleaseMul = 0.0f;

    // Drive normalisers, depending on the drive only.
    float tubeBias = 0.0f;
    float tubeNorm = 1.0f;
    float diNorm = 1.0f;
    float cleanNorm = 1.0f;

    /** engineStyle is the style of the last note-on, which decides whether
        the noise gate and the sub-octave apply. */
    static ChainSettings make (const ParamSnapshot& snapshot, double sampleRate, Style engineStyle) noexcept;
};

} // namespace kova
