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

namespace
{
    /** Runs one stage over a block. The stage and the settings are copied
        in, so that their state stays in registers: the block could, as far
        as the compiler knows, overlap them. */
    template <typename Stage, typename Step>
    void runStage (Stage& stage, float* x, int n, Step&& step) noexcept
    {
        auto local = stage;

        for (int i = 0; i < n; ++i)
            x[i] = step (local, x[i]);

        stage = local;
    }
}

void Chain::process (const Block& b, float velocity, const ChainSettings& settings) noexcept
{
    const auto c = settings;
    float* x = b.signal;
    const int n = b.numSamples;

    if (c.gateOn)
        runStage (gate, x, n, [&c] (NoiseGate& g, float v) { return g.process (v, c); });

    // The noise bursts are never gated; the sub-octave follows the mono
    // pitch and the voices' loudness.
    auto smoothed = levelSmooth;
    auto octave = sub;

    for (int i = 0; i < n; ++i)
    {
        float total = x[i] + b.noise[i];
        smoothed = settle (smoothed + (b.voiceLevel[i] - smoothed) * c.smoothing);
        octave.step (b.subNote[i], c);

        if (c.subOn)
            total += octave.lp.state * smoothed * c.sub * 0.42f * velocity;

        x[i] = total;
    }

    levelSmooth = smoothed;
    sub = octave;

    runStage (tone, x, n, [&c] (ToneTilt& t, float v) { return t.process (v, c); });
    runStage (amp, x, n, [&c] (AmpCharacters& a, float v) { return a.process (v, c); });
    runStage (comp, x, n, [&c] (Compressor& k, float v) { return k.process (v, c); });
    runStage (dcBlock, x, n, [&c] (DcBlocker& d, float v) { return outputStage (d.process (v), c); });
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
