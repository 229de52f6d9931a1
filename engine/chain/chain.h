#pragma once

#include "engine/chain/amp_characters.h"
#include "engine/chain/chain_settings.h"
#include "engine/chain/compressor.h"
#include "engine/chain/dc_blocker.h"
#include "engine/chain/noise_gate.h"
#include "engine/chain/sub_octave.h"
#include "engine/chain/tone_tilt.h"
#include "engine/dsp/noise_generator.h"

namespace kova
{

/** What turns the voices and the noise bursts into the output, in the order
    it runs: gate, noise, sub-octave, tone tilt, amplifier character,
    compressor, DC blocker, level and limiter. */
struct Chain
{
    NoiseGate gate;
    SubOctave sub;
    ToneTilt tone;
    AmpCharacters amp;
    Compressor comp;
    DcBlocker dcBlock;

    // The voices' loudness, smoothed: it scales the sub-octave.
    float levelSmooth = 0.0f;

    void prepare (double sampleRate) noexcept;

    /** What the chain takes in, sample by sample: the voices' sum (which
        the chain turns into its output, in place), the noise bursts (drawn
        as the chain goes, so that their filters run beside its stages), the
        voices' level and the sub-octave's note. */
    struct Block
    {
        float* signal;
        NoiseGenerator* noise;
        const float* voiceLevel;
        const float* subNote;
        int numSamples;
    };

    /** Runs the block through the chain a stage at a time; each sample sees
        the same arithmetic as when it passes alone. velocity is the last
        note's. */
    void process (const Block& block, float velocity, const ChainSettings& c) noexcept;

    /** True when silence passing through gives exactly 0 at the output
        whatever the followers hold: the filters are empty and the voices'
        level has fallen to 0, so the sub-octave adds nothing. Silence keeps
        it true. */
    bool passesSilenceAsZero (const ChainSettings& c) const noexcept;

    /** What process does with silence in, when passesSilenceAsZero holds:
        only the followers and the sub-octave move, and the output is 0.
        Followers that silence no longer moves may be left out. */
    void stepSilence (float subNote, bool followersMove, const ChainSettings& c) noexcept;

    /** False once a step of silence leaves the gate and the compressor
        exactly as they are (settled, or stalled where their steps
        underflow); silence keeps them so. */
    bool followersMoveInSilence (const ChainSettings& c) const noexcept;

private:
    // Samples per pass; a pass's back runs beside the next one's front.
    static constexpr int maxPass = 64;

    template <AmpCharacter character>
    void processWith (const Block& block, float velocity, const ChainSettings& c) noexcept;
};

} // namespace kova
