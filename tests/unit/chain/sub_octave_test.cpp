#include "engine/chain/sub_octave.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

using namespace kova;

TEST (SubOctave, ARunIsStepAfterStep)
{
    // Sounding, every step moves the low-pass too; silent, only the phase
    // moves, and a run of it jumps: both must land where the steps do.
    for (const bool sounding : { false, true })
    {
        ChainSettings c;
        c.dt = 1.0f / 48000.0f;
        c.subOn = sounding;

        for (const int length : { 0, 1, 2, 255, 4801 })
        {
            SubOctave stepped, run;
            stepped.prepare (48000.0);
            stepped.step (40.0f, c);
            run = stepped;

            for (int i = 0; i < length; ++i)
                stepped.step (33.5f, c);

            run.run (33.5f, length, c);

            EXPECT_EQ (std::bit_cast<std::uint32_t> (run.phase), std::bit_cast<std::uint32_t> (stepped.phase))
                << (sounding ? "sounding, " : "silent, ") << length << " steps";
            EXPECT_EQ (std::bit_cast<std::uint32_t> (run.lp.state), std::bit_cast<std::uint32_t> (stepped.lp.state))
                << (sounding ? "sounding, " : "silent, ") << length << " steps";

            // The phase step belongs to the new note from then on.
            stepped.step (33.5f, c);
            run.step (33.5f, c);
            EXPECT_EQ (std::bit_cast<std::uint32_t> (run.phase), std::bit_cast<std::uint32_t> (stepped.phase));
        }
    }
}
