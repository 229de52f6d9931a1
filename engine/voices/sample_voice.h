#pragma once

#include "engine/parameters.h"


namespace kova
{

struct Sample;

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
    void start (const Sample* take, const Sample* partnerTake, bool fellBack, float velocity, Style style) noexcept;
    float step (float noteNumber) noexcept;

    /** n steps at the given notes: the outputs, and the level after each
        step (noVoiceLevel once the take has ended). Returns how many steps
        the voice stayed active after. */
    int renderBlock (const float* noteNumbers, float* out, float* levels, int n) noexcept;

    void stop (bool hard) noexcept;
    float level() const noexcept;

private:
    /** Steps the take for as long as a step only moves the position and
        the release (no new ratio, no hand-over, no end, no auto-release, no
        release run out), with step's arithmetic; returns the steps taken. */
    int renderPlainly (const float* noteNumbers, float* out, float* levels, int n) noexcept;

    /** A take's level curve read along a position: each block's value,
        divided by the playing take's peak, is worked out once, with the
        range of positions rmsAt reads it at, so every read equals rmsAt's. */
    struct LevelCursor
    {
        double from = 0.0;
        double to = -1.0;
        float value = 0.0f;

        float read (const Sample& take, double pos, float peak) noexcept
        {
            return pos >= from && pos < to ? value : moveTo (take, pos, peak);
        }

        float moveTo (const Sample& take, double pos, float peak) noexcept;
        void reset() noexcept { from = 0.0; to = -1.0; }
    };

    mutable LevelCursor takeLevel, partnerLevel;

    // The transposition ratios only change when the note does, so they are
    // kept with the note they were computed for.
    float ratioNote = -1.0e9f;
    double ratio = 1.0;
    float partnerRatioNote = -1.0e9f;
    double partnerRatio = 1.0;
};

} // namespace kova
