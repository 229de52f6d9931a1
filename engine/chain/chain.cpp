#include "engine/chain/chain.h"
#include "engine/chain/output_stage.h"
#include "engine/dsp/float_math.h"

#include <algorithm>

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

namespace
{
    /** The amplifier character a block runs, chosen once per block. */
    template <AmpCharacter character>
    float runAmp (AmpCharacters& amp, float x, const ChainSettings& c) noexcept
    {
        if constexpr (character == AmpCharacter::tube)
            return amp.processTube (x, c);
        else if constexpr (character == AmpCharacter::di)
            return amp.processDi (x, c);
        else
            return AmpCharacters::processClean (x, c);
    }
}

template <AmpCharacter character>
void Chain::processWith (const Block& b, float velocity, const ChainSettings& settings) noexcept
{
    // Every stage's state is held in locals, and the stages run side by side
    // so that one sample's later stages overlap the next one's earlier
    // stages. The compressor's gains, whose power takes long, are worked out
    // between two such passes, where nothing waits for them.
    const auto c = settings;
    auto g = gate;
    auto smoothed = levelSmooth;
    auto octave = sub;
    auto t = tone;
    auto a = amp;
    auto k = comp;
    auto d = dcBlock;
    auto bursts = *b.noise;
    const bool burstsSilent = bursts.isSilent();

    // Silent bursts stay so: they add 0, and only the slide level falls,
    // which nothing else here waits for.
    if (burstsSilent)
        bursts.stepSilence (b.numSamples);

    for (int start = 0; start < b.numSamples; start += maxPass)
    {
        float* x = b.signal + start;
        const int n = std::min (maxPass, b.numSamples - start);
        float level[maxPass];

        for (int i = 0; i < n; ++i)
        {
            const float burst = burstsSilent ? 0.0f : bursts.render();

            // The noise bursts are never gated; the sub-octave follows the
            // mono pitch and the voices' loudness.
            float total = (c.gateOn ? g.process (x[i], c) : x[i]) + burst;
            smoothed = settle (smoothed + (b.voiceLevel[start + i] - smoothed) * c.smoothing);
            octave.step (b.subNote[start + i], c);

            if (c.subOn)
                total += octave.lp.state * smoothed * c.sub * 0.42f * velocity;

            x[i] = runAmp<character> (a, t.process (total, c), c);
            k.follow (x[i], c);
            level[i] = k.env;
        }

        if (c.compOn)
        {
            float target[maxPass];

            Compressor::targetGains (level, target, n, c);

            for (int i = 0; i < n; ++i)
                x[i] = outputStage (d.process (k.apply (x[i], target[i], c)), c);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                x[i] = outputStage (d.process (x[i]), c);
        }
    }

    gate = g;
    levelSmooth = smoothed;
    sub = octave;
    tone = t;
    amp = a;
    comp = k;
    dcBlock = d;
    *b.noise = bursts;
}

void Chain::process (const Block& b, float velocity, const ChainSettings& c) noexcept
{
    switch (c.amp)
    {
        case AmpCharacter::tube:  processWith<AmpCharacter::tube> (b, velocity, c); return;
        case AmpCharacter::di:    processWith<AmpCharacter::di> (b, velocity, c); return;
        case AmpCharacter::clean: break;
    }

    processWith<AmpCharacter::clean> (b, velocity, c);
}

bool Chain::passesSilenceAsZero (const ChainSettings& c) const noexcept
{
    return isPositiveZero (levelSmooth) && isPositiveZero (tone.lp.state)
        && amp.isAtRest (c.amp) && isPositiveZero (dcBlock.lp.state);
}

void Chain::stepSilence (float subNote, bool followersMove, const ChainSettings& c) noexcept
{
    if (followersMove)
    {
        if (c.gateOn)
            gate.process (0.0f, c);

        comp.process (0.0f, c);
    }

    sub.step (subNote, c);
}

bool Chain::followersMoveInSilence (const ChainSettings& c) const noexcept
{
    auto g = gate;
    auto k = comp;

    if (c.gateOn)
        g.process (0.0f, c);

    k.process (0.0f, c);

    return ! (sameBits (g.env, gate.env) && sameBits (g.gain, gate.gain)
              && sameBits (k.env, comp.env) && sameBits (k.gain, comp.gain));
}

} // namespace kova
