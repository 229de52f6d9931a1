#include "editor/editor_window.h"
#include "tests/editor/content/surface_test_support.h"

#include <algorithm>
#include <functional>
#include <utility>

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

//==============================================================================
/** A real editor at a remembered width of 900 (scale 0.75) whose surface
    keeps what it last painted, as a window's display does: a render paints
    again only the areas that were asked for. The window's log records those
    requests as they leave the surface, in window pixels. */
class HeaderRefresh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (KovaEditor::windowSizeFile().replaceWithText ("900"));
        library.show (State::missing);
        editor = std::make_unique<KovaEditor> (processor);
        editor->setVisible (true);
        ASSERT_EQ (editor->getWidth(), 900);

        editor->content->setBufferedToImage (true);
        ticks (15);
        kova::test::render (*editor);
        window = std::make_unique<kova::test::RepaintLog> (*editor);
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
        KovaEditor::windowSizeFile().deleteFile();
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    bool boxRepaintAsked()
    {
        const auto log = window->take();
        return std::find (log.begin(), log.end(), scaledBox) != log.end();
    }

    /** The window as it stands, and the surface as a paint of all of it
        would show it, at the window's scale (a snapshot of the surface
        itself passes by its kept image). */
    std::pair<juce::Image, juce::Image> shownAndFresh()
    {
        auto& content = *editor->content;
        return { kova::test::render (*editor), content.createComponentSnapshot (content.getLocalBounds(), true, 0.75f) };
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }

    // The box (456, 14, 288, 36) times 0.75, to whole pixels; inside it, the
    // pixels that only the box paints.
    static const inline std::string scaledBox = "342 10 216 28";
    const juce::Rectangle<int> insideBox { 344, 12, 212, 24 };

    KovaProcessor processor;
    kova::test::ControlledLibrary library { processor };
    std::unique_ptr<KovaEditor> editor;
    std::unique_ptr<kova::test::RepaintLog> window;
};

TEST_F (HeaderRefresh, AProgramChangeOrAStateRestoredByTheHostShowsTheNewNameAtTheSlowRefresh)
{
    const auto restoreStateOfProgram = [] (KovaProcessor& p, int program)
    {
        KovaProcessor other;
        other.setCurrentProgram (program);
        juce::MemoryBlock state;
        other.getStateInformation (state);
        p.setStateInformation (state.getData(), (int) state.getSize());
    };

    struct Case { const char* what; std::function<void (KovaProcessor&)> change; };

    const Case cases[] = {
        { "program change", [] (KovaProcessor& p) { p.setCurrentProgram (5); } },
        { "state restore",  [&] (KovaProcessor& p) { restoreStateOfProgram (p, 9); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();

        // Nothing changed: the box is left alone, as the display shows it.
        ticks (15);
        EXPECT_FALSE (boxRepaintAsked());
        const auto before = shownAndFresh();
        EXPECT_EQ (differingPixels (before.first, before.second, insideBox), 0);

        const auto oldName = processor.presets.currentName;
        c.change (processor);
        ASSERT_NE (processor.presets.currentName, oldName);

        ticks (14);
        EXPECT_FALSE (boxRepaintAsked());
        ticks (1);
        EXPECT_TRUE (boxRepaintAsked());

        const auto after = shownAndFresh();
        EXPECT_EQ (differingPixels (after.first, after.second, insideBox), 0);
        EXPECT_GT (differingPixels (after.first, before.first, insideBox), 50);

        // Shown once, it is not asked for again.
        ticks (15);
        EXPECT_FALSE (boxRepaintAsked());
    }
}

} // namespace
