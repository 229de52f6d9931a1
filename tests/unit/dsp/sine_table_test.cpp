#include "engine/dsp/sine_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using namespace kova;

TEST (SineTable, HoldsOneCycleWithAGuardEntry)
{
    const float* t = sineTable();

    EXPECT_EQ (t[0], 0.0f);
    EXPECT_NEAR (t[1024], 1.0f, 1.0e-7f);
    EXPECT_NEAR (t[2048], 0.0f, 1.0e-6f);
    EXPECT_NEAR (t[3072], -1.0f, 1.0e-7f);

    // The guard entry is the sine of the float nearest 2 pi, not an exact 0.
    EXPECT_EQ (t[4096], std::sin (4096.0f * 6.2831855f * 0.000244140625f));
    EXPECT_NEAR (t[4096], 1.7e-7f, 0.1e-7f);

    for (int i : { 1, 7, 512, 1500, 4095 })
        EXPECT_EQ (t[i], std::sin ((float) i * 6.2831855f * 0.000244140625f)) << i;
}

TEST (SineTable, IsFilledOnceForEveryThread)
{
    // Many threads make the process's first calls at once (each test runs in
    // a process of its own), and each must find the whole table filled.
    constexpr int numThreads = 8;
    std::atomic<int> waiting { numThreads };
    std::vector<const float*> tables (numThreads);
    std::vector<const SineSegment*> segments (numThreads);
    std::vector<int> wrong (numThreads, 0);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&, t]
        {
            for (--waiting; waiting.load() > 0;)
                std::this_thread::yield();

            tables[(size_t) t] = sineTable();
            segments[(size_t) t] = sineSegments();

            // Within a rounding of the run-time sine (the compiler may have
            // worked the table out exactly).
            for (int i = 0; i <= 4096; ++i)
                wrong[(size_t) t] += std::abs (tables[(size_t) t][i] - std::sin ((float) i * 6.2831855f * 0.000244140625f)) < 1.0e-6f ? 0 : 1;

            for (int i = 0; i < 4096; ++i)
                wrong[(size_t) t] += segments[(size_t) t][i].value == tables[(size_t) t][i] ? 0 : 1;
        });
    }

    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < numThreads; ++t)
    {
        EXPECT_EQ (tables[(size_t) t], sineTable()) << t;
        EXPECT_EQ (segments[(size_t) t], sineSegments()) << t;
        EXPECT_EQ (wrong[(size_t) t], 0) << t;
    }
}

TEST (SineTable, LookupInterpolatesBetweenEntries)
{
    const float* t = sineTable();

    EXPECT_EQ (sineLookup (t, 0.25f), t[1024]);
    EXPECT_EQ (sineLookup (t, 0.0f), 0.0f);

    const float between = (10.5f / 4096.0f);
    EXPECT_FLOAT_EQ (sineLookup (t, between), t[10] + (t[11] - t[10]) * 0.5f);

    // The largest phase below 1 still reads inside the table.
    EXPECT_NEAR (sineLookup (t, std::nextafter (1.0f, 0.0f)), 0.0f, 1.0e-5f);
}

TEST (SineTable, SegmentsReadExactlyAsTheLookup)
{
    const float* t = sineTable();
    const SineSegment* segments = sineSegments();

    for (float phase : { 0.0f, 0.1234f, 0.25f, 0.5f, 0.77777f, std::nextafter (1.0f, 0.0f) })
    {
        const float x = phase * 4096.0f;
        const int i = (int) x;
        EXPECT_EQ (segments[i].value + segments[i].slope * (x - (float) i), sineLookup (t, phase)) << phase;
    }
}

TEST (PhaseWrap, KeepsAnyPositivePhaseBelowOne)
{
    EXPECT_EQ (wrapPhase (0.75f), 0.75f);
    EXPECT_EQ (wrapPhase (1.25f), 0.25f);
    EXPECT_EQ (wrapPhase (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (wrapPhase (3.5f), 0.5f);
    EXPECT_LT (wrapPhase (1.0e6f + 0.5f), 1.0f);
}

TEST (PhaseWrap, AdvancingAPhaseGivesTheBitsOfStepAfterStep)
{
    // The vibrato's and the sub-octave's steps at the rates a host may run,
    // steps so small that the rounding dominates, ones on either side of
    // half a spacing of [0.5, 1) (where the rounding ties), and large ones
    // that leave no run at all; phases at binade edges, at the wrap, under
    // twice the step and anywhere.
    std::vector<float> steps { 5.3f / 44100.0f, 5.3f / 48000.0f, 5.3f / 96000.0f, 5.3f / 8000.0f, 41.2f / 48000.0f,
                               1.0e-7f, 2.9802322e-8f, 3.0e-8f, 0.0f, 0.3f, 0.49f, 0.8f, 1.7f };
    std::vector<float> phases { 0.0f, 1.0e-30f, 0.25f, 0.5f, std::nextafter (0.5f, 0.0f), std::nextafter (1.0f, 0.0f),
                                1.0f - 1.0e-4f, 1.0e-5f, 3.0e-4f };

    for (int i = 1; i <= 24; ++i)
    {
        steps.push_back (std::pow (10.0f, -0.3f * (float) i) * 0.4f);
        phases.push_back (std::fmod (0.6180339f * (float) i, 1.0f));
    }

    for (const float step : steps)
    {
        for (const float start : phases)
        {
            for (const int length : { 0, 1, 2, 3, 64, 256, 4099, 20000 })
            {
                float expected = start;

                for (int i = 0; i < length; ++i)
                    expected = wrapPhase (expected + step);

                ASSERT_EQ (std::bit_cast<std::uint32_t> (advancePhase (start, step, length)), std::bit_cast<std::uint32_t> (expected))
                    << "phase " << start << ", step " << step << ", " << length << " steps";
            }
        }
    }
}
