#pragma once

// A prepared engine rendering into its own buffers, shared by the engine's
// tests.

#include "tests/support/audio_test_support.h"

#include <cmath>
#include <vector>

namespace kova::test
{

struct PreparedEngine
{
    VoiceEngine engine;
    std::vector<float> left, right;

    explicit PreparedEngine (double rate = 48000.0) { engine.prepare (rate); }

    /** Renders n samples; the left channel is returned. */
    const std::vector<float>& render (int n, const ParamSnapshot& s)
    {
        left.assign ((size_t) n, 0.0f);
        right.assign ((size_t) n, 0.0f);
        engine.render (left.data(), right.data(), n, s);
        return left;
    }
};

inline float dbOf (float gain) { return 20.0f * std::log10 (gain); }

} // namespace kova::test
