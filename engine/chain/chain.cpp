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
    // Every stage's state is held in locals. The block goes through in
    // passes: the stages up to the compressor's follower (the front), the
    // compressor's gains, whose power takes long, and the stages from the
    // gain on (the back). Each stage is a recursion from sample to sample,
    // so one pass alone waits on its slowest stage; the back of one pass
    // runs beside the front of the next, where neither waits on the other.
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

    const auto front = [&] (float& x, float voiceLevel, float subNote) noexcept
    {
        const float burst = burstsSilent ? 0.0f : bursts.render();

        // The noise bursts are never gated; the sub-octave follows the mono
        // pitch and the voices' loudness.
        float total = (c.gateOn ? g.process (x, c) : x) + burst;
        smoothed = settle (smoothed + (voiceLevel - smoothed) * c.smoothing);
        octave.step (subNote, c);

        if (c.subOn)
            total += octave.lp.state * smoothed * c.sub * 0.42f * velocity;

        x = runAmp<character> (a, t.process (total, c), c);
        k.follow (x, c);
        return k.env;
    };

    const auto back = [&] (float& x, const float& target) noexcept
    {
        x = outputStage (d.process (c.compOn ? k.apply (x, target, c) : x), c);
    };

    // Pass p's front runs beside pass p - 1's back, whose gains are kept
    // from the round before; one round more runs the last pass's back.
    const auto length = [&] (int pass) { return std::clamp (b.numSamples - pass * maxPass, 0, maxPass); };
    const int passes = (b.numSamples + maxPass - 1) / maxPass;
    float targets[2][maxPass];

    for (int pass = 0; pass <= passes; ++pass)
    {
        const int n = length (pass);
        const int before = pass == 0 ? 0 : length (pass - 1);
        const int at = pass * maxPass;
        const float* target = targets[(pass + 1) & 1];
        float level[maxPass];
        int i = 0;

        for (; i < std::min (n, before); ++i)
        {
            level[i] = front (b.signal[at + i], b.voiceLevel[at + i], b.subNote[at + i]);
            back (b.signal[at - maxPass + i], target[i]);
        }

        for (; i < n; ++i)
            level[i] = front (b.signal[at + i], b.voiceLevel[at + i], b.subNote[at + i]);

        for (; i < before; ++i)
            back (b.signal[at - maxPass + i], target[i]);

        if (c.compOn)
            Compressor::targetGains (level, targets[pass & 1], n, c);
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
