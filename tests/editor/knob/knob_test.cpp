/*
 * Exercises the rotary knob against a real processor: following the parameter, drag, click and
 * wheel input, the painted ring, dot and text, and destruction in the middle of a drag. Input
 * tests send simulated mouse events and then check both the parameter's plain value and the
 * gestures seen by the host recorder. Painting tests render the knob and sample pixels at
 * positions worked out from its centre and radii. The last test also covers the horizontal slider,
 * since both controls must close an open gesture when destroyed.
 */
#include "editor/accent.h"
#include "editor/knob.h"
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

// White at alpha 0x1F on black, a grey of about 31 per channel.
const juce::Colour trackGrey = over (juce::Colour (0x1FFFFFFFu), black);

class KnobTest : public ::testing::Test
{
protected:
    std::unique_ptr<kova::ui::Knob> makeKnob (const juce::String& id, float diameter = 70.0f, int width = 90)
    {
        auto knob = std::make_unique<kova::ui::Knob> (processor, id, "Tono", kova::ui::formatPercent, diameter);
        // The 33 px below the ring hold the label and the value. A diameter of 70 gives a height
        // of 103, one of 36 gives 69, and the row bands used by the text tests follow from this.
        knob->setBounds (0, 0, width, juce::roundToInt (diameter) + 33);
        // Must come after construction, so that the tests see only the events of their own input.
        host.events.clear();
        return knob;
    }

    KovaProcessor processor;
    kova::test::HostRecorder host { processor };
};

TEST_F (KnobTest, ShowsTheParameterAndFollowsItsChanges)
{
    setPlain (processor, "tone", 0.3f);
    auto knob = makeKnob ("tone");
    EXPECT_FLOAT_EQ ((float) knob->getValue(), 0.3f);
    EXPECT_EQ (knob->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    kova::test::RepaintCounter repaints (*knob);
    setPlain (processor, "tone", 0.8f);
    // A change made on the message thread shows at once, without dispatching messages first.
    EXPECT_NEAR (knob->getValue(), 0.8, 1.0e-6);
    EXPECT_GT (repaints.count(), 0);

    // Automation from another thread reaches the knob on the message thread.
    std::thread ([this] { setPlain (processor, "tone", 0.1f); }).join();
    EXPECT_NEAR (knob->getValue(), 0.8, 1.0e-6);
    kova::test::dispatchPendingMessages();
    EXPECT_NEAR (knob->getValue(), 0.1, 1.0e-6);
    EXPECT_EQ (repaints.offMessageThread(), 0);
}

struct DragCase
{
    const char* id;
    float start;
    // In pixels, with y growing downwards, so a negative y is an upward drag.
    juce::Point<float> movement;
    float expected;
};

// The normalised value changes by (dx - dy) / 200. For { 20, -20 } that is 40 / 200 = 0.2, from
// 0.46 to 0.66. The diagonal { 150, -150 } adds up to 300 px and clamps at 1. "level" covers 30
// dB, so 100 px move it by 15 dB, from -24 to -9.
TEST_F (KnobTest, TwoHundredPixelsOfDragCoverTheWholeTravel)
{
    // Right and up both raise the value; the travel is the parameter's
    // normalised one, so half the distance on the skewed glide is 0.12 s.
    const DragCase cases[] = {
        { "tone", 0.46f, { 54.0f, 0.0f }, 0.73f },
        { "tone", 0.46f, { 0.0f, -27.0f }, 0.595f },
        { "tone", 0.46f, { 20.0f, -20.0f }, 0.66f },
        { "tone", 0.46f, { -92.0f, 0.0f }, 0.0f },
        { "tone", 0.0f, { 200.0f, 0.0f }, 1.0f },
        { "tone", 0.0f, { 150.0f, -150.0f }, 1.0f },
        { "tone", 1.0f, { 0.0f, 200.0f }, 0.0f },
        { "glide", 0.0f, { 0.0f, -100.0f }, 0.12f },
        { "level", -24.0f, { 200.0f, 0.0f }, 6.0f },
        { "level", -24.0f, { 100.0f, 0.0f }, -9.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.movement.toString());
        setPlain (processor, c.id, c.start);
        // Built anew after the start value is set, which also clears that write from the event
        // list.
        auto knob = makeKnob (c.id);

        kova::test::Mouse mouse (*knob);
        const juce::Point<float> from (45.0f, 35.0f);
        mouse.dragFromTo (from, from + c.movement);

        EXPECT_NEAR (plain (processor, c.id), c.expected, 1.0e-4f);
        EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));
        EXPECT_EQ (kova::test::gestureCount (host.events), 1);
    }
}

TEST_F (KnobTest, AClickWithoutMovementChangesNothing)
{
    setPlain (processor, "tone", 0.46f);
    auto knob = makeKnob ("tone");
    kova::test::Mouse mouse (*knob);
    // Pressed well away from the centre: the knob must not take a value from the pointer's
    // position, only from its movement. A gesture may open and close here, but no set event may
    // appear in it.
    mouse.click ({ 10.0f, 60.0f });

    EXPECT_FLOAT_EQ (plain (processor, "tone"), 0.46f);
    EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));
    EXPECT_EQ (std::count (host.events.begin(), host.events.end(), "set:tone"), 0);
}

TEST_F (KnobTest, DoubleClickAndAltClickReturnToTheDefault)
{
    const std::pair<const char*, float> defaults[] = { { "tone", 0.46f }, { "glide", 0.0f }, { "edec", 1.0f }, { "amp", 0.0f } };

    for (const auto& [id, expected] : defaults)
    {
        SCOPED_TRACE (id);
        // 0.9 matches none of the four defaults, so a reset that does nothing cannot pass.
        setPlain (processor, id, 0.9f);
        auto knob = makeKnob (id);
        kova::test::Mouse mouse (*knob);

        mouse.doubleClick ({ 45.0f, 35.0f });
        EXPECT_NEAR (plain (processor, id), expected, 1.0e-5f);
        EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));
        // A double click contains two presses, but exactly one write may reach the host: the reset
        // itself.
        EXPECT_EQ (std::count (host.events.begin(), host.events.end(), "set:" + std::string (id)), 1);

        setPlain (processor, id, 0.9f);
        // The write of 0.9 just above was recorded as well and would spoil the exact comparison
        // after the alt-click.
        host.events.clear();
        mouse.click ({ 45.0f, 35.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
        EXPECT_NEAR (plain (processor, id), expected, 1.0e-5f);
        EXPECT_EQ (host.events, kova::test::HostRecorder::gesturesFor ({ id }));
    }
}

TEST_F (KnobTest, TheWheelStepsThroughTheTravelOneGestureAtATime)
{
    setPlain (processor, "tone", 0.46f);
    auto knob = makeKnob ("tone");
    kova::test::Mouse mouse (*knob);

    mouse.wheel ({ 45.0f, 35.0f }, 1.0f);
    // One wheel unit moves the normalised travel by 0.15.
    EXPECT_NEAR (plain (processor, "tone"), 0.61f, 1.0e-5f);
    EXPECT_EQ (host.events, kova::test::HostRecorder::gesturesFor ({ "tone" }));

    mouse.wheel ({ 45.0f, 35.0f }, -2.0f);
    // Two units in one event give one step of 0.30, from 0.61 to 0.31, and a single further
    // gesture. The list was not cleared in between, so both gestures are expected.
    EXPECT_NEAR (plain (processor, "tone"), 0.31f, 1.0e-5f);
    EXPECT_EQ (host.events, kova::test::HostRecorder::gesturesFor ({ "tone", "tone" }));
}

// Pixels of a knob of diameter 70 in a 90 wide component: centre (45, 35),
// ring radius 31, arc width 4, glows 10 and 6.5, body radius 21.7, pointer
// dot 14.88 from the centre.
int accentPixels (const juce::Image& image)
{
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += c.getRed() > c.getBlue() + 30 ? 1 : 0;
        }

    return n;
}

TEST_F (KnobTest, RingTrackAndValueArc)
{
    auto knob = makeKnob ("tone");

    setPlain (processor, "tone", 0.0f);
    auto image = kova::test::render (*knob);
    EXPECT_TRUE (coloursNear (image.getPixelAt (75, 35), trackGrey));          // right of the ring
    // This pixel is offset by (-21.5, 21.5) from the centre, about 30.4 away at 45 degrees down
    // left, which is on the ring.
    EXPECT_TRUE (coloursNear (image.getPixelAt (23, 56), trackGrey));          // the start of the travel
    EXPECT_EQ (accentPixels (image), 0);

    // Just past the start the arc shows, with its rounded cap on the start.
    setPlain (processor, "tone", 0.01f);
    image = kova::test::render (*knob);
    EXPECT_TRUE (coloursNear (image.getPixelAt (23, 56), juce::Colour (kova::ui::accent), 12));

    setPlain (processor, "tone", 1.0f);
    image = kova::test::render (*knob);
    // The wide glow lies under the narrow one, so the expected colours are blended in that order.
    // On the row of the centre, x 75 is 30.5 out and inside the arc (29 to 33). x 73 is 28.5 out,
    // in both glows; x 71 is 26.5 out, in the wide glow only (26 to 36); x 69 is 24.5 out, between
    // glow and body.
    const auto glow = over (kova::ui::accentAlpha (0x38), black);
    EXPECT_TRUE (coloursNear (image.getPixelAt (75, 35), juce::Colour (kova::ui::accent)));
    EXPECT_TRUE (coloursNear (image.getPixelAt (73, 35), over (kova::ui::accentAlpha (0x59), glow)));
    EXPECT_TRUE (coloursNear (image.getPixelAt (71, 35), glow));
    EXPECT_TRUE (coloursNear (image.getPixelAt (69, 35), black));
}

TEST_F (KnobTest, BodyAndPointerDotFollowTheSkewedTravel)
{
    setPlain (processor, "glide", 0.0f);
    auto knob = makeKnob ("glide");

    // At the minimum the dot points to the start of the travel, down left.
    auto image = kova::test::render (*knob);
    // The dot is 14.88 from the centre at 45 degrees, so 10.52 on each axis: (45 - 10.52, 35 +
    // 10.52) = (34.48, 45.52).
    EXPECT_TRUE (coloursNear (image.getPixelAt (34, 45), white));
    EXPECT_TRUE (coloursNear (image.getPixelAt (45, 22), juce::Colour (0xFF4A4A52u)));   // the light spot
    EXPECT_TRUE (coloursNear (image.getPixelAt (45, 35), juce::Colour (0xFF37373Du)));   // a third of the way out
    // Sampled while the dot is elsewhere. The same pixel turns white below, once the dot has moved
    // to y 35 - 14.88 = 20.12.
    EXPECT_TRUE (coloursNear (image.getPixelAt (45, 20), juce::Colour (0xFF4A4A52u), 6));

    // The glide's centre value sits at the middle of its travel: straight up.
    setPlain (processor, "glide", 0.12f);
    image = kova::test::render (*knob);
    EXPECT_TRUE (coloursNear (image.getPixelAt (45, 20), white));
    EXPECT_TRUE (coloursNear (image.getPixelAt (44, 19), white));
    EXPECT_FALSE (coloursNear (image.getPixelAt (34, 45), white, 60));
    EXPECT_TRUE (coloursNear (image.getPixelAt (45, 4), juce::Colour (kova::ui::accent)));   // the arc's end
}

// The columns and rows holding ink brighter than `threshold` inside a band of rows.
struct Ink
{
    // The edges are inclusive and stay at -1 while no ink has been found, so ink in columns 10 to
    // 12 is 3 wide.
    int left = -1, right = -1, top = -1, bottom = -1, brightest = 0;
    int width() const { return right - left + 1; }
};

Ink inkIn (const juce::Image& image, int fromRow, int toRow, int threshold = 40)
{
    Ink ink;

    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto b = kova::test::brightness (image.getPixelAt (x, y));

            if (b > threshold)
            {
                // Each row starts again at column 0, so the left edge needs a running minimum.
                // Rows only increase, so the first hit fixes `top` and the latest one is always
                // `bottom`.
                ink.left = ink.left < 0 ? x : juce::jmin (ink.left, x);
                ink.right = juce::jmax (ink.right, x);
                ink.top = ink.top < 0 ? y : ink.top;
                ink.bottom = y;
            }

            // Outside the threshold test, so it reports the brightest pixel of the band even when
            // nothing counts as ink.
            ink.brightest = juce::jmax (ink.brightest, b);
        }

    return ink;
}

TEST_F (KnobTest, LabelAndValueSitCentredUnderTheRing)
{
    auto knob = makeKnob ("tone");
    const auto image = kova::test::render (*knob);

    const auto label = inkIn (image, 72, 86);
    const auto value = inkIn (image, 87, 103);

    // An empty band would leave -1 in both edges, so the centring checks make sense only once ink
    // is known to exist.
    ASSERT_GE (label.left, 0);
    ASSERT_GE (value.left, 0);
    EXPECT_NEAR ((label.left + label.right) / 2.0, 45.0, 1.5);
    EXPECT_NEAR ((value.left + value.right) / 2.0, 45.0, 1.5);
    EXPECT_GE (label.top, 72);
    EXPECT_LE (value.bottom, 101);

    // The label is white at 70% alpha, the value plain white.
    EXPECT_LE (label.brightest, 0xB3 + 2);
    EXPECT_GE (value.brightest, 0xF0);

    // Nothing of the text reaches up into the ring.
    EXPECT_EQ (inkIn (image, 70, 72, 100).left, -1);
}

// The ring scales with the diameter, 36 / 70 = 0.514, so its radius is 31 * 0.514 = 15.94, while
// the text shrinks only to 0.88. At 0.5 the arc covers the left half of the ring, so x 9 shows the
// accent and x 40 the bare track.
TEST_F (KnobTest, TheSmallKnobScalesItsRingAndFonts)
{
    setPlain (processor, "tone", 0.5f);
    auto large = makeKnob ("tone", 70.0f, 90);
    auto small = makeKnob ("tone", 36.0f, 50);

    const auto smallImage = kova::test::render (*small);
    const auto largeImage = kova::test::render (*large);

    // Centre (25, 18), ring radius 15.94, track 2.06 wide, dot 7.65 up.
    EXPECT_TRUE (coloursNear (smallImage.getPixelAt (25, 10), white));
    EXPECT_TRUE (coloursNear (smallImage.getPixelAt (40, 18), trackGrey));
    EXPECT_TRUE (coloursNear (smallImage.getPixelAt (9, 18), juce::Colour (kova::ui::accent)));

    // Label 9.24 and value 10.12 high against 10.5 and 11.5: 0.88 of the size.
    const auto ratio = [] (const Ink& a, const Ink& b) { return (double) a.width() / (double) b.width(); };
    // The bands start 2 px below each ring's square, at 36 + 2 and 70 + 2. The width of the same
    // text stands in for the font height.
    EXPECT_NEAR (ratio (inkIn (smallImage, 38, 51), inkIn (largeImage, 72, 86)), 0.88, 0.05);
    EXPECT_NEAR (ratio (inkIn (smallImage, 53, 69), inkIn (largeImage, 87, 103)), 0.88, 0.05);
}

} // namespace

namespace
{

TEST_F (KnobTest, AControlDestroyedMidDragEndsItsGesture)
{
    // Both controls are returned as juce::Slider, so one loop can test them. Each maker sets the
    // bounds, which the mouse positions below rely on.
    const std::function<std::unique_ptr<juce::Slider> (KovaProcessor&)> makers[] = {
        [] (KovaProcessor& p) { auto k = std::make_unique<kova::ui::Knob> (p, "tone", "Tono", kova::ui::formatPercent, 70.0f);
                                k->setBounds (0, 0, 90, 103); return std::unique_ptr<juce::Slider> (std::move (k)); },
        [] (KovaProcessor& p) { auto s = std::make_unique<kova::ui::HSlider> (p, "tone", "Tono", kova::ui::formatPercent, false);
                                s->setBounds (0, 0, 300, 40); return std::unique_ptr<juce::Slider> (std::move (s)); },
    };

    for (const auto& make : makers)
    {
        auto control = make (processor);
        host.events.clear();
        {
            kova::test::Mouse mouse (*control);
            mouse.down ({ 45.0f, 30.0f });
            // One path changes both controls: the knob moves by (15 + 20) / 200 = 0.175 of its
            // travel, while the slider reads only x and lands on 60 / 300 = 0.2.
            mouse.drag ({ 60.0f, 10.0f });
        }
        ASSERT_FALSE (host.events.empty());
        EXPECT_EQ (host.events.front(), "begin:tone");
        // Confirms that the gesture is still open here, so the end event found after the reset can
        // only come from the destruction.
        EXPECT_NE (host.events.back(), "end:tone");

        control.reset();
        EXPECT_EQ (host.events.back(), "end:tone");
        EXPECT_TRUE (kova::test::everyWriteInOneGesture (host.events));
        // Exactly one end may be sent, since a second would have no matching begin.
        EXPECT_EQ (std::count (host.events.begin(), host.events.end(), "end:tone"), 1);
    }
}

} // namespace
