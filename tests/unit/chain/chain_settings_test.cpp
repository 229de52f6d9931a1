/*
 * Checks the figures ChainSettings::make derives from a parameter snapshot, a sample rate and a
 * style. Each test changes a few values in the default snapshot and compares the result with
 * numbers worked out by hand; no audio is rendered.
 */
#include "tests/unit/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

using namespace kova;
using kova::test::dbOf;
using kova::test::defaultSnapshot;
using kova::test::PreparedEngine;

TEST (ChainSettings, CompressorThresholdRatioAndMakeUp)
{
    struct Case { float comp, thresholdDb, ratio, makeUpDb; };

    // At 0.2 the threshold is -6 - 24 * 0.2 = -10.8 dB and the ratio 1 + 5 * 0.2 = 2. The make-up
    // is 0.3 of the slope times the threshold's depth: 0.3 * 0.5 * 10.8 = 1.62 dB.
    for (const auto& c : { Case { 0.2f, -10.8f, 2.0f, 1.62f }, Case { 1.0f, -30.0f, 6.0f, 7.5f }, Case { 0.0f, -6.0f, 1.0f, 0.0f } })
    {
        auto s = defaultSnapshot();
        s.comp = c.comp;
        const auto settings = ChainSettings::make (s, 48000.0, Style::bassReal);
        EXPECT_FLOAT_EQ (settings.compThresholdDb, c.thresholdDb) << c.comp;
        // The slope is 1 - 1 / ratio, so this turns it back: 0.5 gives 2.
        EXPECT_FLOAT_EQ (1.0f / (1.0f - settings.compSlope), c.ratio) << c.comp;
        EXPECT_NEAR (dbOf (settings.compMakeUp), c.makeUpDb, 1.0e-4f) << c.comp;
    }
}

TEST (ChainSettings, ToneGainsAndSynthCutOff)
{
    struct Case { float tone, high, low, cutoffExp; };

    // The high gain is (2 * tone) ^ 1.4, with 2 * tone held at 0.02 or more so that the darkest
    // tone keeps a trace of treble.
    for (const auto& c : { Case { 0.0f, std::pow (0.02f, 1.4f), 1.4f, 0.15f }, Case { 1.0f, std::pow (2.0f, 1.4f), 0.6f, 0.85f },
                           Case { 0.5f, 1.0f, 1.0f, 0.5f } })
    {
        auto s = defaultSnapshot();
        s.tone = c.tone;
        const auto settings = ChainSettings::make (s, 48000.0, Style::bassReal);
        EXPECT_FLOAT_EQ (settings.toneHighGain, c.high) << c.tone;
        EXPECT_FLOAT_EQ (settings.toneLowGain, c.low) << c.tone;
        EXPECT_FLOAT_EQ (settings.synthCutoffExp, c.cutoffExp) << c.tone;
    }

    auto s = defaultSnapshot();
    s.tone = 0.0f;
    EXPECT_NEAR (ChainSettings::make (s, 48000.0, Style::bassReal).toneHighGain, 0.0042f, 0.0001f);
    s.tone = 1.0f;
    EXPECT_NEAR (ChainSettings::make (s, 48000.0, Style::bassReal).toneHighGain, 2.639f, 0.001f);
}

TEST (ChainSettings, GateLevelAndDrive)
{
    auto s = defaultSnapshot();
    s.clean = 1.0f;
    s.level = -24.0f;
    s.drive = 0.5f;
    auto c = ChainSettings::make (s, 48000.0, Style::largo);

    EXPECT_TRUE (c.gateOn);
    // 42 * 1 - 80 = -38 dB.
    EXPECT_NEAR (dbOf (c.gateThreshold), -38.0f, 1.0e-4f);
    EXPECT_NEAR (c.outputGain, 0.063f, 0.0005f);
    EXPECT_EQ (c.tubeDrive, 5.5f);
    EXPECT_EQ (c.diDrive, 4.5f);
    EXPECT_EQ (c.cleanDrive, 3.0f);
    EXPECT_EQ (c.cleanBlend, 1.0f);

    // The gate is for the sampled styles only, and needs some cleanup.
    EXPECT_FALSE (ChainSettings::make (s, 48000.0, Style::synth).gateOn);
    EXPECT_FALSE (ChainSettings::make (s, 48000.0, Style::drum808).gateOn);
    // The limit itself still counts as off; the gate opens for business only above 0.005.
    s.clean = 0.005f;
    EXPECT_FALSE (ChainSettings::make (s, 48000.0, Style::largo).gateOn);
    s.clean = 0.0f;
    EXPECT_NEAR (dbOf (ChainSettings::make (s, 48000.0, Style::largo).gateThreshold), -80.0f, 1.0e-4f);

    // Decibel conversions at or below -100 dB are silence.
    EXPECT_EQ (decibelsToGain (-100.0f), 0.0f);
    EXPECT_GT (decibelsToGain (-99.0f), 0.0f);
}
