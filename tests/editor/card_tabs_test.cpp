/*
 * Drives one tab strip with simulated clicks and checks where its tabs lie, what it paints and
 * when it calls back. The fixture sizes the strip to 324 by 26 and records the argument of each
 * onChange call in a list, so a test can compare both the number of calls and their order.
 * Pictures are rendered over a known background and compared with colours blended over the same
 * one. Repaints are counted apart from callbacks, because a switch must redraw even when nobody
 * listens.
 */
#include "editor/accent.h"
#include "editor/card_tabs.h"
#include "tests/support/ui_test_support.h"

#include <vector>

namespace
{

using kova::test::coloursNear;
using kova::test::over;

const juce::Colour grey (0xFF808080u);
const juce::Colour accent (kova::ui::accent);

class CardTabsTest : public ::testing::Test
{
protected:
    CardTabsTest()
    {
        tabs.setBounds (0, 0, 324, 26);
        tabs.onChange = [this] (int tab) { calls.push_back (tab); };
    }

    kova::ui::CardTabs tabs;
    // Built from tabs, so it must stay declared after it: members are initialised in declaration
    // order.
    kova::test::Mouse mouse { tabs };
    std::vector<int> calls;
};

TEST_F (CardTabsTest, TabRectanglesAtTheDesignWidth)
{
    EXPECT_EQ (tabs.tabBounds (0), juce::Rectangle<float> (2.0f, 2.0f, 155.0f, 22.0f));
    EXPECT_EQ (tabs.tabBounds (1), juce::Rectangle<float> (167.0f, 2.0f, 155.0f, 22.0f));
}

TEST_F (CardTabsTest, TheSelectedTabIsALitPill)
{
    // Black at alpha 0x59 leaves about 65% of the grey 0x80, so the track comes out near 0x53. The
    // lit pill is then blended over that result, not over the bare grey.
    const auto track = over (juce::Colour (0x59000000u), grey);
    const auto lit = over (kova::ui::accentAlpha (0x47), track);

    auto image = kova::test::render (tabs, grey);
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 13), lit));
    EXPECT_TRUE (coloursNear (image.getPixelAt (80, 2), accent, 20));      // its outline
    EXPECT_TRUE (coloursNear (image.getPixelAt (161, 13), track));         // between the tabs
    EXPECT_TRUE (coloursNear (image.getPixelAt (190, 13), track));         // the other tab
    EXPECT_TRUE (coloursNear (image.getPixelAt (1, 13), track));           // the track's rounded end
    EXPECT_TRUE (coloursNear (image.getPixelAt (0, 0), grey));

    mouse.click ({ 200.0f, 13.0f });
    image = kova::test::render (tabs, grey);
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 13), track));
    EXPECT_TRUE (coloursNear (image.getPixelAt (190, 13), lit));
}

TEST_F (CardTabsTest, CaptionsBrightOnTheSelectedTab)
{
    const auto image = kova::test::render (tabs, juce::Colours::black);
    int selected = 0, other = 0;

    for (int y = 2; y < 24; ++y)
        for (int x = 20; x < 140; ++x)
        {
            selected = juce::jmax (selected, kova::test::brightness (image.getPixelAt (x, y)));
            // The tabs start 165 apart (x 2 and 167), so this shift samples the same part of the
            // other tab.
            other = juce::jmax (other, kova::test::brightness (image.getPixelAt (x + 165, y)));
        }

    EXPECT_GE (selected, 0xF0);
    EXPECT_GT (other, 0x60);
    EXPECT_LE (other, 0xB3 + 2);
}

struct ClickCase
{
    juce::Point<float> position;
    int tab;
};

TEST_F (CardTabsTest, TheDividingLineIsTheRightSlotsStart)
{
    // The gap from 157 to 167 is split at 165, so a click at 160 still counts as left. Outside the
    // strip's height, at y 26 or -1, even x 200 gives tab 0.
    const ClickCase cases[] = {
        { { 164.9f, 13.0f }, 0 }, { { 165.0f, 13.0f }, 1 }, { { 160.0f, 13.0f }, 0 }, { { 323.9f, 25.9f }, 1 },
        { { 0.0f, 0.0f }, 0 },    { { 165.0f, 0.0f }, 1 },  { { 200.0f, 26.0f }, 0 }, { { 200.0f, -1.0f }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString());
        // Starts from the opposite tab, since a click on the selected one would make no call.
        tabs.current = 1 - c.tab;
        calls.clear();
        mouse.click (c.position);
        EXPECT_EQ (tabs.current, c.tab);
        EXPECT_EQ (calls, std::vector<int> { c.tab });
    }
}

TEST_F (CardTabsTest, SwitchingCallsOnceAndTheSelectedTabDoesNothing)
{
    kova::test::RepaintCounter repaints (tabs);

    mouse.click ({ 40.0f, 13.0f });
    EXPECT_TRUE (calls.empty());
    EXPECT_EQ (repaints.count(), 0);

    mouse.click ({ 240.0f, 13.0f });
    mouse.click ({ 240.0f, 13.0f });
    EXPECT_EQ (calls, std::vector<int> { 1 });
    const auto afterSwitch = repaints.count();
    EXPECT_GT (afterSwitch, 0);

    mouse.click ({ 40.0f, 13.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (calls, (std::vector<int> { 1, 0 }));
    EXPECT_GT (repaints.count(), afterSwitch);
}

TEST_F (CardTabsTest, WithoutACallbackItStillSwitches)
{
    tabs.onChange = nullptr;
    kova::test::RepaintCounter repaints (tabs);

    mouse.click ({ 240.0f, 13.0f });
    EXPECT_EQ (tabs.current, 1);
    EXPECT_GT (repaints.count(), 0);
}

} // namespace
