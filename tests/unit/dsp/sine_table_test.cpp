#include "engine/dsp/sine_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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
