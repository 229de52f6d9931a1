#include "engine/chain/chain.h"
#include "engine/chain/output_stage.h"
#include "engine/dsp/float_math.h"

namespace kova
{

void Chain::prepare (double sampleRate) noexcept
{
    gate.reset();
    sub.prepare (sampleRate);
    tone.prepare (sampleRate);
    amp.prepare (sampleRate);
    comp.reset();
    dcBlock.prepare (sampleRate);
    levelSmooth = 0.0f;
}

float Chain::process (float voices, float noise, float voiceLevel, float subNote, float velocity,
                      const ChainSettings& c) noexcept
{
    float total = c.gateOn ? gate.process (voices, c) : voices;

    // The noise bursts are never gated.
    total += noise;

    // The sub-octave follows the mono pitch and the voices' loudness.
    levelSmooth = settle (levelSmooth + (voiceLevel - levelSmooth) * c.smoothing);
    sub.step (subNote, c);

    if (c.subOn)
        total += sub.lp.state * levelSmooth * c.sub * 0.42f * velocity;

    float x = tone.process (total, c);
    x = amp.process (x, c);
    x = comp.process (x, c);
    x = dcBlock.process (x);
    return outputStage (x, c);
}

bool Chain::passesSilenceAsZero (const ChainSettings& c) const noexcept
{
    return isPositiveZero (levelSmooth) && isPositiveZero (tone.lp.state)
        && amp.isAtRest (c.amp) && isPositiveZero (dcBlock.lp.state);
}

void Chain::stepSilence (float subNote, const ChainSettings& c) noexcept
{
    if (c.gateOn)
        gate.process (0.0f, c);

    sub.step (subNote, c);
    comp.process (0.0f, c);
}

} // namespace kova
