#pragma once

#include <algorithm>
#include <limits>

namespace kova
{

/** What a block of a voice reports as its level where it no longer plays:
    below every real level, so that it never wins the slot's maximum. */
inline constexpr float noVoiceLevel = -std::numeric_limits<float>::infinity();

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
        {
            std::fill (out + i + 1, out + n, 0.0f);
            std::fill (levels + i, levels + n, afterLevel());
            return i;
        }

        levels[i] = level();
    }

    return n;
}

} // namespace kova
