/*
 * Checks the noise generator by setting its levels, gains and filters directly, rendering sample
 * by sample and reading back both output and random state. The bands share one random stream, so
 * an extra, missing or reordered draw changes the values that later bands receive. The last test
 * runs a written-out model beside the generator and compares the two on each sample.
 */
#include "engine/dsp/noise_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kova;

TEST (NoiseGenerator, IsSilentAndDrawsNothingWhileIdle)
{
    NoiseGenerator noise;
    noise.prepare (48000.0);

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (noise.render(), 0.0f);

    // The state still holds its seed, so idle bands must skip the draw itself and not merely
    // multiply it by zero.
    EXPECT_EQ (noise.rng, 22222u);
}

TEST (NoiseGenerator, PickTriggerDrawsOnceAndDecaysInAbout280ms)
{
    // b stays at its initial 48000 Hz without a prepare and must match.
    NoiseGenerator a, b;
    a.prepare (48000.0);

    a.triggerPick (0.04f);
    EXPECT_EQ (a.rng, lcgStep (22222u));
    EXPECT_EQ (a.pickNoiseGain, 0.04f);
    EXPECT_EQ (a.pickNoiseLevel, 1.0f);

    // The band's centre comes from the draw: 3600 + 1400 r Hz, Q 3.
    SvfCoefficients expected;
    // The seed 22222 gives a draw of about 0.6965, which puts the centre near 4575 Hz; the
    // possible range is 2200 to 5000 Hz.
    expected.setup (3600.0f + 1400.0f * ((float) (lcgStep (22222u) >> 8) * 0x1p-23f - 1.0f), 3.0f, 48000.0);
    EXPECT_EQ (a.pickNoiseBand.coefficients.g, expected.g);
    EXPECT_EQ (a.pickNoiseBand.coefficients.k, expected.k);

    b.triggerPick (0.04f);
    int lastAudible = 0;

    for (int i = 0; i < 20000; ++i)
    {
        const float x = a.render();
        ASSERT_EQ (x, b.render());

        // The level is read after render() has decayed it. It falls below 1e-4 after ln(10000) =
        // 9.21 time constants, about 13263 samples.
        if (a.pickNoiseLevel > 1.0e-4f)
            lastAudible = i;
    }

    // 9.2 time constants of 30 ms.
    EXPECT_NEAR (lastAudible / 48000.0, 0.276, 0.002);
    EXPECT_EQ (a.render(), 0.0f);
}

TEST (NoiseGenerator, EachActiveBandDrawsItsOwnValue)
{
    NoiseGenerator noise;
    noise.prepare (48000.0);
    noise.bodyLevel = noise.pickLevel = noise.fretLevel = 1.0f;
    noise.bodyGain = noise.pickGain = noise.fretGain = 0.1f;
    noise.bodyBand.coefficients.setup (420.0f, 0.7f, 48000.0);
    noise.pickBand.coefficients.setup (2600.0f, 1.1f, 48000.0);
    noise.fretBand.coefficients.setup (2100.0f, 2.2f, 48000.0);

    const auto before = noise.rng;
    noise.render();
    // Three levels are above the threshold while the pick noise and slide bands rest, hence
    // exactly three steps.
    EXPECT_EQ (noise.rng, lcgStep (lcgStep (lcgStep (before))));

    // The slide band follows its target with a 15 ms lag.
    NoiseGenerator slide;
    slide.prepare (48000.0);
    slide.slideTarget = 0.014f;

    for (int i = 0; i < 720; ++i)
        slide.render();

    // 720 samples at 48000 Hz are 15 ms, one time constant, so the level has covered about 63% of
    // the way, to 0.00885.
    EXPECT_NEAR (slide.slideLevel, 0.014f * (1.0f - std::exp (-1.0f)), 1.0e-4f);
}

TEST (NoiseGenerator, EveryBandFollowsItsFormula)
{
    // All five bands at once, with decays of their own, against the sum
    // written out: each band's own draw, in order, scaled by its level
    // before that sample's decay.
    NoiseGenerator noise;
    noise.prepare (44100.0);
    noise.bodyBand.coefficients.setup (300.0f, 0.7f, 44100.0);
    noise.pickBand.coefficients.setup (2200.0f, 1.0f, 44100.0);
    noise.pickNoiseBand.coefficients.setup (4000.0f, 3.0f, 44100.0);
    noise.fretBand.coefficients.setup (2500.0f, 2.2f, 44100.0);
    noise.bodyLevel = noise.pickLevel = noise.pickNoiseLevel = noise.fretLevel = 1.0f;
    noise.bodyGain = 0.2f;
    noise.pickGain = 0.03f;
    noise.pickNoiseGain = 0.05f;
    noise.fretGain = 0.04f;
    noise.bodyDecay = 0.02f;
    noise.pickDecay = 0.005f;
    noise.slideTarget = 0.028f;

    // The copy must be taken before the first render, so that both sides start with the same
    // filter states, levels and settings.
    auto model = noise;
    const float dt = 1.0f / (float) noise.sampleRate;
    std::uint32_t rng = model.rng;

    const auto draw = [&rng]
    {
        rng = rng * 1664525u + 1013904223u;
        return (float) (rng >> 8) * 0x1p-23f - 1.0f;
    };

    for (int i = 0; i < 44100; ++i)
    {
        // The target drops halfway: the slide noise fades with a 15 ms lag.
        if (i == 22050)
            noise.slideTarget = model.slideTarget = 0.0f;

        float out = 0.0f;

        if (model.bodyLevel > 1.0e-4f)
        {
            out += model.bodyBand.process (draw()).low * model.bodyLevel * model.bodyGain * 3.0f;
            model.bodyLevel *= std::exp (-dt / model.bodyDecay);
        }

        if (model.pickLevel > 1.0e-4f)
        {
            out += model.pickBand.process (draw()).band * model.pickLevel * model.pickGain * 2.0f;
            model.pickLevel *= std::exp (-dt / model.pickDecay);
        }

        if (model.pickNoiseLevel > 1.0e-4f)
        {
            out += model.pickNoiseBand.process (draw()).band * model.pickNoiseLevel * model.pickNoiseGain;
            model.pickNoiseLevel *= std::exp (-dt / 0.03f);
        }

        if (model.fretLevel > 1.0e-4f)
        {
            out += model.fretBand.process (draw()).band * model.fretLevel * model.fretGain;
            model.fretLevel *= std::exp (-dt / 0.006f);
        }

        // This lag runs outside any gate and before the slide band's test; otherwise a level at
        // zero could never rise, and the first draw would come a sample late.
        model.slideLevel += (model.slideTarget - model.slideLevel) * (1.0f - std::exp (-dt / 0.015f));

        if (model.slideLevel > 1.0e-5f)
            out += model.slideBand.process (draw()).band * model.slideLevel;

        ASSERT_NEAR (noise.render(), out, 1.0e-7f) << i;
        // Equal states show that both sides opened the same gates on this sample, which a small
        // output difference alone could hide.
        ASSERT_EQ (noise.rng, rng) << i;
    }

    EXPECT_EQ (noise.render(), 0.0f);
}
