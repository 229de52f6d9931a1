/*
 * Checks which repaints a tick of the surface asks for, using logs attached to the surface and
 * four of its children. The fixture opens the surface while the library loads and then empties the
 * logs, so a test reads just what its own ticks caused. The surface counts its ticks and does a
 * slow refresh on the fifteenth, so the number of ticks run before a check matters.
 */
#include "tests/editor/content/surface_test_support.h"

namespace
{

using State = kova::test::ControlledLibrary::State;
using Log = std::vector<std::string>;

class Tick : public kova::test::SurfaceTest
{
protected:
    void SetUp() override
    {
        // Set before the surface is built, so its starting view is a library that loads and has no
        // set. The later tests count changes from there.
        library.show (State::loading);
        makeSurface();
        surface = std::make_unique<kova::test::RepaintLog> (*content);
        keys = std::make_unique<kova::test::RepaintLog> (content->keys);
        pitch = std::make_unique<kova::test::RepaintLog> (content->pitchStrip);
        mod = std::make_unique<kova::test::RepaintLog> (content->modStrip);
        chips = std::make_unique<kova::test::RepaintLog> (content->styleChips);
        clearLogs();
    }

    void TearDown() override
    {
        chips.reset(); mod.reset(); pitch.reset(); keys.reset(); surface.reset();
    }

    /** Ticks at a meter level; returns what the surface itself asked for. */
    Log tickAt (float level)
    {
        processor.meterLevel = level;
        content->tick();
        return surface->take();
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            content->tick();
    }

    void clearLogs()
    {
        for (auto* log : { surface.get(), keys.get(), pitch.get(), mod.get(), chips.get() })
            log->take();
    }

    // Rectangle::toString writes x, y, width and height with spaces between, so this is x 30 to
    // 800 and y 60 to 510.
    static const inline std::string stringArea = "30 60 770 450";
    static const inline std::string headerRight = "900 0 300 64";

    std::unique_ptr<kova::test::RepaintLog> surface, keys, pitch, mod, chips;
};

TEST_F (Tick, RepaintsTheKeyboardAndStripsEveryTickAndTheStringOnlyWhileItSounds)
{
    EXPECT_EQ (tickAt (0.0f), Log {});
    EXPECT_EQ (keys->take(), Log { "all" });
    EXPECT_EQ (pitch->take(), Log { "all" });
    EXPECT_EQ (mod->take(), Log { "all" });

    EXPECT_EQ (tickAt (0.5f), Log { stringArea });
    EXPECT_EQ (tickAt (0.3f), Log { stringArea });

    // One more after the level falls clears the last drawn string, then none.
    EXPECT_EQ (tickAt (0.0f), Log { stringArea });
    EXPECT_EQ (tickAt (0.0f), Log {});

    // Four ticks since the last take, one whole repaint each. With five in all, the refresh at
    // fifteen stays out of this test.
    EXPECT_EQ (keys->take().size(), 4u);
    EXPECT_EQ (chips->take(), Log {});
}

TEST_F (Tick, ALevelOfExactlyTheThresholdAsksForNoStringRepaint)
{
    EXPECT_EQ (tickAt (0.002f), Log {});
    EXPECT_EQ (tickAt (0.0021f), Log { stringArea });
    // Back at 0.002 the level counts as silent, so this is the one clearing repaint.
    EXPECT_EQ (tickAt (0.002f), Log { stringArea });
    EXPECT_EQ (tickAt (0.002f), Log {});
}

TEST_F (Tick, EveryFifteenthTickRefreshesTheHeadersRightSide)
{
    processor.meterLevel = 0.0f;
    ticks (14);
    EXPECT_EQ (surface->take(), Log {});

    ticks (1);
    EXPECT_EQ (surface->take(), Log { headerRight });
    EXPECT_EQ (content->tickCount, 0);

    ticks (14);
    EXPECT_EQ (surface->take(), Log {});
    ticks (1);
    EXPECT_EQ (surface->take(), Log { headerRight });

    // The library still loads and nothing is loaded: as first seen.
    EXPECT_EQ (chips->take(), Log {});
}

TEST_F (Tick, TheSlowRefreshRepaintsEverythingWhenTheLibraryChanges)
{
    processor.meterLevel = 0.0f;

    library.show (State::loaded);
    ticks (14);
    clearLogs();
    ticks (1);
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ (surface->take(), (Log { headerRight, "all" }));
    EXPECT_EQ (chips->take(), Log { "all" });
    EXPECT_TRUE (content->libraryLoadedSeen);
    EXPECT_FALSE (content->libraryLoadingSeen);

    // Unchanged at the next refresh: nothing more.
    ticks (15);
    EXPECT_EQ (surface->take(), Log { headerRight });

    // A new folder requested while a set is current.
    library.show (State::loadedAndLoading);
    ticks (15);
    EXPECT_EQ (surface->take(), (Log { headerRight, "all" }));

    // A failed load: nothing loaded, nothing loading.
    library.show (State::missing);
    ticks (15);
    EXPECT_EQ (surface->take(), (Log { headerRight, "all" }));
    EXPECT_FALSE (content->libraryLoadedSeen);
    EXPECT_FALSE (content->libraryLoadingSeen);
}

TEST_F (Tick, ASetAlreadyLoadedWhenTheEditorOpensRepaintsAtTheFirstRefresh)
{
    struct Case { State state; bool repaintsAll; };

    for (const auto c : { Case { State::loaded, true }, Case { State::missing, true }, Case { State::loading, false } })
    {
        SCOPED_TRACE ((int) c.state);
        // Starts over with a fresh surface whose last view is loading without a set. The missing
        // state therefore repaints too: its loading flag has dropped.
        TearDown();
        SetUp();
        library.show (c.state);

        ticks (15);
        EXPECT_EQ (surface->take(), (c.repaintsAll ? Log { headerRight, "all" } : Log { headerRight }));
    }
}

TEST_F (Tick, AdvancesThePhaseOfTheString)
{
    content->tick();
    EXPECT_FLOAT_EQ (content->phase, 0.9f);
    content->tick();
    EXPECT_FLOAT_EQ (content->phase, 1.8f);
    content->tick();
    content->tick();
    EXPECT_LT (content->phase, 3.7f);
    // Compared through the sine, so a wrapped phase passes as well. One period is 2 pi / 1.7,
    // about 3.696, so 4.5 after the fifth tick and 0.804 give the same string.
    EXPECT_NEAR (std::sin (1.7 * content->phase), std::sin (1.7 * 3.6), 1.0e-5);
    content->tick();
    EXPECT_NEAR (std::sin (1.7 * content->phase), std::sin (1.7 * 4.5), 1.0e-5);
}

} // namespace
