#include "library_fixture.h"

namespace kova::test
{
namespace
{

TEST (SampleSetMaker, MakesASetThatServesEveryModeAcrossTheRange)
{
    TempFolder dir;
    SampleSetOptions options;
    options.lengthScale = 0.1;  // short takes keep the test quick; the layout is the same
    ASSERT_EQ (makeSampleSet (dir.folder, options), 90);

    LibraryData set;
    ASSERT_TRUE (set.load (dir.folder, nullptr)) << set.error;
    EXPECT_EQ (set.count, 90);
    EXPECT_TRUE (set.name.isNotEmpty());
    EXPECT_TRUE (set.bio.isNotEmpty());
    EXPECT_TRUE (set.photo.isValid());

    for (const auto& mode : set.modes)
    {
        ASSERT_EQ (mode.size(), 30u);

        for (const auto& take : mode)
        {
            EXPECT_GE (take.root, 28);
            EXPECT_LE (take.root, 55);
            EXPECT_GT (take.peakRms, 0.01f);
            EXPECT_LE (take.peakRms, 1.0f);
        }
    }

    std::uint32_t rng = 12345;
    const Sample* last = nullptr;

    // Every note from E1 to G3 plays a take of its own mode, and each
    // "Bass Real" note has a Largo partner; soft and hard notes differ.
    for (int mode = 0; mode < 3; ++mode)
    {
        for (int note = 28; note <= 55; ++note)
        {
            const auto soft = set.pickSample (mode, note, 0.3f, rng, last);
            const auto hard = set.pickSample (mode, note, 1.0f, rng, last);
            ASSERT_NE (soft.sample, nullptr) << mode << " " << note;
            EXPECT_FALSE (soft.fellBack);
            EXPECT_LT (soft.sample->dyn, hard.sample->dyn);
            EXPECT_LT (soft.sample->peakRms, hard.sample->peakRms);
            EXPECT_EQ (soft.partner != nullptr, mode == 2);
        }
    }
}

} // namespace
} // namespace kova::test
