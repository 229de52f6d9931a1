#include "editor/content/string_animation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using kova::ui::stringGeometry;

// The picture's strings in design units: picture pixels times 560 / 1300 from (118, 84).
constexpr float nutX = 118.0f + 1078.0f * 560.0f / 1300.0f;
constexpr float bridgeX = 118.0f + 145.6f * 560.0f / 1300.0f;

TEST (StringGeometry, ChoosesTheStringAndFretOfANote)
{
    struct Case { float note; int string; float fret; };
    const Case cases[] = {
        { 27.0f, 0, 0.0f },    // below the lowest open string: clamped to the nut
        { 28.0f, 0, 0.0f },
        { 32.4f, 0, 4.4f },
        { 32.5f, 1, 0.0f },    // 32.5 - 33 = -0.5, clamped
        { 37.5f, 2, 0.0f },
        { 40.0f, 2, 2.0f },
        { 42.4f, 2, 4.4f },    // a glide between frets
        { 42.5f, 3, 0.0f },
        { 55.0f, 3, 12.0f },
        { 70.0f, 3, 20.0f },   // fret 27 clamped to 20
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        const auto s = stringGeometry (c.note, 0.5f, 0);
        EXPECT_EQ (s.string, c.string);
        EXPECT_NEAR (s.fret, c.fret, 1.0e-4f);
    }
}

TEST (StringGeometry, EndsLieOnThePicturesStrings)
{
    // Nut and bridge of E, A, D, G in picture pixels.
    const float nutY[] = { 137.4f, 145.6f, 153.7f, 161.9f };
    const float bridgeY[] = { 650.5f, 673.7f, 696.9f, 720.0f };
    const float openNotes[] = { 28.0f, 33.0f, 38.0f, 43.0f };

    for (int g = 0; g < 4; ++g)
    {
        SCOPED_TRACE (g);
        const auto s = stringGeometry (openNotes[g], 0.5f, 0);
        EXPECT_NEAR (s.nut.x, nutX, 0.05f);
        EXPECT_NEAR (s.nut.y, 84.0f + nutY[g] * 560.0f / 1300.0f, 0.05f);
        EXPECT_NEAR (s.bridge.x, bridgeX, 0.05f);
        EXPECT_NEAR (s.bridge.y, 84.0f + bridgeY[g] * 560.0f / 1300.0f, 0.05f);

        // Open string: the vibrating part starts at the nut.
        EXPECT_NEAR (s.fretPoint.x, s.nut.x, 1.0e-3f);
        EXPECT_NEAR (s.fretPoint.y, s.nut.y, 1.0e-3f);
    }
}

TEST (StringGeometry, TheFretPointFollowsTheEqualTemperedScale)
{
    // Fret f lies 1 - 2^(-f / 12) of the way from the nut to the bridge.
    for (const auto note : { 32.0f, 36.6f, 49.0f })
    {
        SCOPED_TRACE (note);
        const auto s = stringGeometry (note, 0.5f, 0);
        const auto q = 1.0f - std::pow (2.0f, -s.fret / 12.0f);
        EXPECT_NEAR (s.fretPoint.x, s.nut.x + (s.bridge.x - s.nut.x) * q, 1.0e-3f);
        EXPECT_NEAR (s.fretPoint.y, s.nut.y + (s.bridge.y - s.nut.y) * q, 1.0e-3f);
    }

    // The twelfth fret halves the string.
    const auto octave = stringGeometry (55.0f, 0.5f, 0);
    EXPECT_NEAR (octave.fretPoint.x, (octave.nut.x + octave.bridge.x) / 2.0f, 1.0e-3f);
    EXPECT_NEAR (octave.fretPoint.y, (octave.nut.y + octave.bridge.y) / 2.0f, 1.0e-3f);
}

TEST (StringGeometry, CortoSwingsLessAndTheSwingSaturates)
{
    struct Case { int style; float level, amplitude; };
    const Case cases[] = {
        { 0, 0.5f, 3.5f * 0.7f }, { 2, 0.5f, 3.5f * 0.7f }, { 1, 0.5f, 1.8f * 0.7f },
        { 3, 0.1f, 3.5f * 0.14f }, { 4, 0.9f, 3.5f }, { 1, 2.0f, 1.8f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (stringGeometry (40.0f, c.level, c.style).amplitude, c.amplitude, 1.0e-5f)
            << c.style << " at " << c.level;
}

TEST (StringPath, RunsSixtyOneOpenPointsFromTheFretToTheBridge)
{
    const auto s = stringGeometry (45.0f, 1.0f, 0);
    const auto phase = 0.3f;
    const auto path = kova::ui::stringPath (s, phase);

    std::vector<juce::Point<float>> points;
    bool closed = false;

    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
        else if (it.elementType == juce::Path::Iterator::closePath)
            closed = true;
    }

    ASSERT_EQ (points.size(), 61u);
    EXPECT_FALSE (closed);
    EXPECT_NEAR (points.front().x, s.fretPoint.x, 1.0e-3f);
    EXPECT_NEAR (points.front().y, s.fretPoint.y, 1.0e-3f);
    EXPECT_NEAR (points.back().x, s.bridge.x, 1.0e-3f);
    EXPECT_NEAR (points.back().y, s.bridge.y, 1.0e-3f);

    // The middle point is displaced along the normal by A sin (1.7 phase + 1).
    const auto d = s.bridge - s.fretPoint;
    const auto length = std::hypot (d.x, d.y);
    const juce::Point<float> normal (-d.y / length, d.x / length);
    const auto straight = s.fretPoint + d * 0.5f;
    const auto displacement = (points[30] - straight).x * normal.x + (points[30] - straight).y * normal.y;
    EXPECT_NEAR (displacement, 3.5f * std::sin (1.7f * phase + 1.0f), 1.0e-3f);
}

constexpr double period = 6.283185307179586 / 1.7;

TEST (StringPhase, WrapsWithoutChangingTheDrawnString)
{
    // Just below the wrap, one step later the sine is the same as unwrapped.
    for (const auto before : { 2.9f, 3.0f, 3.5f, 3.69f })
    {
        const auto after = kova::ui::advanceStringPhase (before);
        EXPECT_GE (after, 0.0f);
        EXPECT_LT (after, (float) period);
        EXPECT_NEAR (std::sin (1.7 * after), std::sin (1.7 * ((double) before + 0.9)), 1.0e-5) << before;
    }

    EXPECT_FLOAT_EQ (kova::ui::advanceStringPhase (0.0f), 0.9f);
}

TEST (StringPhase, StillStepsEvenlyAfterAWeekOfTicks)
{
    // A week of 33 ms ticks is about 18 million; an unwrapped float phase
    // has lost its fraction long before and stops moving at 2^25.
    float phase = 0.0f;
    const int ticks = 40'000'000;

    for (int i = 0; i < ticks; ++i)
        phase = kova::ui::advanceStringPhase (phase);

    for (int i = 0; i < 100; ++i)
    {
        const auto next = kova::ui::advanceStringPhase (phase);
        ASSERT_GE (next, 0.0f);
        ASSERT_LT (next, (float) period);

        // Every tick turns the vibration by 1.7 x 0.9 = 1.53 radians.
        const auto turn = std::remainder (1.7 * ((double) next - (double) phase), 6.283185307179586);
        ASSERT_NEAR (turn, 1.53, 1.0e-5) << "tick " << i;
        phase = next;
    }
}

} // namespace
