#pragma once

#include "engine/dsp/float_math.h"
#include "engine/dsp/noise_generator.h"
#include "engine/dsp/one_pole.h"
#include "engine/dsp/peaking_filter.h"
#include "engine/dsp/sine_table.h"
#include "engine/voices/modal_string.h"
#include "engine/voices/sample_voice.h"
#include "engine/voices/synth_voice.h"
#include "engine/voices/voice_808.h"

#include <cmath>
#include <cstdint>

namespace kova
{

struct Sample;
struct LibraryData;
struct ParamSnapshot;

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
