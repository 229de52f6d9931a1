#pragma once

#include "engine/dsp/one_pole.h"

namespace kova
{

/** Takes out what lies below 18 Hz: the drive's and the tube's offsets. */
struct DcBlocker
{
    OnePole lp;

    void prepare (double sampleRate) noexcept
    {
        lp.setup (18.0f, sampleRate);
        lp.state = 0.0f;
    }

    float process (float x) noexcept
    {
        return x - lp.lowPassSettling (x);
    }
};

} // namespace kova
