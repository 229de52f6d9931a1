#pragma once

#include <cmath>

namespace kova::test
{

// Steady-state gain of a filter at one frequency, by running a sine
// through it and comparing levels after the transient.
template <typename Filter>
inline double gainAt (Filter&& process, double frequency, double sampleRate)
{
    double in = 0.0, out = 0.0;
    const int settle = (int) sampleRate, length = (int) sampleRate;

    for (int i = 0; i < settle + length; ++i)
    {
        const auto x = (float) std::sin (2.0 * M_PI * frequency * i / sampleRate);
        const double y = process (x);

        if (i >= settle)
        {
            in += (double) x * x;
            out += y * y;
        }
    }

    return std::sqrt (out / in);
}

} // namespace kova::test
