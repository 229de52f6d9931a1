#include "editor/wheel.h"
#include "framework/shared_gfx.h"
#include "tests/editor/play_test_support.h"
#include "tests/support/recording_context.h"

using namespace kova;

namespace
{
    const juce::Colour accent (0xFFFF8A4C);
    const juce::Colour track (0x24FFFFFF);

    /** The two strips of the surface, at their design size (track 58 px). */
    struct Strips
    {
        Strips()
        {
            pitch.setBounds (40, 528, 100, 18);
            mod.setBounds (154, 528, 100, 18);
        }

        KovaProcessor processor;
        ui::Wheel pitch { "Pitch", &processor.pitchWheel, true };
        ui::Wheel mod { "Mod", &processor.modWheel, false };
    };

    /** Presses at x, drags through the given points and reads the target
        after each drag step; does not release. */
    std::vector<float> drag (ui::Wheel& strip, float downX, std::initializer_list<float> xs)
    {
        test::Mouse mouse (strip);
        mouse.down ({ downX, 9.0f });
        std::vector<float> values;

        for (const float x : xs)
        {
            mouse.drag ({ x, 9.0f });
            values.push_back (strip.target->load());
        }

        return values;
    }
}

//==============================================================================
TEST (Wheel, DragTravelIsTheTrackLengthForTheWholeRange)
{
    struct Case
    {
        const char* what;
        bool pitch;
        float start;
        float downX;
        std::initializer_list<float> xs;
        std::vector<float> expected;
    };

    const Case cases[] = {
        { "29 px bend right", true, 0.0f, 60.0f, { 89.0f }, { 1.0f } },
        { "29 px bend left", true, 0.0f, 60.0f, { 31.0f }, { -1.0f } },
        { "half way", true, 0.0f, 60.0f, { 74.5f, 45.5f }, { 0.5f, -0.5f } },
        { "from a value left by an earlier drag", true, 0.25f, 80.0f, { 87.25f }, { 0.5f } },
        { "58 px full mod", false, 0.0f, 42.0f, { 100.0f }, { 1.0f } },
        { "29 px half mod", false, 0.0f, 50.0f, { 79.0f }, { 0.5f } },
        { "mod continues from where it was", false, 0.25f, 70.0f, { 84.5f, 55.5f }, { 0.5f, 0.0f } },
        // The value is recomputed from the press, so coming back from beyond
        // the end changes it only once the mouse passes the clamp point again.
        { "pitch clamps and comes back", true, 0.0f, 60.0f, { 150.0f, 95.0f, 74.5f }, { 1.0f, 1.0f, 0.5f } },
        { "mod clamps at both ends", false, 0.5f, 60.0f, { 200.0f, -200.0f, 60.0f }, { 1.0f, 0.0f, 0.5f } },
        { "no jump to the click position", false, 0.2f, 95.0f, { 95.0f }, { 0.2f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Strips strips;
        auto& strip = c.pitch ? strips.pitch : strips.mod;
        strip.target->store (c.start);

        const auto values = drag (strip, c.downX, c.xs);

        ASSERT_EQ (values.size(), c.expected.size());

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (values[i], c.expected[i], 1.0e-6f) << "step " << i;
    }
}

TEST (Wheel, PitchSpringsBackOnReleaseAndModStays)
{
    Strips strips;

    drag (strips.pitch, 60.0f, { 80.0f });
    drag (strips.mod, 60.0f, { 80.0f });
    EXPECT_GT (strips.processor.pitchWheel.load(), 0.5f);
    const float mod = strips.processor.modWheel.load();
    EXPECT_NEAR (mod, 20.0f / 58.0f, 1.0e-6f);

    test::Mouse (strips.pitch).up ({ 80.0f, 9.0f });
    test::Mouse (strips.mod).up ({ 80.0f, 9.0f });
    EXPECT_EQ (strips.processor.pitchWheel.load(), 0.0f);
    EXPECT_EQ (strips.processor.modWheel.load(), mod);

    // A press and release without movement.
    strips.processor.pitchWheel = 0.7f;
    for (auto* strip : { &strips.pitch, &strips.mod })
    {
        test::Mouse (*strip).down ({ 30.0f, 9.0f });
        test::Mouse (*strip).up ({ 30.0f, 9.0f });
    }

    EXPECT_EQ (strips.processor.pitchWheel.load(), 0.0f);
    EXPECT_EQ (strips.processor.modWheel.load(), mod);
}

TEST (Wheel, TheProcessorPlaysWhatTheStripsHold)
{
    Strips strips;
    strips.processor.prepareToPlay (48000.0, 512);

    drag (strips.pitch, 60.0f, { 74.5f });
    drag (strips.mod, 42.0f, { 100.0f });
    test::renderFor (strips.processor, 0.01);

    EXPECT_FLOAT_EQ (strips.processor.engine.bend, 0.5f);
    EXPECT_FLOAT_EQ (strips.processor.engine.mod, 1.0f);

    test::Mouse (strips.pitch).up ({ 74.5f, 9.0f });
    test::renderFor (strips.processor, 0.01);
    EXPECT_EQ (strips.processor.engine.bend, 0.0f);
}

TEST (Wheel, DestroyedMidBendLeavesThePitchAtZero)
{
    KovaProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    {
        ui::Wheel pitch ("Pitch", &processor.pitchWheel, true);
        ui::Wheel mod ("Mod", &processor.modWheel, false);
        pitch.setBounds (0, 0, 100, 18);
        mod.setBounds (0, 0, 100, 18);
        drag (pitch, 60.0f, { 40.0f });
        drag (mod, 60.0f, { 80.0f });
        ASSERT_LT (processor.pitchWheel.load(), -0.5f);
    }

    EXPECT_EQ (processor.pitchWheel.load(), 0.0f);
    EXPECT_NEAR (processor.modWheel.load(), 20.0f / 58.0f, 1.0e-6f);   // the wheel keeps its place

    test::renderFor (processor, 0.01);
    EXPECT_EQ (processor.engine.bend, 0.0f);
}

//==============================================================================
TEST (Wheel, PaintsTheBarFromTheValue)
{
    // Row 9 is the middle of the 5 px track (y 6.5 to 11.5); the track runs
    // from x 42 to the right edge, its centre at 71.
    struct Case
    {
        const char* what;
        bool pitch;
        float value;
        std::vector<int> accentColumns;
        std::vector<int> trackColumns;
    };

    const Case cases[] = {
        { "pitch 0: a 2 px bar on the centre", true, 0.0f, {}, { 44, 60, 68, 74, 85, 98 } },
        { "pitch 1 fills the right half", true, 1.0f, { 73, 85, 97 }, { 44, 60, 68 } },
        { "pitch -1 fills the left half", true, -1.0f, { 44, 55, 68 }, { 74, 85, 98 } },
        { "pitch 0.5", true, 0.5f, { 73, 80, 84 }, { 44, 68, 88, 98 } },
        { "pitch -0.25", true, -0.25f, { 65, 68 }, { 44, 61, 74, 98 } },
        { "mod 0: a 2 px bar at the start", false, 0.0f, {}, { 46, 71, 98 } },
        { "mod 0.5", false, 0.5f, { 44, 60, 69 }, { 73, 85, 98 } },
        { "mod 1", false, 1.0f, { 44, 71, 97 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Strips strips;
        auto& strip = c.pitch ? strips.pitch : strips.mod;
        strip.target->store (c.value);
        const auto image = test::renderClear (strip);

        for (const int x : c.accentColumns)
            EXPECT_TRUE (test::pixelNear (image, x, 9, accent));

        for (const int x : c.trackColumns)
            EXPECT_TRUE (test::pixelNear (image, x, 9, track));

        // Nothing of the track left of its start, nor above or below it
        // away from the centre tick.
        if (c.value > -1.0f)   // a full left bend reaches 1 px past the track's start
            EXPECT_EQ (image.getPixelAt (41, 9).getAlpha(), 0);

        EXPECT_EQ (image.getPixelAt (60, 5).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (60, 12).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (90, 12).getAlpha(), 0);
    }
}

TEST (Wheel, MarksTheCentreOfThePitchTrackOnly)
{
    Strips strips;
    const auto pitch = test::renderClear (strips.pitch);
    const auto mod = test::renderClear (strips.mod);

    // The small bar at 0 covers x 70 to 72 in accent, with the 1 px white
    // tick over x 70.5 to 71.5, which also stands 2 px above and below the track.
    for (const int x : { 70, 71 })
    {
        EXPECT_GT (pitch.getPixelAt (x, 9).getRed(), 240) << x;
        EXPECT_GT (pitch.getPixelAt (x, 9).getBlue(), accent.getBlue() + 20) << x;   // lightened by the tick
        EXPECT_TRUE (test::pixelNear (pitch, x, 5, juce::Colour (0x40FFFFFF), 4));  // half of a 0x80 pixel
        EXPECT_TRUE (test::pixelNear (pitch, x, 12, juce::Colour (0x40FFFFFF), 4));
    }

    for (const int x : { 69, 72 })
        EXPECT_EQ (pitch.getPixelAt (x, 5).getAlpha(), 0) << x;

    EXPECT_EQ (mod.getPixelAt (70, 5).getAlpha(), 0);
    EXPECT_TRUE (test::pixelNear (mod, 70, 9, track));

    // The 2 px bar of mod 0 at the start of the track.
    EXPECT_GT (mod.getPixelAt (42, 9).getRed(), 200);
    EXPECT_LT (mod.getPixelAt (42, 9).getBlue(), 140);
    EXPECT_TRUE (test::pixelNear (mod, 45, 9, track));
}

TEST (Wheel, DrawsItsLabelLeftOfTheTrack)
{
    Strips strips;

    for (auto* strip : { &strips.pitch, &strips.mod })
    {
        const auto image = test::renderClear (*strip);
        int inkLeft = 1000, inkRight = -1, strongest = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 42; ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() > 0)
                {
                    // Faint edge pixels lose precision when un-premultiplied.
                    if (p.getAlpha() > 0x40)
                        EXPECT_TRUE (test::coloursNear (p.withAlpha (1.0f), juce::Colours::white, 5));

                    inkLeft = juce::jmin (inkLeft, x);
                    inkRight = juce::jmax (inkRight, x);
                    strongest = juce::jmax (strongest, (int) p.getAlpha());
                }

        // Regular 10.5 px text at the left edge, in white at 70 % at most.
        const auto width = juce::GlyphArrangement::getStringWidth (zel::makeFont (10.5f, 0), strip->label);
        EXPECT_LE (inkLeft, 1) << strip->label;
        EXPECT_NEAR (inkRight + 1, width, 1.5f) << strip->label;
        EXPECT_LE (strongest, 0xB3 + 2);
        EXPECT_GT (strongest, 0x90);
    }
}

TEST (Wheel, DrawsItsTrackBarAndTickAtTheirExactPlaces)
{
    // Track from x 42, 58 long, 5 high about the middle row (y 6.5); the
    // pitch bar grows from the centre at 71, the mod bar from the start,
    // and neither is ever narrower than 2.
    struct Case
    {
        const char* what;
        bool pitch;
        float value;
        juce::Rectangle<float> bar;
    };

    const Case cases[] = {
        { "pitch 0", true, 0.0f, { 70.0f, 6.5f, 2.0f, 5.0f } },
        { "pitch 1", true, 1.0f, { 70.0f, 6.5f, 31.0f, 5.0f } },
        { "pitch -1", true, -1.0f, { 41.0f, 6.5f, 31.0f, 5.0f } },
        { "pitch -0.25", true, -0.25f, { 62.75f, 6.5f, 9.25f, 5.0f } },
        { "mod 0", false, 0.0f, { 42.0f, 6.5f, 2.0f, 5.0f } },
        { "mod 0.02, under the smallest bar", false, 0.02f, { 42.0f, 6.5f, 2.0f, 5.0f } },
        { "mod 0.5", false, 0.5f, { 42.0f, 6.5f, 29.0f, 5.0f } },
        { "mod 1", false, 1.0f, { 42.0f, 6.5f, 58.0f, 5.0f } },
    };

    using Kind = test::DrawnShape::Kind;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Strips strips;
        auto& strip = c.pitch ? strips.pitch : strips.mod;
        strip.target->store (c.value);

        const test::Recording recording (strip);
        std::vector<test::DrawnShape> drawn;

        for (const auto& shape : recording.context->shapes)
            if (shape.kind != Kind::image)
                drawn.push_back (shape);

        std::vector<test::DrawnShape> expected = {
            { Kind::fillRoundedRect, { 42.0f, 6.5f, 58.0f, 5.0f }, 2.5f, 0.0f, track },
            { Kind::fillRoundedRect, c.bar, 2.5f, 0.0f, accent },
        };

        if (c.pitch)
            expected.push_back ({ Kind::fillRect, { 70.5f, 4.5f, 1.0f, 9.0f }, 0.0f, 0.0f, juce::Colour (0x80FFFFFF) });

        ASSERT_EQ (drawn.size(), expected.size());

        for (size_t i = 0; i < drawn.size(); ++i)
        {
            EXPECT_EQ (drawn[i].kind, expected[i].kind) << "shape " << i;
            EXPECT_EQ (drawn[i].bounds, expected[i].bounds) << "shape " << i << ": " << drawn[i].bounds.toString();
            EXPECT_FLOAT_EQ (drawn[i].cornerSize, expected[i].cornerSize) << "shape " << i;
            EXPECT_EQ (drawn[i].fill.colour, expected[i].fill.colour) << "shape " << i;
        }
    }
}
