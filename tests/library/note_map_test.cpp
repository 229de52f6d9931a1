/*
 * Builds sample sets in memory and checks two steps in turn: how buildNoteMaps assigns takes to
 * each note of a mode, and how pickSample chooses one of those takes for a velocity. Mode 0 is
 * Largo, 1 is Corto and 2 is Bass Real. A map lists indices into the takes of its source mode,
 * which is Largo when a mode has to borrow. The caller keeps the random state and the last pick,
 * and pickSample updates them through its arguments, so successive picks in a test depend on each
 * other.
 */
#include "library_fixture.h"

#include <limits>

namespace kova::test
{
namespace
{

// The mode is an index into LibraryData::modes, and a take's place among those of its own mode
// becomes its candidate index.
struct Take { int mode; int root; float dyn = 0.0f; };

// A loaded set built in memory: silent takes of 64 frames at the given roots.
std::unique_ptr<LibraryData> setOf (std::initializer_list<Take> takes)
{
    auto set = std::make_unique<LibraryData>();

    for (const auto& t : takes)
    {
        Sample s;
        s.root = t.root;
        s.dyn = t.dyn;
        s.length = 64;
        // The buffer holds four values more than the length: one zero before the first frame and
        // three after the last, so 64 frames need 68.
        s.data.assign (68, 0.0f);
        s.rms = { 0.0f };
        set->modes[t.mode].push_back (s);
    }

    // The maps store indices into the take lists, so they are built only once every take is in
    // place. Adding a take later would leave them out of date.
    set->buildNoteMaps();
    set->ok = true;
    return set;
}

// Candidate indices count within the source mode, not the mode that was asked for, so the roots
// must be looked up there.
std::vector<int> rootsOf (const LibraryData& set, const NoteMap& map)
{
    std::vector<int> roots;

    for (int k : map.candidates)
        roots.push_back (set.modes[map.sourceMode][(size_t) k].root);

    return roots;
}

//==============================================================================
struct MapCase
{
    // Becomes the test's name with underscores for spaces, so it may hold only letters, digits and
    // spaces.
    const char* what;
    int mode;
    int note;
    int sourceMode;
    int root;   // -1: the map stays empty
};

struct NoteMaps : ::testing::TestWithParam<MapCase> {};

TEST_P (NoteMaps, ChooseTheRootThatServesANote)
{
    const auto& c = GetParam();
    // Largo at 40 and 45; Corto has nothing; Bass Real has own takes at 41 and 43.
    const auto set = setOf ({ { 0, 40 }, { 0, 45 }, { 0, 40, 2.0f }, { 2, 41 }, { 2, 43 } });
    const auto& map = set->noteMaps[c.mode][c.note];

    // An empty map has no source worth comparing, so these cases end here.
    if (c.root < 0)
    {
        EXPECT_TRUE (map.candidates.empty());
        return;
    }

    EXPECT_EQ (map.sourceMode, c.sourceMode);
    ASSERT_FALSE (map.candidates.empty());

    // Candidates never mix roots: Largo 40 has two takes in this set, and both must belong to the
    // chosen root.
    for (int root : rootsOf (*set, map))
        EXPECT_EQ (root, c.root);
}

// The cases fix the order of choice: an exact own root, an exact Largo root, an own root within
// one semitone, then the nearest Largo root within twelve. Bass Real 44 lies one from its own 43
// and one from Largo 45, and the own take wins; at 46 its own 43 is three away, so Largo 45
// serves.
INSTANTIATE_TEST_SUITE_P (
    Roots, NoteMaps,
    ::testing::Values (
        MapCase { "corto borrows exact Largo 40", 1, 40, 0, 40 },
        MapCase { "corto borrows exact Largo 45", 1, 45, 0, 45 },
        MapCase { "corto 41 borrows 40", 1, 41, 0, 40 },
        MapCase { "corto 43 borrows the nearer 45", 1, 43, 0, 45 },
        MapCase { "corto 58 is 13 away", 1, 58, 0, -1 },
        MapCase { "corto 57 is 12 away", 1, 57, 0, 45 },
        MapCase { "corto 28 is 12 away", 1, 28, 0, 40 },
        MapCase { "corto 27 is 13 away", 1, 27, 0, -1 },
        MapCase { "largo 42 is nearer 40", 0, 42, 0, 40 },
        MapCase { "largo 41 within one", 0, 41, 0, 40 },
        MapCase { "real tie at 42 takes the lower own root", 2, 42, 2, 41 },
        MapCase { "real exact own root", 2, 43, 2, 43 },
        MapCase { "real exact Largo before own within one", 2, 40, 0, 40 },
        MapCase { "real 44 own within one", 2, 44, 2, 43 },
        MapCase { "real 38 borrows within twelve", 2, 38, 0, 40 },
        MapCase { "real 46 borrows the nearest Largo", 2, 46, 0, 45 }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST (NoteMapBuild, CandidatesAreEveryTakeOfTheRootAscending)
{
    const auto set = setOf ({ { 0, 40, 1.0f }, { 0, 45 }, { 0, 40, 2.0f }, { 0, 40, 3.0f } });
    // Takes 0, 2 and 3 share root 40, while take 1 sits at 45. Corto 39 borrows the same three,
    // still numbered by their places in Largo.
    EXPECT_EQ (set->noteMaps[0][40].candidates, (std::vector<int> { 0, 2, 3 }));
    EXPECT_EQ (set->noteMaps[1][39].candidates, (std::vector<int> { 0, 2, 3 }));
    EXPECT_EQ (set->noteMaps[0][46].candidates, (std::vector<int> { 1 }));
}

TEST (NoteMapBuild, OwnTakesAtATieAreLowerRootFirstAndDontFallBack)
{
    // Own Corto takes at 41 and 43, Largo far away: 42 is 1 from each.
    const auto set = setOf ({ { 0, 60 }, { 1, 43 }, { 1, 41 } });
    // The take at 43 comes first in the list, yet the tie goes to root 41, which is candidate 1.
    // The root decides, not the order of loading.
    const auto& map = set->noteMaps[1][42];
    EXPECT_EQ (map.sourceMode, 1);
    EXPECT_EQ (map.candidates, (std::vector<int> { 1 }));
}

TEST (NoteMapBuild, RootsAtTheEndsOfTheIntRangeAreFarFromEveryNote)
{
    // The distance from note 0 to the lowest int does not fit an int.
    const auto set = setOf ({ { 0, std::numeric_limits<int>::min() }, { 0, std::numeric_limits<int>::max() }, { 0, 40 },
                              { 1, std::numeric_limits<int>::min() } });

    for (int n = 0; n < LibraryData::numNotes; ++n)
    {
        // Notes 28 to 52 reach the take at 40. A distance that wrapped around could make an
        // extreme root look near and put candidate 0 or 1 here.
        const auto expected = std::abs (n - 40) <= 12 ? std::vector<int> { 2 } : std::vector<int>();
        EXPECT_EQ (set->noteMaps[0][n].candidates, expected) << n;
        // Corto's own take at the lowest int must not win either, and the source stays Largo even
        // for notes whose map is empty.
        EXPECT_EQ (set->noteMaps[1][n].sourceMode, 0) << n;
        EXPECT_EQ (set->realPartner[n], std::abs (n - 40) <= 1 ? 2 : -1) << n;
    }
}

TEST (NoteMapBuild, PartnersComeFromThePlayedNote)
{
    // Largo 48 twice and 52; Bass Real own takes at 50.
    const auto set = setOf ({ { 0, 52 }, { 0, 48 }, { 0, 48, 3.0f }, { 2, 50 } });

    // Partners are indices into the Largo takes, and need a root within one semitone of the note.
    EXPECT_EQ (set->realPartner[48], 1);   // the first take at root 48
    EXPECT_EQ (set->realPartner[49], 1);
    EXPECT_EQ (set->realPartner[50], -1);  // 48 and 52 are both 2 away
    EXPECT_EQ (set->realPartner[51], 0);
    EXPECT_EQ (set->realPartner[53], 0);
    EXPECT_EQ (set->realPartner[54], -1);

    // Both variables carry over through the picks below. The take at 50 plays twice running
    // because a lone candidate is not barred by having played last.
    std::uint32_t rng = 12345;
    const Sample* last = nullptr;

    // 49 plays the own take at 50 and hands over to Largo 48.
    auto pick = set->pickSample (2, 49, 0.65f, rng, last);
    EXPECT_EQ (pick.sample, &set->modes[2][0]);
    EXPECT_EQ (pick.partner, &set->modes[0][1]);
    EXPECT_FALSE (pick.fellBack);

    // 50 plays the same take, but no Largo root lies within a semitone of 50.
    pick = set->pickSample (2, 50, 0.65f, rng, last);
    EXPECT_EQ (pick.sample, &set->modes[2][0]);
    EXPECT_EQ (pick.partner, nullptr);

    // 52 borrows the Largo take: fallen back, without a partner.
    pick = set->pickSample (2, 52, 0.65f, rng, last);
    EXPECT_EQ (pick.sample, &set->modes[0][0]);
    EXPECT_EQ (pick.partner, nullptr);
    EXPECT_TRUE (pick.fellBack);
}

//==============================================================================
struct PickTest : ::testing::Test
{
    std::uint32_t rng = 12345;
    const Sample* last = nullptr;

    // Mirrors one step of the generator; unsigned arithmetic wraps modulo 2^32, as the expected
    // states require.
    static std::uint32_t next (std::uint32_t x) { return x * 1664525u + 1013904223u; }
};

TEST_F (PickTest, UnloadedSetsAndEmptyMapsPickNothing)
{
    auto set = setOf ({ { 0, 40 } });
    const Sample* marker = &set->modes[0][0];
    last = marker;

    // A pick that finds nothing must leave the random state and the last take as they were.
    auto pick = set->pickSample (0, 100, 1.0f, rng, last);  // 60 away
    EXPECT_EQ (pick.sample, nullptr);
    EXPECT_EQ (rng, 12345u);
    EXPECT_EQ (last, marker);

    // The map for note 40 still has a take, so only the cleared flag can stop this pick.
    set->ok = false;
    pick = set->pickSample (0, 40, 0.65f, rng, last);
    EXPECT_EQ (pick.sample, nullptr);
    EXPECT_EQ (pick.partner, nullptr);
    EXPECT_FALSE (pick.fellBack);
    EXPECT_EQ (rng, 12345u);
}

TEST_F (PickTest, ModesAndNotesAreClamped)
{
    const auto set = setOf ({ { 0, 60 }, { 2, 0 }, { 2, 127 } });

    // Mode 7 becomes 2 and mode -4 becomes 0; note -3 becomes 0 and 200 becomes 127. The takes at
    // 0 and 127 make each clamped note an exact match.
    EXPECT_EQ (set->pickSample (7, 0, 0.65f, rng, last).sample, &set->modes[2][0]);
    EXPECT_EQ (set->pickSample (7, -3, 0.65f, rng, last).sample, &set->modes[2][0]);
    EXPECT_EQ (set->pickSample (2, 200, 0.65f, rng, last).sample, &set->modes[2][1]);
    EXPECT_EQ (set->pickSample (-4, 60, 0.65f, rng, last).sample, &set->modes[0][0]);
}

TEST_F (PickTest, CortoFallsBackToLargo)
{
    const auto set = setOf ({ { 0, 40 }, { 1, 50 } });
    EXPECT_TRUE (set->pickSample (1, 40, 0.65f, rng, last).fellBack);
    EXPECT_FALSE (set->pickSample (1, 50, 0.65f, rng, last).fellBack);
    EXPECT_FALSE (set->pickSample (0, 40, 0.65f, rng, last).fellBack);
}

// Two takes of equal dyn: the advanced state's bit 16 picks, and the take
// played last never plays again.
struct TieCase { std::uint32_t state; int last; int expected; };  // last: -1 none, else candidate

// Without a last take, a set bit picks candidate 0 and a clear bit candidate 1. In the third and
// fourth cases the bit would repeat the last take, so the other one plays. The state advances once
// in every case, even when the last take settles the choice.
TEST_F (PickTest, NearTiesFollowBit16AndAvoidTheLastPick)
{
    const auto set = setOf ({ { 0, 40 }, { 0, 40 } });
    const Sample* takes[] = { &set->modes[0][0], &set->modes[0][1] };

    // 12345 advances to 87628868 (bit 16 set), 87628868 to 71072467 (clear).
    for (const auto& c : { TieCase { 12345u, -1, 0 }, TieCase { 87628868u, -1, 1 },
                           TieCase { 12345u, 0, 1 }, TieCase { 87628868u, 1, 0 },
                           TieCase { 12345u, 1, 0 }, TieCase { 87628868u, 0, 1 } })
    {
        rng = c.state;
        last = c.last < 0 ? nullptr : takes[c.last];

        const auto pick = set->pickSample (0, 40, 0.65f, rng, last);
        EXPECT_EQ (pick.sample, takes[c.expected]) << c.state << " after " << c.last;
        EXPECT_EQ (last, takes[c.expected]);
        EXPECT_EQ (rng, next (c.state));
    }
}

TEST_F (PickTest, NearTiesAlternateAndAFarTakeNeverPlays)
{
    // dyn 0, 1 and 10 at velocity 0.65 (target 0): distances 0, 1 and 10.
    const auto set = setOf ({ { 0, 40, 0.0f }, { 0, 40, 1.0f }, { 0, 40, 10.0f } });
    int plays[3] = {};

    for (int i = 0; i < 200; ++i)
    {
        const Sample* before = last;
        const auto pick = set->pickSample (0, 40, 0.65f, rng, last);
        ASSERT_NE (pick.sample, before);
        // The pick points into the set's own vector, so subtracting its start gives the take's
        // index.
        ++plays[pick.sample - set->modes[0].data()];
    }

    EXPECT_EQ (plays[0], 100);
    EXPECT_EQ (plays[1], 100);
    EXPECT_EQ (plays[2], 0);
}

struct ClearCase { float velocity; float dyns[3]; int winner; };

TEST_F (PickTest, AClearWinnerPlaysEveryTimeWithoutTouchingTheState)
{
    // Targets: velocity 0.65 -> 0, 1.0 -> 4.2, 0 -> -7.8.
    for (const auto& c : { ClearCase { 0.65f, { 0.0f, 5.0f, 9.0f }, 0 },
                           ClearCase { 1.0f, { 0.0f, 4.0f, 8.0f }, 1 },     // 0.2 against 3.8
                           ClearCase { 0.0f, { 4.0f, -4.0f, 0.0f }, 1 },    // 3.8 against 7.8
                           ClearCase { 0.65f, { 3.0f, 0.0f, 9.0f }, 1 } })  // a gap of exactly 3 is no near tie
    {
        const auto set = setOf ({ { 0, 40, c.dyns[0] }, { 0, 40, c.dyns[1] }, { 0, 40, c.dyns[2] } });
        rng = 12345;

        // Repeating the pick shows that a clear winner is not barred by having just played.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (set->pickSample (0, 40, c.velocity, rng, last).sample, &set->modes[0][(size_t) c.winner]);

        EXPECT_EQ (rng, 12345u);
    }
}

TEST_F (PickTest, ATakeWhoseDynIsAbsurdlyFarStillServesItsNote)
{
    // Further from any target than the walk's starting distance: nothing
    // ever counts as closer, yet the note has takes and must get one.
    const auto set = setOf ({ { 0, 40, 1.0e10f }, { 0, 40, -1.0e10f } });
    // The first candidate serves as the fallback. It is recorded as the last take like any other
    // pick, but the random state does not advance.
    const auto pick = set->pickSample (0, 40, 0.65f, rng, last);
    EXPECT_EQ (pick.sample, &set->modes[0][0]);
    EXPECT_EQ (last, pick.sample);
    EXPECT_EQ (rng, 12345u);
}

} // namespace
} // namespace kova::test
