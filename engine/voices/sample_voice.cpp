#include "engine/voices/sample_voice.h"
#include "engine/dsp/float_math.h"
#include "engine/sample_library.h"
#include "engine/voices/voice_block.h"

#include <algorithm>
#include <cmath>

namespace kova
{

namespace
{
    /** The first position whose level-curve index, as rmsAt works it out,
        reaches n. */
    double firstPositionOfBlock (double n) noexcept
    {
        constexpr auto blockSize = (double) Sample::blockSize;
        double first = n * blockSize;

        for (auto below = std::nextafter (first, -HUGE_VAL); below / blockSize >= n; below = std::nextafter (below, -HUGE_VAL))
            first = below;

        return first;
    }
}

float SampleVoice::LevelCursor::moveTo (const Sample& take, double pos, float peak) noexcept
{
    value = take.rmsAt (pos) / peak;
    from = -HUGE_VAL;
    to = HUGE_VAL;

    if (take.rms.size() > 1)
    {
        const auto last = (double) (take.rms.size() - 1);
        const double k = pos / (double) Sample::blockSize;
        const double block = ! (k >= 1.0) ? 0.0 : std::min (std::floor (k), last);

        if (block > 0.0)
            from = firstPositionOfBlock (block);

        if (block < last)
            to = firstPositionOfBlock (block + 1.0);
    }

    return value;
}

void SampleVoice::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    rate = 44100.0 / sampleRate;
    active = false;
}

void SampleVoice::start (const Sample* take, const Sample* partnerTake, bool fellBack, float velocity, Style style) noexcept
{
    const float c = std::clamp (velocity, 0.0f, 1.0f);
    const float dB = -18.0f * std::pow (1.0f - c, 1.5f);
    gain = 1.35f * decibelsToGain (dB);

    const bool isShort = style == Style::corto;
    releaseTime = isShort ? 0.035f : 0.085f;

    // A long take standing in for a short note lets itself go after 0.32 s.
    autoReleaseAt = (isShort && fellBack) ? 0.32 * sampleRate : -1.0;

    sample = take;
    partner = partnerTake;
    ratioNote = partnerRatioNote = -1.0e9f;
    takeLevel.reset();
    partnerLevel.reset();
    pos = partnerPos = 0.0;
    crossfade = 0.0f;
    releaseLevel = releaseMul = 1.0f;
    active = true;
    releasing = false;
    played = 0.0;

    // The hand-over starts 0.12 s before the take ends, but never before 0.18 s.
    crossfadeStart = partner != nullptr ? (double) std::max (take->length - 5292, 7938) : 1.0e18;
    crossfadeStep = (float) (1.0 / (sampleRate * 0.07));
}

float SampleVoice::step (float noteNumber) noexcept
{
    // A released voice keeps the pitch it was let go at.
    if (releasing)
        noteNumber = note;
    else
        note = noteNumber;

    if (! sameValue (noteNumber, ratioNote))
    {
        ratioNote = noteNumber;
        ratio = std::exp2 (((double) noteNumber - (double) sample->root) / 12.0);
    }

    float out = 0.0f;

    if (crossfade < 1.0f)
        out = sample->readInterpolated (pos) * (1.0f - crossfade);

    if (partner != nullptr)
    {
        if (crossfade > 0.0f)
        {
            if (! sameValue (noteNumber, partnerRatioNote))
            {
                partnerRatioNote = noteNumber;
                partnerRatio = std::exp2 (((double) noteNumber - (double) partner->root) / 12.0);
            }

            const float p = partner->readInterpolated (partnerPos);
            partnerPos += partnerRatio * rate;
            const float c = crossfade;

            if (crossfade < 1.0f)
                crossfade = std::min (crossfade + crossfadeStep, 1.0f);

            if (partnerPos >= (double) partner->length)
            {
                active = false;
                return 0.0f;
            }

            out += p * c * partnerGain;
        }
        else if (! releasing && pos >= crossfadeStart)
        {
            partnerPos = std::min (0.6 * (double) partner->length, pos);
            const float a = sample->rmsAt (pos);
            const float b = partner->rmsAt (partnerPos);
            partnerGain = b > 1.0e-6f ? std::clamp (a / b, 0.15f, 3.0f) : 1.0f;
            crossfade = crossfadeStep;
        }
    }

    pos += ratio * rate;

    if (crossfade < 1.0f && pos >= (double) sample->length)
    {
        if (crossfade <= 0.0f)
        {
            active = false;
            return out * gain * releaseLevel;
        }

        crossfade = 1.0f;
    }

    played += 1.0;

    if (autoReleaseAt > 0.0 && played >= autoReleaseAt && active && ! releasing)
    {
        releasing = true;
        releaseMul = std::exp (-1.0f / ((float) sampleRate * releaseTime));
    }

    if (releasing)
    {
        releaseLevel *= releaseMul;

        if (releaseLevel < 1.0e-4f)
            active = false;
    }

    return out * gain * releaseLevel;
}

int SampleVoice::renderPlainly (const float* noteNumbers, float* out, float* levels, int n) noexcept
{
    // Only the position and the release move here: the take alone, at the
    // ratio already worked out. Everything else, and each step that would
    // change any of it, goes through step. The state is held in locals, as
    // the outputs could otherwise alias it.
    if (! sameValue (crossfade, 0.0f) || (releasing && ! sameValue (note, ratioNote)))
        return 0;

    const float* values = sample->data.data();
    const double increment = ratio * rate;
    const auto end = (double) sample->length;
    const double handOver = partner != nullptr && ! releasing ? crossfadeStart : HUGE_VAL;
    const double letGoAt = autoReleaseAt > 0.0 && ! releasing ? autoReleaseAt : HUGE_VAL;
    const float peak = sample->peakRms;
    const float ratioFor = ratioNote;
    auto cursor = takeLevel;
    const bool released = releasing;
    const float g = gain;
    const float mul = releaseMul;
    auto p = pos;
    auto count = played;
    auto release = releaseLevel;
    int i = 0;

    // A stretch that surely passes every test but the release's, worked
    // out once: the same note throughout (a released note no longer
    // follows the pitch), the position and the count two steps clear of
    // their limits (far more than the rounding of the running sums can
    // take up). The release stands still until the note is let go; after
    // that it falls a step at a time, and the stretch ends before the
    // step that would take it under the silence threshold.
    int stretch = released ? n : leadingEqual (noteNumbers, n, ratioFor);
    const double room = std::min ((std::min (handOver, end - increment) - p) / increment, letGoAt - count) - 2.0;
    stretch = room > 0.0 ? std::min (stretch, (int) std::min (room, (double) n)) : 0;

    // The level only changes where the take's level curve or the
    // release does.
    const auto levelOf = [] (float curve, float r) { return std::clamp ((curve + 0.0f) * r * 1.3f, 0.0f, 1.0f); };
    float level = levelOf (cursor.value, release);

    // Four reads at a time.
    for (; i + 4 <= stretch; i += 4)
    {
        float r[4] = { release, release, release, release };

        if (released)
        {
            r[0] = release * mul;

            for (int k = 1; k < 4; ++k)
                r[k] = r[k - 1] * mul;

            if (r[3] < 1.0e-4f)
                break;
        }

        double at[5] = { p };

        for (int k = 1; k < 5; ++k)
            at[k] = at[k - 1] + increment;

        Sample::interpolateFour (values, at, g, r, out + i);

        p = at[4];
        release = r[3];

        if (released)
        {
            for (int k = 0; k < 4; ++k)
                levels[i + k] = levelOf (cursor.read (*sample, at[k + 1], peak), r[k]);

            continue;
        }

        if (at[1] >= cursor.from && p < cursor.to)
        {
            std::fill (levels + i, levels + i + 4, level);
            continue;
        }

        for (int k = 1; k < 5; ++k)
        {
            if (! (at[k] >= cursor.from && at[k] < cursor.to))
                level = levelOf (cursor.moveTo (*sample, at[k], peak), release);

            levels[i + k - 1] = level;
        }
    }

    // What is left of a held stretch, one read at a time; a release's
    // goes through the checked loop.
    for (; i < stretch && ! released; ++i)
    {
        out[i] = Sample::interpolate (values, p) * g * release;
        p += increment;

        if (! (p >= cursor.from && p < cursor.to))
            level = levelOf (cursor.moveTo (*sample, p, peak), release);

        levels[i] = level;
    }

    count += (double) i;

    for (; i < n; ++i)
    {
        const double next = p + increment;
        const float nextRelease = released ? release * mul : release;

        if ((! released && ! sameValue (noteNumbers[i], ratioFor)) || ! (p < handOver) || ! (next < end)
            || ! (count + 1.0 < letGoAt) || nextRelease < 1.0e-4f)
            break;

        out[i] = Sample::interpolate (values, p) * g * nextRelease;
        p = next;
        count += 1.0;
        release = nextRelease;

        // As level reads it with no hand-over under way.
        levels[i] = std::clamp ((cursor.read (*sample, p, peak) + 0.0f) * release * 1.3f, 0.0f, 1.0f);
    }

    if (i > 0 && ! released)
        note = noteNumbers[i - 1];

    takeLevel = cursor;
    pos = p;
    played = count;
    releaseLevel = release;
    return i;
}

int SampleVoice::renderBlock (const float* noteNumbers, float* out, float* levels, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        i += renderPlainly (noteNumbers + i, out + i, levels + i, n - i);

        if (i == n)
            break;

        out[i] = step (noteNumbers[i]);

        if (! active)
            return endBlock (out, levels, i, n, noVoiceLevel);

        levels[i] = level();
    }

    return n;
}

void SampleVoice::stop (bool hard) noexcept
{
    if (! active)
        return;

    if (hard)
    {
        releasing = true;
        releaseMul = std::exp (-1.0f / ((float) sampleRate * 0.012f));
    }
    else if (! releasing)
    {
        releasing = true;
        releaseMul = std::exp (-1.0f / ((float) sampleRate * releaseTime));
    }
}

float SampleVoice::level() const noexcept
{
    const float m = crossfade < 1.0f ? takeLevel.read (*sample, pos, sample->peakRms) : 0.0f;

    // The partner is measured on the take's scale, which partnerGain matched.
    const float p = (partner != nullptr && crossfade > 0.0f)
                        ? partnerLevel.read (*partner, partnerPos, sample->peakRms) * partnerGain
                        : 0.0f;

    return std::clamp (((1.0f - crossfade) * m + crossfade * p) * releaseLevel * 1.3f, 0.0f, 1.0f);
}

} // namespace kova
