/*
 * Checks the main surface as a whole: where its children sit, how they stack, what the tabs show
 * and hide, and which of its images a new layout rebuilds. The tests read the surface's own
 * members through content and change it by real clicks on the tabs or by calling resized()
 * directly. Images are compared in two ways, by identity to tell whether one was rebuilt and by
 * pixels to tell whether the result is the same. The last test destroys the surface itself, so
 * content must not be used after that point.
 */
#include "tests/editor/content/surface_test_support.h"

namespace
{

using kova::test::SurfaceTest;

struct Placement
{
    const char* name;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

class Surface : public SurfaceTest
{
protected:
    std::vector<Placement> layout() const
    {
        auto& c = *content;
        // The six knobs fill a 3 by 2 grid of 108 by 100 cells, x 832 to 1156 and y 238 to 438,
        // inside the area that the envelope panel also takes. Because of that overlap only one of
        // the two groups may be visible at a time.
        return {
            { "styleChips", &c.styleChips, { 832, 120, 324, 76 } },
            { "toneKnob", &c.toneKnob, { 832, 238, 108, 100 } },
            { "driveKnob", &c.driveKnob, { 940, 238, 108, 100 } },
            { "compKnob", &c.compKnob, { 1048, 238, 108, 100 } },
            { "subKnob", &c.subKnob, { 832, 338, 108, 100 } },
            { "glideKnob", &c.glideKnob, { 940, 338, 108, 100 } },
            { "ampKnob", &c.ampKnob, { 1048, 338, 108, 100 } },
            { "tabs", &c.tabs, { 832, 204, 324, 26 } },
            { "envPanel", &c.envPanel, { 832, 238, 324, 206 } },
            { "cleanSlider", &c.cleanSlider, { 832, 448, 324, 40 } },
            { "pitchStrip", &c.pitchStrip, { 40, 528, 100, 18 } },
            { "modStrip", &c.modStrip, { 154, 528, 100, 18 } },
            { "levelSlider", &c.levelSlider, { 946, 528, 214, 18 } },
            { "keys", &c.keys, { 40, 556, 1120, 112 } },
            { "credits", c.credits.get(), { 0, 0, 1200, 700 } },
        };
    }

    std::vector<juce::Component*> soundKnobs() const
    {
        auto& c = *content;
        return { &c.toneKnob, &c.driveKnob, &c.compKnob, &c.subKnob, &c.glideKnob, &c.ampKnob };
    }

    // x 80 and 240 fall well inside the left and right halves of the 324-wide tabs.
    void clickTab (int tab)
    {
        // A real click on the tabs, which call back into the surface.
        kova::test::Mouse (content->tabs).click ({ tab == 0 ? 80.0f : 240.0f, 13.0f });
    }
};

TEST_F (Surface, PlacesEveryChildAtItsDesignRectangle)
{
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 1200, 700));

    for (const auto& p : layout())
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.name;
}

TEST_F (Surface, StacksItsFifteenChildrenFromTheTabsToTheCreditsCard)
{
    auto& c = *content;
    // JUCE numbers children from the back, so index 0 is painted first and index 14 last, over the
    // rest.
    const std::vector<juce::Component*> backToFront {
        &c.tabs, &c.envPanel, &c.styleChips, &c.toneKnob, &c.driveKnob, &c.compKnob, &c.subKnob,
        &c.glideKnob, &c.ampKnob, &c.cleanSlider, &c.levelSlider, &c.pitchStrip, &c.modStrip, &c.keys,
        c.credits.get()
    };

    ASSERT_EQ (c.getNumChildComponents(), 15);

    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (c.getChildComponent (i), backToFront[(size_t) i]) << "position " << i;

    // The two hidden children still count among the 15 and hold their place in the order.
    for (auto* child : backToFront)
        EXPECT_EQ (child->isVisible(), child != &c.envPanel && child != c.credits.get())
            << child->getName() << " at " << child->getBounds().toString();

    EXPECT_EQ (c.tabs.current, 0);
    EXPECT_EQ (c.tabs.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (Surface, TheTabsSwitchBetweenTheKnobsAndTheEnvelopePanel)
{
    auto& c = *content;

    clickTab (1);
    EXPECT_EQ (c.tabs.current, 1);
    EXPECT_TRUE (c.envPanel.isVisible());

    for (auto* knob : soundKnobs())
        EXPECT_FALSE (knob->isVisible());

    // Everything else stays as it was, the "Limpieza" slider included.
    for (auto* other : std::initializer_list<juce::Component*> { &c.styleChips, &c.cleanSlider, &c.levelSlider,
                                                                 &c.pitchStrip, &c.modStrip, &c.keys, &c.tabs })
        EXPECT_TRUE (other->isVisible());

    EXPECT_FALSE (c.credits->isVisible());

    clickTab (0);
    EXPECT_EQ (c.tabs.current, 0);
    EXPECT_FALSE (c.envPanel.isVisible());

    for (auto* knob : soundKnobs())
        EXPECT_TRUE (knob->isVisible());

    EXPECT_TRUE (c.cleanSlider.isVisible());
}

TEST_F (Surface, BuildsItsSceneryAtTwiceTheDesignSize)
{
    EXPECT_EQ (content->background2x.getBounds(), juce::Rectangle<int> (0, 0, 2400, 1400));
    EXPECT_EQ (content->blurredBackground.getBounds(), juce::Rectangle<int> (0, 0, 1200, 700));
}

TEST_F (Surface, ASecondLayoutRebuildsTheSceneryButNotThePicturesShadowsOrTint)
{
    auto& c = *content;
    // Two null images compare equal, so without these checks the comparisons after the layout
    // could pass with nothing built.
    ASSERT_TRUE (c.bassArt.isValid());
    ASSERT_TRUE (c.artShadowWide.isValid());
    EXPECT_EQ (c.artShadowWide.getBounds(), juce::Rectangle<int> (0, 0, 770, 581));
    EXPECT_EQ (c.artShadowTight.getBounds(), juce::Rectangle<int> (0, 0, 678, 489));
    EXPECT_EQ (c.tintedArt.getBounds(), juce::Rectangle<int> (0, 0, 1300, 922));

    // Copies of a juce::Image share its pixels, and == asks whether two images share the same
    // pixel data. Holding these copies also keeps the old pixels alive, so the previous scenery
    // can still be read after the layout replaces it.
    const auto wide = c.artShadowWide, tight = c.artShadowTight, tinted = c.tintedArt;
    const auto scenery = c.background2x, glass = c.blurredBackground;

    c.resized();

    // The same image objects: not rebuilt.
    EXPECT_EQ (c.artShadowWide, wide);
    EXPECT_EQ (c.artShadowTight, tight);
    EXPECT_EQ (c.tintedArt, tinted);

    // New scenery images with the same pixels.
    EXPECT_NE (c.background2x, scenery);
    EXPECT_NE (c.blurredBackground, glass);

    // A step of 7 gives 343 by 200 samples instead of 3.36 million pixels, and ASSERT stops at the
    // first difference rather than reporting thousands.
    for (int y = 0; y < 1400; y += 7)
        for (int x = 0; x < 2400; x += 7)
            ASSERT_EQ (c.background2x.getPixelAt (x, y).getARGB(), scenery.getPixelAt (x, y).getARGB()) << x << "," << y;

    for (int y = 0; y < 700; y += 3)
        for (int x = 0; x < 1200; x += 3)
            ASSERT_EQ (c.blurredBackground.getPixelAt (x, y).getARGB(), glass.getPixelAt (x, y).getARGB()) << x << "," << y;
}

TEST_F (Surface, WithoutAPictureTheSceneryHasNoShadowsAndTriesAgainLater)
{
    auto& c = *content;
    const auto picture = c.bassArt;

    c.bassArt = {};
    // Cleared along with the picture, because a layout keeps the derived images it already has.
    c.artShadowWide = c.artShadowTight = c.tintedArt = {};
    c.resized();

    EXPECT_FALSE (c.artShadowWide.isValid());
    EXPECT_FALSE (c.tintedArt.isValid());
    EXPECT_TRUE (c.background2x.isValid());

    c.bassArt = picture;
    c.resized();
    EXPECT_TRUE (c.artShadowWide.isValid());
    EXPECT_TRUE (c.artShadowTight.isValid());
    EXPECT_TRUE (c.tintedArt.isValid());
}

TEST_F (Surface, ClosingWithTheCreditsCardShownDeletesIt)
{
    content->credits->show();
    ASSERT_TRUE (content->credits->isVisible());
    EXPECT_EQ (content->getChildComponent (14), content->credits.get());

    // A SafePointer turns null when its component is deleted. It must be taken before the reset,
    // since the card cannot be reached through content afterwards.
    juce::Component::SafePointer<juce::Component> card (content->credits.get());
    content.reset();
    EXPECT_EQ (card.getComponent(), nullptr);
}

} // namespace
