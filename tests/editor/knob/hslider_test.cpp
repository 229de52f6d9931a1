/*
 * Drives the horizontal slider with simulated mouse input and renders it to an image, in its
 * compact and its full layout. The mouse tests act on a slider bound to a parameter of a real
 * processor, then read the plain value back from that processor and, where gestures matter, the
 * begin, set and end events from the host recorder. The painting tests set the parameter and
 * compare chosen pixels, or the extent of the text, with the expected geometry. The fixture's
 * factories empty the event list last, so what a test finds there was recorded after the slider
 * was built.
 */
#include "editor/accent.h"
#include "editor/knob.h"
#include "tests/support/processor_fixture.h"
#include "tests/support/ui_test_support.h"

namespace
{

using kova::test::coloursNear;
using kova::test::over;
using kova::test::plain;
using kova::test::setPlain;

using kova::test::black;
using kova::test::white;

const juce::Colour accent (kova::ui::accent);

class HSliderTest : public ::testing::Test
{
protected:
    // The two sliders of the editor at their design sizes: the compact
    // "Volumen" line and the full "Limpieza" slider.
    std::unique_ptr<kova::ui::HSlider> makeCompact()
    {
        // The parameter range comes from the processor through the id "level"; the slider gets
        // only the label, the formatter and the compact flag.
        auto slider = std::make_unique<kova::ui::HSlider> (processor, "level", "Volumen", kova::ui::formatLevel, true);
        slider->setBounds (0, 0, 214, 18);
        // Drops whatever construction and earlier parameter writes recorded, so that front(),
        // back() and the gesture counts describe the test's own mouse input.
        host.events.clear();
        return slider;
    }

    std::unique_ptr<kova::ui::HSlider> makeFull()
    {
        auto slider = std::make_unique<kova::ui::HSlider> (processor, "clean", "Limpieza", kova::ui::formatClean, false);
        slider->setBounds (0, 0, 300, 40);
        host.events.clear();
        return slider;
    }

    // Declared before the recorder that refers to it, so it is built first and destroyed last.
    // Sliders are locals of the tests and are gone before either.
    KovaProcessor processor;
    kova::test::HostRecorder host { processor };
};

struct ClickCase
{
    float x;
    // In the parameter's plain units: decibels for "level", 0 to 1 for "clean".
    float expected;
};

// The value is linear in x over the 108 px of track: x 83 is 27 px in, a quarter of the way, so
// -24 + 0.25 * 30 = -16.5 dB. The last two cases click on the label and on the value text, outside
// the track, and clamp to the nearer end.
TEST_F (HSliderTest, ACompactClickSetsTheValuePaintedThere)
{
    // The painted track runs from x 56 to x 164 over -24..6 dB.
    const ClickCase cases[] = { { 56.0f, -24.0f }, { 164.0f, 6.0f }, { 110.0f, -9.0f }, { 83.0f, -16.5f },
                                { 20.0f, -24.0f }, { 200.0f, 6.0f } };

    auto slider = makeCompact();
    kova::test::Mouse mouse (*slider);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // The slider is shared by all cases, so the list must be emptied for the count of one
        // gesture to hold for each click.
        host.events.clear();
        mouse.click ({ c.x, 9.0f });
        EXPECT_NEAR (plain (processor, "level"), c.expected, 1.0e-4f);
        EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));
        EXPECT_EQ (kova::test::gestureCount (host.events), 1);
    }
}

// Here the value is x / 300. The last case uses 299 because that is the last pixel column of a 300
// wide component, which gives 0.99667 and not quite 1.
TEST_F (HSliderTest, AFullClickSetsTheValuePaintedThere)
{
    // The full track spans the whole width.
    const ClickCase cases[] = { { 0.0f, 0.0f }, { 75.0f, 0.25f }, { 150.0f, 0.5f }, { 299.0f, 299.0f / 300.0f } };

    auto slider = makeFull();
    kova::test::Mouse mouse (*slider);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        mouse.click ({ c.x, 28.0f });
        EXPECT_NEAR (plain (processor, "clean"), c.expected, 1.0e-4f);
    }
}

TEST_F (HSliderTest, ADragFollowsTheTrackInOneGesture)
{
    auto slider = makeCompact();
    kova::test::Mouse mouse (*slider);

    mouse.down ({ 56.0f, 9.0f });
    EXPECT_NEAR (plain (processor, "level"), -24.0f, 1.0e-4f);
    // Only x counts: 137 is 81 px into the track, three quarters of it, so -24 + 22.5 = -1.5 dB,
    // although y has moved too.
    mouse.drag ({ 137.0f, 12.0f });
    EXPECT_NEAR (plain (processor, "level"), -1.5f, 1.0e-4f);
    // Far outside the component on both axes. The drag goes on and the value clamps to the
    // maximum.
    mouse.drag ({ 400.0f, 30.0f });
    EXPECT_NEAR (plain (processor, "level"), 6.0f, 1.0e-4f);
    mouse.up ({ 400.0f, 30.0f }, {});

    EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));
    EXPECT_EQ (kova::test::gestureCount (host.events), 1);
    // Press, two drags and release share one begin and end pair, so a host sees a single edit.
    EXPECT_EQ (host.events.front(), "begin:level");
    EXPECT_EQ (host.events.back(), "end:level");
}

TEST_F (HSliderTest, DoubleClickAltClickAndTheWheel)
{
    auto slider = makeCompact();
    kova::test::Mouse mouse (*slider);
    EXPECT_EQ (slider->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // A plain click at x 150 would set about 2.1 dB, so reading -3 shows that the reset to the
    // default won over the position.
    mouse.doubleClick ({ 150.0f, 9.0f });
    EXPECT_NEAR (plain (processor, "level"), -3.0f, 1.0e-4f);
    EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));

    // Moves the value off the default again, as the alt-click check would otherwise pass without
    // any change. This write is recorded too, hence the clear that follows.
    setPlain (processor, "level", 6.0f);
    host.events.clear();
    mouse.click ({ 150.0f, 9.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_NEAR (plain (processor, "level"), -3.0f, 1.0e-4f);
    EXPECT_EQ (host.events, kova::test::HostRecorder::gesturesFor ({ "level" }));

    host.events.clear();
    mouse.wheel ({ 150.0f, 9.0f }, -1.0f);
    // One wheel unit is 0.15 of the normalised travel: 0.15 * 30 dB = 4.5 dB, down from -3 to
    // -7.5.
    EXPECT_NEAR (plain (processor, "level"), -7.5f, 1.0e-4f);
    EXPECT_EQ (host.events, kova::test::HostRecorder::gesturesFor ({ "level" }));
}

TEST_F (HSliderTest, CompactTrackAndFill)
{
    auto slider = makeCompact();
    // White at alpha 0x24 blended on black, a grey of about 36 per channel.
    const auto track = over (juce::Colour (0x24FFFFFFu), black);

    // At the minimum the fill is still 2 px wide.
    setPlain (processor, "level", -24.0f);
    auto image = kova::test::render (*slider);
    // The 2 px fill covers x 56 and 57 only, so x 60 in the next check must already show bare
    // track.
    EXPECT_TRUE (coloursNear (image.getPixelAt (56, 8), accent, 40));
    EXPECT_TRUE (coloursNear (image.getPixelAt (60, 8), track));
    EXPECT_TRUE (coloursNear (image.getPixelAt (162, 8), track));
    EXPECT_TRUE (coloursNear (image.getPixelAt (165, 8), black));      // the track ends at 164
    EXPECT_TRUE (coloursNear (image.getPixelAt (60, 4), black));       // 5 px high, centred

    // -9 dB is the middle of the range, so the fill ends at 56 + 54 = 110. The samples at 107 and
    // 112 keep clear of that edge.
    setPlain (processor, "level", -9.0f);
    image = kova::test::render (*slider);
    EXPECT_TRUE (coloursNear (image.getPixelAt (60, 8), accent));
    EXPECT_TRUE (coloursNear (image.getPixelAt (107, 8), accent));
    EXPECT_TRUE (coloursNear (image.getPixelAt (112, 8), track));
}

// The columns holding ink in a band of columns, over the component's height.
std::pair<int, int> inkColumns (const juce::Image& image, int from, int to, int fromRow, int toRow)
{
    int left = -1, right = -1;

    for (int x = from; x < to; ++x)
        for (int y = fromRow; y < toRow; ++y)
            if (kova::test::brightness (image.getPixelAt (x, y)) > 60)
            {
                left = left < 0 ? x : left;
                right = x;
            }

    return { left, right };
}

TEST_F (HSliderTest, CompactLabelLeftValueRight)
{
    // Set before the slider exists, so the image also depends on the constructor taking over the
    // current value.
    setPlain (processor, "level", 0.0f);
    auto slider = makeCompact();
    const auto image = kova::test::render (*slider);

    const auto [labelLeft, labelRight] = inkColumns (image, 0, 56, 0, 18);
    // The band starts just right of the track's end at 164, which keeps the track out of the
    // measurement.
    const auto [valueLeft, valueRight] = inkColumns (image, 165, 214, 0, 18);

    EXPECT_LE (labelLeft, 1);
    EXPECT_LT (labelRight, 54);
    EXPECT_GE (valueLeft, 166);
    EXPECT_GE (valueRight, 210);
}

TEST_F (HSliderTest, FullTrackFillAndThumb)
{
    auto slider = makeFull();
    const auto track = over (juce::Colour (0x1FFFFFFFu), black);

    // At the minimum the thumb stands at x 8: a white disc of radius 8 in an
    // accent ring of radius 11.
    auto image = kova::test::render (*slider);
    EXPECT_TRUE (coloursNear (image.getPixelAt (8, 28), white));
    // Pixel centres lie at +0.5, so this one is 9.5 above the thumb's centre at y 28, between the
    // disc's edge at 8 and the ring's at 11. The pixel at x 17 is 9.5 to the right.
    EXPECT_TRUE (coloursNear (image.getPixelAt (8, 18), accent));
    EXPECT_TRUE (coloursNear (image.getPixelAt (17, 28), accent));
    EXPECT_TRUE (coloursNear (image.getPixelAt (21, 28), track));
    EXPECT_TRUE (coloursNear (image.getPixelAt (150, 28), track));
    EXPECT_TRUE (coloursNear (image.getPixelAt (150, 24), black));      // the track is 6 high from y 25

    // Half way the fill runs to 150, fading in from half alpha at the left.
    setPlain (processor, "clean", 0.5f);
    image = kova::test::render (*slider);
    EXPECT_TRUE (coloursNear (image.getPixelAt (150, 28), white));
    EXPECT_TRUE (coloursNear (image.getPixelAt (140, 28), accent));
    // The alpha rises from 128 at x 0 to 255 at x 150. At pixel centre 30.5 that is 128 + 127 *
    // 30.5 / 150, about 154; at 100.5 it is about 213.
    EXPECT_TRUE (coloursNear (image.getPixelAt (30, 28), over (accent.withAlpha ((juce::uint8) 154), track), 5));
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, 28), over (accent.withAlpha ((juce::uint8) 213), track), 5));
    EXPECT_TRUE (coloursNear (image.getPixelAt (170, 28), track));

    // At the maximum the thumb stops 8 short of the right end.
    setPlain (processor, "clean", 1.0f);
    image = kova::test::render (*slider);
    EXPECT_TRUE (coloursNear (image.getPixelAt (292, 28), white));
    EXPECT_TRUE (coloursNear (image.getPixelAt (281, 28), accent));
}

TEST_F (HSliderTest, FullLabelAndValueShareTheTopRow)
{
    setPlain (processor, "clean", 0.5f);
    auto slider = makeFull();
    const auto image = kova::test::render (*slider);

    const auto [labelLeft, labelRight] = inkColumns (image, 0, 150, 0, 16);
    const auto [valueLeft, valueRight] = inkColumns (image, 150, 300, 0, 16);

    EXPECT_LE (labelLeft, 1);
    EXPECT_GE (valueRight, 296);
    EXPECT_GT (valueLeft, 250);
    // Row 16 lies between the text and the thumb, whose ring reaches up to y 28 - 11 = 17, so it
    // must be empty across the whole width.
    EXPECT_EQ (inkColumns (image, 0, 300, 16, 17).first, -1);
}

} // namespace
