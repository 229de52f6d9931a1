#pragma once

#include "engine/chain/chain.h"
#include "engine/chain/chain_settings.h"
#include "engine/dsp/noise_generator.h"
#include "engine/parameters.h"
#include "engine/voices/modal_string.h"
#include "engine/voices/sample_voice.h"
#include "engine/voices/slot_envelope.h"
#include "engine/voices/synth_voice.h"
#include "engine/voices/voice_808.h"

#include <cstdint>

namespace kova
{

struct Sample;
struct LibraryData;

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

    /** True when the next render call will take the silent path: nothing
        sounds and the chain passes silence as exactly 0. */
    bool willRenderSilence (const ParamSnapshot& snapshot) const noexcept;

    /** The loudest slot's level, as the meter and the sub-octave see it. */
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

    /** Off, every sample runs the whole chain even in silence; the silent
        path gives the same bits, which is what turning it off shows. */
    bool silentPathAllowed = true;

    double sampleRate = 48000.0;
    const LibraryData* library = nullptr;
    const Sample* lastPicked = nullptr;
    std::uint32_t rng = 12345;
    SampleVoice sampleVoices[numSlots];
    ModalString modalStrings[numSlots];
    SynthVoice synthVoices[numSlots];
    Voice808 voices808[numSlots];
    SlotEnvelope envelopes[numSlots];
    float slotPitch[numSlots] = {};
    int slotNote[numSlots] = {};
    bool slotHeld[numSlots] = {};
    std::uint32_t slotAge[numSlots] = {};
    std::uint32_t ageCounter = 0;
    NoiseGenerator noise;
    Chain chain;
    int heldNotes[maxHeldNotes] = {};
    int heldCount = 0;
    int monoSlot = 0;
    Style style = Style::bassReal;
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
    float bend = 0.0f;
    float mod = 0.0f;
    float vibratoPhase = 0.0f;

    // Samples rendered a stage at a time (several of the chain's passes, so
    // that they overlap); a slide goes one sample at a time, as its fret
    // ticks draw noise between the samples.
    static constexpr int chunkSize = 256;

private:

    /** A busy slot's level: its loudest voice's scaled by its envelope. */
    float slotLevel (int slot) const noexcept;

    void startModalString (int slot, int noteNumber, float velocity);
    void handlePolyNoteOn (int noteNumber, float velocity);
    int pickPolySlot() const noexcept;
    void handleMonoNoteOn (int noteNumber, float velocity, const ParamSnapshot& snapshot);
    void handleMonoNoteOff (int noteNumber, const ParamSnapshot& snapshot);

    /** True when neither the pitch nor the vibrato will move any note: the
        pitch has come to rest, with no slide and no wheel. */
    bool notesStandStill (const ChainSettings& settings) const noexcept;

    /** The vibrato's phase after numSamples steps from phase. */
    static float advanceVibrato (float phase, int numSamples, const ChainSettings& settings) noexcept;

    /** Moves the pitch one sample on: along a slide, or towards the target. */
    void stepPitch (const ParamSnapshot& snapshot, const ChainSettings& settings) noexcept;
    void stepGlide (const ParamSnapshot& snapshot, const ChainSettings& settings) noexcept;

    /** The vibrato and bend offset of this sample, in semitones. */
    float stepOffset (float bendRange, const ChainSettings& settings) noexcept;

    /** Stops a slide where it is, and its slide noise with it. */
    void endGlide() noexcept;

    /** Silences a slot for good: idle at level 0, its voices inactive. */
    void endSlot (int slot) noexcept;

    /** Renders up to chunkSize samples into out: the pitch, each busy slot
        in turn, then the chain, which draws the noise bursts as it goes. */
    void renderChunk (float* out, int numSamples, const ParamSnapshot& snapshot, const ChainSettings& settings) noexcept;

    /** Adds a busy slot's samples and raises the levels to its own. */
    void renderSlotInto (int slot, float* sum, float* level, const float* monoPitch, const float* offset,
                         int numSamples, const ParamSnapshot& snapshot, const ChainSettings& settings) noexcept;

    /** A run of samples through which the slot's envelope has already
        stepped to the given levels: each voice renders it as a block. Returns
        how many samples the slot stayed busy after; the sample that ended
        it, if any, is still added. */
    int renderVoices (int slot, float* sum, float* level, const float* monoPitch, const float* offset,
                      const float* envelopeLevel, int numSamples, const ChainSettings& settings) noexcept;

    /** Adds a slot's voices, scaled by its envelope, to the sum, and raises
        the levels to its loudest voice's while it stays busy. */
    static void mixSlot (float* sum, float* level, const float* source, const float* loudest,
                         const float* envelopeLevel, int live, int numSamples) noexcept;

    /** One sample of a slot, envelope step included; false once the slot
        has finished. */
    bool renderSlotSample (int slot, float& sum, float& level, float monoPitch, float offset,
                           const ParamSnapshot& snapshot, const ChainSettings& settings) noexcept;

    /** The frequency of a note for the slot's oscillators, kept with the
        note it was computed for. */
    float slotFrequency (int slot, float note) noexcept;

    /** A block in which nothing sounds and the chain passes silence as 0:
        the output is cleared, and only the pitch, the oscillators and the
        followers move, exactly as the whole chain would move them. */
    bool canRenderSilence (unsigned busy, const ChainSettings& settings) const noexcept;
    unsigned findBusySlots() const noexcept;
    void renderSilence (float* left, float* right, int numSamples, const ParamSnapshot& snapshot,
                        const ChainSettings& settings) noexcept;

    // The slots that were busy when the render call began, less those that
    // have finished since: the only ones a sample visits.
    unsigned busySlots = 0;

    // Each slot's frequency, kept with the note it was computed for.
    float frequencyNote[numSlots] = { -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f };
    float frequency[numSlots] = {};
};

} // namespace kova
