#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

namespace kova
{

struct Sample;
struct LibraryData;
struct ParamSnapshot;

//==============================================================================
// Building blocks

/** The process-wide table of 4097 sine values over one cycle (the last entry
    repeats the first, so interpolation at index 4095 has a right neighbour).
    Filled on the first call, from whichever thread makes it. */
const float* sineTable();

/** The sine table as 4096 segments, each an entry and the step to the next,
    so that an interpolated read is a single load; the reads give exactly the
    values of sineLookup. */
struct SineSegment
{
    float value;
    float slope;
};

const SineSegment* sineSegments();

/** Linear interpolation in the sine table; phase must lie in [0, 1). */
inline float sineLookup (const float* table, float phase) noexcept
{
    const float x = phase * 4096.0f;
    const int i = (int) x;
    return table[i] + (table[i + 1] - table[i]) * (x - (float) i);
}

/** Keeps an oscillator phase in [0, 1) after an increment. One subtraction is
    enough for any frequency below the sample rate; anything faster is wrapped
    by its whole part so that table reads can never leave the table. */
inline float wrapPhase (float phase) noexcept
{
    if (phase >= 1.0f)
    {
        phase -= 1.0f;

        if (phase >= 1.0f)
            phase -= std::floor (phase);
    }

    return phase;
}

/** Exact comparison, for caches keyed by the value they were computed from. */
inline bool sameValue (float a, float b) noexcept
{
    return std::equal_to<float>() (a, b);
}

/** 10^(dB / 20), with everything at or below -100 dB counted as silence. */
inline float decibelsToGain (float dB) noexcept
{
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

/** A one-pole smoother: its state is the low-pass output, the input minus
    the state the high-pass output. */
struct OnePole
{
    float state = 0.0f;
    float coefficient = 0.0f;

    void setup (float frequency, double sampleRate) noexcept;

    float lowPass (float input) noexcept
    {
        state += (input - state) * coefficient;
        return state;
    }
};

/** Coefficients of a trapezoidal state-variable filter. */
struct SvfCoefficients
{
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    void setup (float frequency, float q, double sampleRate) noexcept;
};

/** A state-variable filter: coefficients and the two integrator states.
    With default coefficients it outputs 0. */
struct SvfFilter
{
    SvfCoefficients coefficients;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;

    struct Output
    {
        float band;
        float low;
    };

    Output process (float x) noexcept
    {
        const auto& c = coefficients;
        const float d = x - ic2eq;
        const float band = c.a1 * ic1eq + c.a2 * d;
        const float low = ic2eq + c.a2 * ic1eq + c.a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return { band, low };
    }

    void reset() noexcept { ic1eq = ic2eq = 0.0f; }
};

/** Normalised biquad coefficients of a peaking equaliser; the defaults pass
    the signal through. */
struct PeakingCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    void setup (float frequency, float q, float gainDb, double sampleRate) noexcept;
};

/** A peaking equaliser in direct form I. */
struct PeakingFilter
{
    PeakingCoefficients coefficients;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;

    float process (float x) noexcept
    {
        const auto& c = coefficients;
        const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
};

/** The step shared by every random generator of the engine. */
inline std::uint32_t lcgStep (std::uint32_t state) noexcept
{
    return state * 1664525u + 1013904223u;
}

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

    float render() noexcept;

private:
    void setRateConstants() noexcept;

    // Per-sample decay factors that depend on the rate only.
    float pickNoiseMul = 0.0f;
    float fretMul = 0.0f;
    float slideCoefficient = 0.0f;
};

//==============================================================================
// Voices

/** Plays a recorded take, transposed from its root; a "Bass Real" note hands
    over to a sustained partner take with a level-matched cross-fade. */
struct SampleVoice
{
    double sampleRate = 48000.0;
    double rate = 44100.0 / 48000.0;
    const Sample* sample = nullptr;
    const Sample* partner = nullptr;
    double pos = 0.0;
    double partnerPos = 0.0;
    double crossfadeStart = 1.0e18;
    double autoReleaseAt = -1.0;
    double played = 0.0;
    float gain = 1.0f;
    float releaseLevel = 1.0f;
    float releaseMul = 1.0f;
    float releaseTime = 0.09f;
    float crossfade = 0.0f;
    float crossfadeStep = 0.001f;
    float partnerGain = 1.0f;
    float note = 40.0f;
    bool active = false;
    bool releasing = false;

    void prepare (double newSampleRate) noexcept;
    void start (const Sample* take, const Sample* partnerTake, bool fellBack, float velocity, int style) noexcept;
    float step (float noteNumber) noexcept;
    void stop (bool hard) noexcept;
    float level() const noexcept;

private:
    // The transposition ratios only change when the note does, so they are
    // kept with the note they were computed for.
    float ratioNote = -1.0e9f;
    double ratio = 1.0;
    float partnerRatioNote = -1.0e9f;
    double partnerRatio = 1.0;
};

/** A plucked string from 56 inharmonic, individually decaying partials: what
    the sampled styles play when there is no take for a note. */
struct ModalString
{
    static constexpr int numPartials = 56;

    double sampleRate = 48000.0;
    bool active = false;
    int type = 0;
    float amp0 = 1.0f;
    float amp[numPartials] = {};
    float decay[numPartials] = {};
    float phase[numPartials] = {};
    float ratio[numPartials] = {};

    void prepare (double newSampleRate) noexcept;
    void start (float frequency, float velocity, int stringType) noexcept;
    float step (float frequency) noexcept;
    void stop (bool hard) noexcept;
    float level() const noexcept;

private:
    // Partials at or past this index are silent for good (their amplitude
    // only falls until the next start), so the step never visits them.
    int liveCount = 0;
};

/** Three oscillators (two detuned saws and a square) into a four-stage
    ladder low-pass with tanh feedback. */
struct SynthVoice
{
    double sampleRate = 48000.0;
    bool active = false;
    bool gate = false;
    float velocity = 1.0f;
    float ampEnv = 0.0f;
    float filterEnv = 0.0f;
    float phase[3] = { 0.0f, 0.3f, 0.0f };
    float ladder[4] = {};

    // Works out the rate constants for the initial rate.
    SynthVoice() noexcept { prepare (sampleRate); }

    void prepare (double newSampleRate) noexcept;
    void start (float newVelocity) noexcept;
    float render (float frequency, float cutoffExp) noexcept;
    void stop (bool hard) noexcept;
    float level() const noexcept { return ampEnv; }

private:
    float dt = 1.0f / 48000.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float filterEnvMul = 0.0f;
    float cutoffExpCached = -1.0f;
    float cutoffBase = 0.0f;
};

/** A sine with a falling pitch sweep, drive and a click. */
struct Voice808
{
    double sampleRate = 48000.0;
    bool active = false;
    bool held = false;
    float velocity = 1.0f;
    float ampEnv = 0.0f;
    float pitchEnv = 0.0f;
    float clickEnv = 0.0f;
    float phase = 0.0f;

    // Works out the rate constants for the initial rate.
    Voice808() noexcept { prepare (sampleRate); }

    void prepare (double newSampleRate) noexcept;
    void start (float newVelocity) noexcept;
    float step (float frequency) noexcept;
    void stop (bool hard) noexcept;
    float level() const noexcept { return ampEnv; }

private:
    float dt = 1.0f / 48000.0f;
    float heldMul = 0.0f;
    float releasedMul = 0.0f;
    float pitchMul = 0.0f;
    float clickMul = 0.0f;
};

//==============================================================================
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
    float compThresholdDb = 0.0f;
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
        the noise gate applies. */
    static ChainSettings make (const ParamSnapshot& snapshot, double sampleRate, int engineStyle) noexcept;
};

//==============================================================================
/** The instrument's DSP: 8 slots of the four voice kinds with their
    envelopes, the note state driven by the block processing, and the chain
    that turns the voices into one mono signal. Audio thread only. */
class VoiceEngine
{
public:
    static constexpr int numSlots = 8;
    static constexpr int maxHeldNotes = 16;

    VoiceEngine() = default;

    void prepare (double newSampleRate);
    void render (float* left, float* right, int numSamples, const ParamSnapshot& snapshot);
    float currentLevel() const noexcept;

    /** The note-on and note-off handling of the block processing: mono note
        stack (mono, legato, slide) or polyphonic slot allocation. */
    void handleNoteOn (int noteNumber, float velocity, const ParamSnapshot& snapshot);
    void handleNoteOff (int noteNumber, const ParamSnapshot& snapshot);

    void noteOn (int slot, int noteNumber, float velocity);
    void noteOff (int slot);
    void stopVoice (int slot, bool hard);
    void allNotesOff();
    void startGlide (float noteNumber, const ParamSnapshot& snapshot);
    void monoRetrigger (int noteNumber, float velocity);
    void removeHeldNote (int noteNumber);

    bool isBusy (int slot) const noexcept
    {
        return sampleVoices[slot].active || modalStrings[slot].active
            || synthVoices[slot].active || voices808[slot].active;
    }

    double sampleRate = 48000.0;
    const LibraryData* library = nullptr;
    const Sample* lastPicked = nullptr;
    std::uint32_t rng = 12345;
    SampleVoice sampleVoices[numSlots];
    ModalString modalStrings[numSlots];
    SynthVoice synthVoices[numSlots];
    Voice808 voices808[numSlots];
    float envLevel[numSlots] = {};
    float envTime[numSlots] = {};
    int envStage[numSlots] = {};
    float slotPitch[numSlots] = {};
    int slotNote[numSlots] = {};
    bool slotHeld[numSlots] = {};
    std::uint32_t slotAge[numSlots] = {};
    std::uint32_t ageCounter = 0;
    NoiseGenerator noise;
    OnePole toneLp;
    OnePole dcBlock;
    OnePole subLp;
    SvfFilter tubeLp;
    SvfFilter diLp;
    PeakingFilter lowPeak;
    PeakingFilter midPeak;
    int heldNotes[maxHeldNotes] = {};
    int heldCount = 0;
    int monoSlot = 0;
    int style = 2;
    bool gate = false;
    bool monoMode = true;
    bool gliding = false;
    float glideFrom = 40.0f;
    float glideTo = 40.0f;
    float glideTime = 0.0f;
    float glideDuration = 0.12f;
    int glideStep = 40;
    float pitch = 40.0f;
    float targetPitch = 40.0f;
    float lastVelocity = 1.0f;
    float subPhase = 0.0f;
    float bend = 0.0f;
    float mod = 0.0f;
    float vibratoPhase = 0.0f;
    float compEnv = 0.0f;
    float compGain = 1.0f;
    float gateEnv = 0.0f;
    float gateGain = 1.0f;
    float levelSmooth = 0.0f;

private:
    bool isSampledStyle() const noexcept { return style < 3; }
    void startModalString (int slot, int noteNumber, float velocity);

    /** Advances a slot's envelope; false while the slot waits in its delay. */
    bool stepEnvelope (int slot, const ParamSnapshot& snapshot, const ChainSettings& settings) noexcept;
    void stepGlide (const ParamSnapshot& snapshot, const ChainSettings& settings) noexcept;

    /** Stops a slide where it is, and its slide noise with it. */
    void endGlide() noexcept;

    /** Silences a slot for good: idle at level 0, its voices inactive. */
    void endSlot (int slot) noexcept;

    float renderSlots (float offset, const ParamSnapshot& snapshot, const ChainSettings& settings) noexcept;
    float processChain (float total, float offset, const ParamSnapshot& snapshot, const ChainSettings& settings) noexcept;

    // Each slot's frequency, kept with the note it was computed for.
    float frequencyNote[numSlots] = { -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f };
    float frequency[numSlots] = {};

    // The sub-octave's phase step, kept with the pitch it was computed for.
    float subPitchCached = -1.0e9f;
    float subIncrement = 0.0f;
};

} // namespace kova
