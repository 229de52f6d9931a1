/*
 * Drives a row of style chips and a row of toggles with a simulated mouse, against a real
 * processor. A click travels from the mouse through the component into the processor's parameters,
 * and the tests read the result back as plain values, as gestures recorded from the host side, as
 * repaint counts or as rendered pixels. The recorder and the parameters are shared through the
 * fixture, so a test first sets its starting state, then clears the events or starts a repaint
 * counter, and then acts. Otherwise the preparation itself would be counted.
 */
#include "editor/accent.h"
#include "editor/style_chips.h"
#include "framework/shared_gfx.h"
#include "tests/library/library_fixture.h"
#include "tests/support/processor_fixture.h"
#include "tests/support/ui_test_support.h"

#include <thread>

namespace
{

using kova::test::coloursNear;
using kova::test::over;
using kova::test::plain;
using kova::test::setPlain;

using kova::test::black;
using kova::test::white;

const juce::Colour accent (kova::ui::accent);

class StyleChipsTest : public ::testing::Test
{
protected:
    StyleChipsTest()
    {
        // The layout fills this size exactly. Across, 84 + 4 * 54 for the chips and 4 * 6 for the
        // gaps make 324; down, two rows of 34 with 8 between them make 76.
        chips.setBounds (0, 0, 324, 76);
        host.events.clear();
    }

    // Writes the parameters directly, without a click, so a test can start from any combination.
    // The events are cleared last, so that what is recorded afterwards comes from the action under
    // test.
    void setSwitches (bool mono, bool legato, bool slide, bool fret, float glide)
    {
        setPlain (processor, "mono", mono ? 1.0f : 0.0f);
        setPlain (processor, "legato", legato ? 1.0f : 0.0f);
        setPlain (processor, "slide", slide ? 1.0f : 0.0f);
        setPlain (processor, "fret", fret ? 1.0f : 0.0f);
        setPlain (processor, "glide", glide);
        host.events.clear();
    }

    bool on (const char* id) { return plain (processor, id) > 0.5f; }

    // Toggles are numbered from the left: 0 mono, 1 legato, 2 slide, 3 fret. Their widths depend
    // on their captions, so the position is asked of the component rather than fixed here.
    void clickToggle (int toggle) { mouse.click (chips.toggleBounds (toggle).getCentre()); }

    // The processor must stay first: the three members below are constructed from it or from the
    // chips, and are destroyed before it in reverse order.
    KovaProcessor processor;
    kova::test::HostRecorder host { processor };
    kova::ui::StyleChips chips { processor };
    kova::test::Mouse mouse { chips };
};

// The style here is the parameter's value, not the chip's place in the row: the leftmost chip
// stands for 2.
struct HitCase
{
    juce::Point<float> position;
    int style;     // -1: the click falls on nothing
};

TEST_F (StyleChipsTest, ChipsSelectTheirStyleInTheirOwnOrder)
{
    // Bass Real 84 wide at x 0, then Largo, Corto, Synth and 808, 54 wide
    // at x 90, 150, 210 and 270; rectangles are half open.
    const HitCase cases[] = {
        { { 0.0f, 0.0f }, 2 },      { { 83.9f, 33.9f }, 2 },   { { 84.0f, 17.0f }, -1 },  { { 89.9f, 17.0f }, -1 },
        { { 90.0f, 17.0f }, 0 },    { { 143.9f, 17.0f }, 0 },  { { 144.0f, 17.0f }, -1 }, { { 150.0f, 1.0f }, 1 },
        { { 209.9f, 17.0f }, -1 },  { { 210.0f, 17.0f }, 3 },  { { 270.0f, 17.0f }, 4 },  { { 323.9f, 33.0f }, 4 },
        { { 100.0f, 34.0f }, -1 },  { { 100.0f, 41.9f }, -1 }, { { 100.0f, -0.1f }, -1 },
    };

    kova::test::RepaintCounter repaints (chips);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString());
        // Start from a style other than the expected one, so that a hit has to change the value: 3
        // when 4 is expected, 4 otherwise. After a miss the same value must still be there.
        const auto other = c.style == 4 ? 3.0f : 4.0f;
        setPlain (processor, "style", other);
        host.events.clear();
        // Read after the preparation, since setting the parameter repaints too.
        const auto before = repaints.count();

        mouse.click (c.position);

        if (c.style < 0)
        {
            EXPECT_FLOAT_EQ (plain (processor, "style"), other);
            EXPECT_TRUE (host.events.empty());
            EXPECT_EQ (repaints.count(), before);
        }
        else
        {
            EXPECT_FLOAT_EQ (plain (processor, "style"), (float) c.style);
            EXPECT_EQ (host.events, kova::test::HostRecorder::gesturesFor ({ "style" }));
            EXPECT_GT (repaints.count(), before);
        }
    }
}

TEST_F (StyleChipsTest, AnyButtonOrModifierClicks)
{
    // x 240 lies in the Synth chip (210 to 264) and x 100 in Largo (90 to 144). The two expected
    // values differ, so the second click cannot pass on the result of the first.
    mouse.click ({ 240.0f, 17.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FLOAT_EQ (plain (processor, "style"), 3.0f);
    mouse.click ({ 100.0f, 17.0f }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ (plain (processor, "style"), 0.0f);
}

TEST_F (StyleChipsTest, TheSelectedChipAgainSendsNothingButRepaints)
{
    // Style 2 belongs to the chip under x 40, so the click finds it already selected. The counter
    // starts after this write, which leaves the click as the source of the repaint.
    setPlain (processor, "style", 2.0f);
    host.events.clear();
    kova::test::RepaintCounter repaints (chips);

    mouse.click ({ 40.0f, 17.0f });
    EXPECT_TRUE (host.events.empty());
    EXPECT_GT (repaints.count(), 0);
}

// The table rows fill this by position, so the order of the fields matters. The glide is in
// seconds.
struct Switches
{
    bool mono, legato, slide, fret;
    float glide;
};

struct ToggleCase
{
    const char* name;
    Switches before;
    int toggle;
    Switches after;
    // Parameters expected to be written, in order, starting with the one whose toggle was clicked.
    std::vector<std::string> writes;
};

// Slide depends on legato and legato on mono. Switching one on also switches on what it needs, and
// switching one off clears what depends on it; parameters that already fit are not written again.
// Slide also needs a glide of at least 0.02 s: 0.019 is raised to 0.12, while 0.02 stays.
// Switching slide off leaves the glide alone, and fret is independent of the rest.
TEST_F (StyleChipsTest, TogglesKeepTheSwitchesConsistent)
{
    const ToggleCase cases[] = {
        { "mono off clears legato and slide", { true, true, true, false, 0.3f }, 0, { false, false, false, false, 0.3f }, { "mono", "legato", "slide" } },
        { "mono off alone", { true, false, false, true, 0.0f }, 0, { false, false, false, true, 0.0f }, { "mono" } },
        { "mono on", { false, false, false, false, 0.0f }, 0, { true, false, false, false, 0.0f }, { "mono" } },
        { "legato on needs mono", { false, false, false, false, 0.0f }, 1, { true, true, false, false, 0.0f }, { "legato", "mono" } },
        { "legato off clears slide", { true, true, true, false, 0.3f }, 1, { true, false, false, false, 0.3f }, { "legato", "slide" } },
        { "slide on needs mono, legato and a glide", { false, false, false, false, 0.0f }, 2, { true, true, true, false, 0.12f }, { "slide", "mono", "legato", "glide" } },
        { "slide on under 0.02 s", { true, true, false, false, 0.019f }, 2, { true, true, true, false, 0.12f }, { "slide", "glide" } },
        { "slide on keeps 0.02 s", { true, true, false, false, 0.02f }, 2, { true, true, true, false, 0.02f }, { "slide" } },
        { "slide on keeps 0.05 s", { true, false, false, false, 0.05f }, 2, { true, true, true, false, 0.05f }, { "slide", "legato" } },
        { "slide off alone", { true, true, true, false, 0.0f }, 2, { true, true, false, false, 0.0f }, { "slide" } },
        { "fret on", { false, false, false, false, 0.0f }, 3, { false, false, false, true, 0.0f }, { "fret" } },
        { "fret off", { true, true, true, true, 0.2f }, 3, { true, true, true, false, 0.2f }, { "fret" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setSwitches (c.before.mono, c.before.legato, c.before.slide, c.before.fret, c.before.glide);

        clickToggle (c.toggle);

        EXPECT_EQ (on ("mono"), c.after.mono);
        EXPECT_EQ (on ("legato"), c.after.legato);
        EXPECT_EQ (on ("slide"), c.after.slide);
        EXPECT_EQ (on ("fret"), c.after.fret);
        EXPECT_NEAR (plain (processor, "glide"), c.after.glide, 1.0e-5f);
        EXPECT_EQ (host.events, kova::test::HostRecorder::gesturesFor (c.writes));
    }
}

TEST_F (StyleChipsTest, TogglesShareTheSecondRow)
{
    float x = 0.0f;

    for (int j = 0; j < 4; ++j)
    {
        SCOPED_TRACE (j);
        const auto r = chips.toggleBounds (j);
        EXPECT_NEAR (r.getX(), x, 1.0e-3f);
        EXPECT_FLOAT_EQ (r.getY(), 42.0f);
        EXPECT_FLOAT_EQ (r.getHeight(), 34.0f);
        // Each toggle must begin 6 px after the previous one ends.
        x = r.getRight() + 6.0f;

        // What a toggle has beyond its caption is the same for all four.
        const auto caption = juce::GlyphArrangement::getStringWidth (zel::makeFont (10.5f, 1), kova::ui::toggleLabels()[(size_t) j]);
        const auto first = juce::GlyphArrangement::getStringWidth (zel::makeFont (10.5f, 1), kova::ui::toggleLabels()[0]);
        EXPECT_NEAR (r.getWidth() - caption, chips.toggleBounds (0).getWidth() - first, 0.5f);
    }

    // The row ends at the component's right edge, so the four widths add up to 324 - 3 * 6 = 306.
    EXPECT_NEAR (chips.toggleBounds (3).getRight(), 324.0f, 1.0e-3f);

    // The gaps between toggles do nothing.
    setSwitches (true, false, false, false, 0.0f);
    // One click in the middle of the 6 px gap and one just short of the next toggle. The later
    // click exactly on that toggle's top left corner must hit, since the left and top edges belong
    // to it.
    mouse.click ({ chips.toggleBounds (0).getRight() + 3.0f, 60.0f });
    mouse.click ({ chips.toggleBounds (0).getRight() + 6.0f - 0.01f, 60.0f });
    EXPECT_TRUE (host.events.empty());

    mouse.click ({ chips.toggleBounds (1).getX(), 42.0f });
    EXPECT_TRUE (on ("legato"));
}

// Runs of columns in one row of pixels brighter than `threshold`.
std::vector<juce::Range<int>> brightRuns (const juce::Image& image, int row, int threshold)
{
    std::vector<juce::Range<int>> runs;
    int start = -1;

    // Goes one column past the image, where nothing counts as bright, so that a run touching the
    // right edge is closed too. The width is tested first, which keeps the pixel read inside the
    // image.
    for (int x = 0; x <= image.getWidth(); ++x)
    {
        const auto bright = x < image.getWidth() && kova::test::brightness (image.getPixelAt (x, row)) > threshold;

        if (bright && start < 0)
            start = x;
        else if (! bright && start >= 0)
        {
            runs.push_back ({ start, x });
            start = -1;
        }
    }

    return runs;
}

TEST_F (StyleChipsTest, ChipBodiesAtTheirPlaces)
{
    setPlain (processor, "style", 4.0f);
    auto image = kova::test::render (chips);

    // Row 8 lies above the captions and below the corners' curve.
    const auto runs = brightRuns (image, 8, 8);
    // Stops here on a wrong count, because the lines below index five runs.
    ASSERT_EQ (runs.size(), 5u);
    EXPECT_EQ (runs[0], juce::Range<int> (0, 84));
    EXPECT_EQ (runs[1], juce::Range<int> (90, 144));
    EXPECT_EQ (runs[2], juce::Range<int> (150, 204));
    EXPECT_EQ (runs[3], juce::Range<int> (210, 264));
    EXPECT_EQ (runs[4], juce::Range<int> (267, 324));     // the selected chip's glow starts 3 to its left

    const auto unselected = over (juce::Colour (0x0FFFFFFFu), black);
    const auto glow = over (kova::ui::accentAlpha (0x29), black);
    EXPECT_TRUE (coloursNear (image.getPixelAt (40, 8), unselected));
    EXPECT_TRUE (coloursNear (image.getPixelAt (268, 17), glow));
    // The selected chip's body is painted over its own glow, hence the two nested blends.
    EXPECT_TRUE (coloursNear (image.getPixelAt (297, 8), over (kova::ui::accentAlpha (0x4C), glow)));
    EXPECT_TRUE (coloursNear (image.getPixelAt (270, 17), accent, 30));   // its outline

    // Hovering lightens an unselected chip; leaving the component clears it.
    mouse.move ({ 40.0f, 8.0f });
    image = kova::test::render (chips);
    EXPECT_TRUE (coloursNear (image.getPixelAt (40, 8), over (juce::Colour (0x1AFFFFFFu), black)));
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, 8), unselected));

    mouse.exit();
    image = kova::test::render (chips);
    EXPECT_TRUE (coloursNear (image.getPixelAt (40, 8), unselected));
}

TEST_F (StyleChipsTest, HoverRepaintsOnlyWhenItChanges)
{
    kova::test::RepaintCounter repaints (chips);

    mouse.move ({ 40.0f, 8.0f });
    const auto afterFirst = repaints.count();
    EXPECT_GT (afterFirst, 0);
    // Still inside the first chip, so nothing changes. x 87 is in the gap between 84 and 90, which
    // ends the hover and must repaint.
    mouse.move ({ 50.0f, 20.0f });
    EXPECT_EQ (repaints.count(), afterFirst);
    mouse.move ({ 87.0f, 20.0f });
    EXPECT_GT (repaints.count(), afterFirst);

    const auto beforeExit = repaints.count();
    mouse.exit();
    EXPECT_GT (repaints.count(), beforeExit);
}

TEST_F (StyleChipsTest, ParameterChangesFromElsewhereRepaint)
{
    kova::test::RepaintCounter repaints (chips);

    for (const auto* id : { "style", "mono", "legato", "slide", "fret" })
    {
        SCOPED_TRACE (id);
        const auto before = repaints.count();
        // Flips to whichever of 0 and 1 differs from the current value, so that each write is a
        // real change.
        setPlain (processor, id, plain (processor, id) > 0.5f ? 0.0f : 1.0f);
        EXPECT_GT (repaints.count(), before);
    }

    // From another thread, the repaint waits for the message thread.
    const auto before = repaints.count();
    // The loop left the style at 0 or 1, so 4 is a change. Joining at once means the write has
    // finished before the count is read, while the message thread has not yet dispatched anything.
    std::thread ([this] { setPlain (processor, "style", 4.0f); }).join();
    EXPECT_EQ (repaints.count(), before);
    kova::test::dispatchPendingMessages();
    EXPECT_GT (repaints.count(), before);
    EXPECT_EQ (repaints.offMessageThread(), 0);
}

// Where the library dot of a sampled style's chip has its centre.
juce::Point<int> dotCentre (kova::ui::StyleChips& chips, int position, const juce::String& name)
{
    juce::GlyphArrangement line;
    line.addLineOfText (zel::makeFont (11.5f, 1), name, 0.0f, 0.0f);
    const auto t = line.getBoundingBox (0, -1, true).getWidth();
    const auto chip = chips.chipBounds (position);
    // Dot and name are centred together as a group 10 px wider than the name, with the dot's
    // centre 2.5 px from the group's left end. For a name 54 px wide in the first chip: 42 - 32 +
    // 2.5 = 12.5, cut to column 12. Row 17 is the middle of the 34 px chip.
    return { (int) (chip.getX() + chip.getWidth() / 2.0f - (t + 10.0f) / 2.0f + 2.5f), 17 };
}

TEST_F (StyleChipsTest, LibraryDotsTellWhetherASetIsLoaded)
{
    setPlain (processor, "style", 2.0f);
    kova::test::TempFolder folder;
    kova::test::writeSmallSet (folder.folder, "Ana");

    processor.library = std::make_shared<kova::SharedLibrary> (juce::File ("/nonexistent-kova-set"));
    // Wait for the attempt to end, so that the empty library is a final result and not a load
    // still under way.
    ASSERT_TRUE (kova::test::waitUntil ([this] { return ! processor.library->loading.load(); }));
    ASSERT_EQ (processor.library->current.load(), nullptr);

    const auto unselectedBody = over (juce::Colour (0x0FFFFFFFu), black);
    const auto selectedBody = over (kova::ui::accentAlpha (0x4C), over (kova::ui::accentAlpha (0x29), black));

    auto image = kova::test::render (chips);
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, dotCentre (chips, 0, "Bass Real")), white));
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, dotCentre (chips, 1, "Largo")), over (white.withAlpha ((juce::uint8) 0xCC), unselectedBody)));
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, dotCentre (chips, 2, "Corto")), over (white.withAlpha ((juce::uint8) 0xCC), unselectedBody)));

    // Synth and 808 have no dot: their captions stay centred in the chip.
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, dotCentre (chips, 3, "Synth")), unselectedBody));
    // Without a dot the caption alone is centred, which puts the sampled point 2.5 px left of its
    // first letter, on the bare body.
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, dotCentre (chips, 4, "808")), unselectedBody));

    // The chips are not rebuilt: the same component must show the new library at the next
    // rendering.
    processor.library = std::make_shared<kova::SharedLibrary> (folder.folder);
    ASSERT_TRUE (kova::test::waitUntil ([this] { return processor.library->current.load() != nullptr; }));

    image = kova::test::render (chips);
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, dotCentre (chips, 0, "Bass Real")), accent));
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, dotCentre (chips, 1, "Largo")), over (accent.withAlpha ((juce::uint8) 0xCC), unselectedBody)));
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, dotCentre (chips, 3, "Synth")), unselectedBody));
    // The selected body is tinted with the accent as well, so this makes sure the dot stands out
    // from it and the match above was not just the background.
    EXPECT_FALSE (coloursNear (kova::test::pixelAt (image, dotCentre (chips, 0, "Bass Real")), selectedBody, 30));
}

TEST_F (StyleChipsTest, TogglesShowTheirState)
{
    setSwitches (true, false, false, false, 0.0f);
    auto image = kova::test::render (chips);

    const auto checkCentre = [this] (int j)
    {
        const auto r = chips.toggleBounds (j);
        return juce::Point<int> ((int) (r.getX() + 14.0f), (int) (r.getCentreY()));
    };
    // 3 px in from the left edge, beside the check box, where the body shows alone.
    const auto bodyPoint = [this] (int j)
    {
        const auto r = chips.toggleBounds (j);
        return juce::Point<int> ((int) (r.getX() + 3.0f), (int) (r.getCentreY()));
    };

    // On: a lit body and a filled check; off: a faint body and an empty box.
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, checkCentre (0)), accent));
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, bodyPoint (0)), over (juce::Colour (0x1FFF8A4Cu), black)));
    // An empty box shows the same colour as the body around it.
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, checkCentre (1)), over (juce::Colour (0x0AFFFFFFu), black)));
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, bodyPoint (1)), over (juce::Colour (0x0AFFFFFFu), black)));

    mouse.move (chips.toggleBounds (1).getCentre());
    image = kova::test::render (chips);
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, bodyPoint (1)), over (juce::Colour (0x14FFFFFFu), black)));
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (image, bodyPoint (0)), over (juce::Colour (0x1FFF8A4Cu), black)));
}

} // namespace
