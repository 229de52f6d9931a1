#pragma once

#include <algorithm>
#include <limits>

namespace kova
{

/** What a block of a voice reports as its level where it no longer plays:
    below every real level, so that it never wins the slot's maximum. */
inline constexpr float noVoiceLevel = -std::numeric_limits<float>::infinity();

/** Fills a block from the step that ended its voice: outputs after it 0,
    levels from it on afterLevel. Returns that step's index. */
inline int endBlock (float* out, float* levels, int ended, int n, float afterLevel) noexcept
{
    std::fill (out + ended + 1, out + n, 0.0f);
    std::fill (levels + ended, levels + n, afterLevel);
    return ended;
}

/** Steps a voice over a block, one sample at a time, with its output and
    its level after each step. Once the voice ends, its outputs are 0 and its
    levels afterLevel (). Returns how many steps it stayed active after: the
    index of the step that ended it, or n. */
template <typename Voice, typename Step, typename Level, typename AfterLevel>
int renderVoiceBlock (Voice& voice, float* out, float* levels, int n,
                      Step&& step, Level&& level, AfterLevel&& afterLevel) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        out[i] = step (i);

        if (! voice.active)
            return endBlock (out, levels, i, n, afterLevel());

        levels[i] = level();
    }

    return n;
}

} // namespace kova
