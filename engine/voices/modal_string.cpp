#include "engine/voices/modal_string.h"
#include "engine/dsp/sine_table.h"
#include "engine/voices/voice_block.h"

#include <algorithm>
#include <cmath>

namespace kova
{

namespace
{
    constexpr float pi = 3.1415927f;

    // Time constant of the 60 dB decays: ln (1000).
    constexpr float ln1000 = 6.907755f;
}

void ModalString::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    active = false;
}

void ModalString::start (float frequency, float velocity, int stringType) noexcept
{
    active = true;
    type = stringType;

    const bool isShort = type == shortString;
    const float B = 0.00008f;
    const float p = isShort ? 0.2f : 0.22f;
    const float s = isShort ? 1.75f : 1.3f - 0.3f * velocity;
    const float T = isShort ? 0.38f : 7.0f;
    const float fb = isShort ? 1700.0f : 4300.0f;
    const float fd = isShort ? 180.0f : 480.0f;
    const float e = isShort ? 2.0f : 1.55f;

    // Low strings ring longer.
    const float h = std::clamp (std::pow (55.0f / frequency, 0.35f), 0.45f, 1.4f);
    const float a = 0.65f * velocity + 0.35f;
    const auto sr = (float) sampleRate;
    const float limit = 0.45f * sr;

    liveCount = 0;

    for (int i = 0; i < numPartials; ++i)
    {
        const auto k = (float) (i + 1);
        ratio[i] = std::sqrt (1.0f + B * (k * k)) * k;
        const float pf = ratio[i] * frequency;

        if (pf > limit)
            amp[i] = 0.0f;
        else
            amp[i] = a * std::abs (std::sin (k * pi * p)) / std::pow (k, s)
                   * (0.65f * std::abs (std::sin (0.17f * k * pi)) + 0.35f)
                   / ((pf / fb) * (pf / fb) + 1.0f);

        const float tau = std::max (T * h / (std::pow (pf / fd, e) + 1.0f), 0.001f);
        decay[i] = std::exp (-ln1000 / (tau * sr));
        phase[i] = 0.0f;

        if (amp[i] >= 1.0e-6f)
            liveCount = i + 1;
    }

    amp[0] *= 1.25f;
    amp0 = amp[0];

    if (amp[0] >= 1.0e-6f)
        liveCount = std::max (liveCount, 1);
}

float ModalString::step (float frequency) noexcept
{
    const SineSegment* table = sineSegments();
    const auto sr = (float) sampleRate;
    const float limit = 0.45f * sr;
    const float perSample = 1.0f / sr;
    const int n = liveCount;

    // First pass, free of branches so that it runs four partials at a time:
    // phases, table positions and amplitudes. A partial that is skipped
    // (inaudible, or at or above the limit) keeps its phase, weighs 0 in the
    // sum, and keeps its amplitude when it is inaudible.
    int index[numPartials];
    float fraction[numPartials];
    float weight[numPartials];
    float energyTerm[numPartials];

    for (int i = 0; i < n; ++i)
    {
        const float a = amp[i];
        const bool audible = a >= 1.0e-6f;
        const float pf = frequency * ratio[i];
        const bool advances = audible && pf < limit;

        // Below the limit the step is under half a cycle, so one wrap will do.
        float ph = phase[i] + pf * perSample;
        ph = ph >= 1.0f ? ph - 1.0f : ph;
        ph = advances ? ph : phase[i];
        phase[i] = ph;

        const float x = ph * 4096.0f;
        const int k = (int) x;
        index[i] = k;
        fraction[i] = x - (float) k;
        weight[i] = advances ? a : 0.0f;

        const float decayed = audible ? a * decay[i] : a;
        amp[i] = decayed;
        energyTerm[i] = audible ? decayed : 0.0f;
    }

    // Second pass: the table reads, summed in four interleaved chains so the
    // additions overlap (the order differs from a plain loop only by rounding).
    float sum[4] = {}, energy[4] = {};
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        for (int j = 0; j < 4; ++j)
        {
            const auto& segment = table[index[i + j]];
            sum[j] += (segment.value + segment.slope * fraction[i + j]) * weight[i + j];
            energy[j] += energyTerm[i + j];
        }
    }

    for (; i < n; ++i)
    {
        const auto& segment = table[index[i]];
        sum[0] += (segment.value + segment.slope * fraction[i]) * weight[i];
        energy[0] += energyTerm[i];
    }

    // Partials only ever fade, so the ones past the last audible one are done.
    int live = n;

    while (live > 0 && amp[live - 1] < 1.0e-6f)
        --live;

    liveCount = live;

    if ((energy[0] + energy[1]) + (energy[2] + energy[3]) < 1.0e-5f)
        active = false;

    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

int ModalString::renderBlock (const float* frequency, float* out, float* levels, int n) noexcept
{
    return renderVoiceBlock (*this, out, levels, n, [&] (int i) { return step (frequency[i]); },
                             [this] { return level(); }, [] { return noVoiceLevel; });
}

void ModalString::stop (bool hard) noexcept
{
    const float t = hard ? 0.012f : (type == shortString ? 0.05f : 0.11f);
    const auto sr = (float) sampleRate;

    // Higher partials die faster, and a stop never lengthens a decay.
    for (int i = 0; i < numPartials; ++i)
        decay[i] = std::min (decay[i], std::exp (-ln1000 / (sr * std::max (t / (1.0f + 0.04f * (float) i), 0.001f))));
}

float ModalString::level() const noexcept
{
    return std::clamp (amp[0] / std::max (amp0, 1.0e-6f), 0.0f, 1.0f);
}

} // namespace kova
