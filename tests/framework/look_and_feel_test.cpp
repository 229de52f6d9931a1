/*
 * Checks the colours, fonts and drawing of the LookAndFeel and its rotary knob. The drawing tests
 * paint into software images and compare single pixels with colours blended by hand from the
 * expected layers, so the radii and alphas here must change together with the drawing code. The
 * fixture sets the process-wide accents and theme flag before each test and restores them
 * afterwards. A LookAndFeel takes its colours when it is built, so a test sets the theme first or
 * calls applyThemeColours later.
 */
#include "framework/look_and_feel.h"
#include "framework/shared_gfx.h"
#include "tests/support/ui_test_support.h"

#include <cmath>

namespace
{

using kova::test::coloursNear;
using kova::test::over;
using LookAndFeel = zel::zel_default::LookAndFeel;

constexpr juce::uint32 accentA = 0xFF24C9FF;
constexpr juce::uint32 accentB = 0xFFB46BFF;

/** Every test starts dark with the framework's own accents and leaves the
    process-wide theme as it found it. */
class LookAndFeelTest : public ::testing::Test
{
protected:
    // The old values are saved in the initialiser list, which runs before the body overwrites
    // them.
    LookAndFeelTest() : saved (zel::accentColours()), savedLight (zel::lightTheme.load())
    {
        zel::accentColours() = { accentA, accentB };
        zel::lightTheme = false;
    }

    // GoogleTest makes and destroys a fixture for each test, so the restore also happens after a
    // failed ASSERT.
    ~LookAndFeelTest() override
    {
        zel::accentColours() = saved;
        zel::lightTheme = savedLight;
    }

    zel::AccentColours saved;
    bool savedLight;
};

// The ARGB value expected under one JUCE colour id in each theme.
struct ColourCase
{
    int id;
    juce::uint32 dark;
    juce::uint32 light;
};

TEST_F (LookAndFeelTest, ThemeColoursForBothThemes)
{
    // themePalette follows the theme flag, so the flag is switched around the second call. It must
    // be back to dark before the LookAndFeel below is built, since the first loop expects the dark
    // colours.
    const auto& dark = zel::themePalette();
    zel::lightTheme = true;
    const auto& light = zel::themePalette();
    zel::lightTheme = false;

    // Translucent entries are accentA with another alpha: 0x38 (56) for the menu highlight in the
    // dark theme, 0x2E (46) in the light one, and 0x59 (89) for selected text in both.
    const ColourCase cases[] = {
        { juce::PopupMenu::backgroundColourId, 0xFF0B1018, 0xFFFFFFFF },
        { juce::PopupMenu::textColourId, dark.text, light.text },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x3824C9FF, 0x2E24C9FF },
        { juce::PopupMenu::highlightedTextColourId, dark.text, light.text },
        { juce::PopupMenu::headerTextColourId, dark.textDim, light.textDim },
        { juce::Label::textColourId, dark.text, light.text },
        { juce::TextEditor::textColourId, dark.text, light.text },
        { juce::TextEditor::backgroundColourId, dark.surface, light.surface },
        { juce::TextEditor::outlineColourId, dark.outline, light.outline },
        { juce::TextEditor::focusedOutlineColourId, accentA, accentA },
        { juce::TextEditor::highlightColourId, 0x5924C9FF, 0x5924C9FF },
        { juce::CaretComponent::caretColourId, accentA, accentA },
        { juce::TextButton::textColourOffId, dark.text, light.text },
        { juce::TextButton::textColourOnId, 0xFFFFFFFF, 0xFFFFFFFF },
        { juce::Slider::textBoxOutlineColourId, 0x00000000, 0x00000000 },
        { juce::AlertWindow::backgroundColourId, 0xFF0B1018, 0xFFFFFFFF },
        { juce::AlertWindow::textColourId, dark.text, light.text },
        { juce::AlertWindow::outlineColourId, accentA, accentA },
    };

    LookAndFeel lf;

    for (const auto& c : cases)
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.dark) << std::hex << c.id;

    zel::lightTheme = true;
    // Changing the flag does not touch a LookAndFeel that already exists; this call makes it read
    // the palette again.
    lf.applyThemeColours();

    for (const auto& c : cases)
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.light) << std::hex << c.id;
}

TEST_F (LookAndFeelTest, NewAccentsReachTheColoursOnlyWhenReapplied)
{
    LookAndFeel lf;
    zel::accentColours() = { 0xFFFF8A4C, 0xFFB8562A };
    // The new accents are already set here, but the colour stored at construction still answers.
    EXPECT_EQ (lf.findColour (juce::CaretComponent::caretColourId).getARGB(), accentA);

    lf.applyThemeColours();
    EXPECT_EQ (lf.findColour (juce::CaretComponent::caretColourId).getARGB(), 0xFFFF8A4Cu);
    // The accent changes while the highlight keeps its dark-theme alpha of 0x38.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x38FF8A4Cu);
}

TEST_F (LookAndFeelTest, FontsByHeight)
{
    LookAndFeel lf;
    auto* gfx = zel::SharedGfx::getInstance();
    juce::TextButton button;

    // The expected sizes fit 0.32 of the button's height held between 10 and 13: 35 gives 11.2,
    // while 20 would give 6.4 and is raised to 10, and 50 would give 16 and is cut to 13.
    for (const auto& [height, expected] : { std::pair { 20, 10.0f }, { 50, 13.0f }, { 35, 11.2f } })
    {
        const auto font = lf.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (font.getHeight(), expected) << height;
        // Pointers are compared, so the font must use the very typeface object held by SharedGfx,
        // not another one of the same name.
        EXPECT_EQ (font.getTypefacePtr().get(), gfx->bold.get());
    }

    juce::Label label;

    for (const auto& [height, expected] : { std::pair { 10, 10.0f }, { 20, 12.0f }, { 30, 14.0f } })
    {
        // The font depends on the label's own height, so the size has to be set before the font is
        // asked for.
        label.setSize (100, height);
        const auto font = lf.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getHeight(), expected) << height;
        EXPECT_EQ (font.getTypefacePtr().get(), gfx->medium.get());
    }

    const auto menu = lf.getPopupMenuFont();
    EXPECT_FLOAT_EQ (menu.getHeight(), 14.0f);
    EXPECT_EQ (menu.getTypefacePtr().get(), gfx->regular.get());
}

TEST_F (LookAndFeelTest, TypefaceForAFontIsBoldOnlyForTheWholeWord)
{
    LookAndFeel lf;
    auto* gfx = zel::SharedGfx::getInstance();

    // "SemiBold" contains the letters of "Bold" but not as a word of its own, so it gets the
    // regular face. Case does not matter, and further words such as "Italic" do not get in the
    // way.
    const std::pair<const char*, juce::Typeface*> cases[] = {
        { "Bold", gfx->bold.get() },       { "Bold Italic", gfx->bold.get() }, { "bold", gfx->bold.get() },
        { "SemiBold", gfx->regular.get() }, { "Medium", gfx->regular.get() },  { "Regular", gfx->regular.get() },
    };

    for (const auto& [style, expected] : cases)
        EXPECT_EQ (lf.getTypefaceForFont (juce::Font (juce::FontOptions ("Poppins", style, 12.0f))).get(), expected) << style;
}

TEST_F (LookAndFeelTest, PopupMenuBackgroundWithAnAccentOutline)
{
    LookAndFeel lf;
    juce::Image image (juce::Image::ARGB, 60, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        lf.drawPopupMenuBackground (g, 60, 40);
    }

    const juce::Colour panel (0xFF0B1018u);
    // The outline is the accent at alpha 128, about half. In red that is 36 over 11, which gives
    // about 24.
    const auto edge = over (juce::Colour (accentA).withAlpha ((juce::uint8) 0x80), panel);
    EXPECT_TRUE (coloursNear (image.getPixelAt (30, 20), panel, 0));
    EXPECT_TRUE (coloursNear (image.getPixelAt (0, 20), edge));
    EXPECT_TRUE (coloursNear (image.getPixelAt (59, 20), edge));
    EXPECT_TRUE (coloursNear (image.getPixelAt (30, 39), edge));
    // Column 0 is outline and column 1 is already plain panel, so the outline is exactly one pixel
    // wide.
    EXPECT_TRUE (coloursNear (image.getPixelAt (1, 20), panel, 0));
}

//==============================================================================
// The knob, drawn on a transparent image.

juce::Image knobImage (juce::Rectangle<float> bounds, float p, bool bipolar = false, bool hover = false, bool enabled = true,
                       juce::Colour background = {})
{
    // Rounding up and adding one leaves room for bounds at fractions of a pixel: a right edge at
    // 150.5 gives a width of 152.
    juce::Image image (juce::Image::ARGB, (int) std::ceil (bounds.getRight()) + 1, (int) std::ceil (bounds.getBottom()) + 1,
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    zel::zel_default::drawKnob (g, bounds, p, bipolar, hover, enabled);
    return image;
}

// Blank means alpha 0 in every pixel, so a single faint one is enough to fail.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// The pixel at an angle (clockwise from twelve o'clock) and radius.
juce::Point<int> at (juce::Point<float> centre, float angle, float radius)
{
    // Sine goes with x and minus cosine with y, because y grows downwards. From a centre of (75,
    // 75), angle 0 and radius 67.68 give y = 7.32 and so the pixel (75, 7).
    return { (int) std::floor (centre.x + radius * std::sin (angle)), (int) std::floor (centre.y - radius * std::cos (angle)) };
}

float tickAngle (int i, int n)
{
    // The travel is 270 degrees, starting at -135. With n = 26, tick 0 stands at -135 degrees,
    // tick 13 at the top and tick 26 at +135.
    return (float) i / (float) n * 4.712389f - 2.3561945f;
}

// How many separate marks a circle of the given radius crosses over the
// knob's travel.
int marksAlong (const juce::Image& image, juce::Point<float> centre, float radius)
{
    int marks = 0;
    bool inMark = false;

    // The sweep goes a little beyond the travel's ends at 2.356 either way, so the first and last
    // ticks are entered and left like the others. At a radius of 70 a step is 0.07 pixels, too
    // short to jump over a tick.
    for (float angle = -2.45f; angle <= 2.45f; angle += 0.001f)
    {
        const auto p = at (centre, angle, radius);
        const auto inked = image.getPixelAt (p.x, p.y).getAlpha() > 100;
        // A mark is counted only on passing from blank to ink, so the many samples that fall on
        // one tick add just one.
        marks += inked && ! inMark ? 1 : 0;
        inMark = inked;
    }

    return marks;
}

TEST_F (LookAndFeelTest, AKnobUnderTenPixelsDrawsNothing)
{
    EXPECT_TRUE (isBlank (knobImage ({ 0.0f, 0.0f, 9.9f, 40.0f }, 0.5f)));
    EXPECT_TRUE (isBlank (knobImage ({ 0.0f, 0.0f, 40.0f, 9.9f }, 0.5f)));
    // Exactly ten pixels is enough. Either side below that stops the drawing, however long the
    // other one is.
    EXPECT_FALSE (isBlank (knobImage ({ 0.0f, 0.0f, 10.0f, 40.0f }, 0.5f)));
}

TEST_F (LookAndFeelTest, TwentySevenTicksUpToOneHundredAndFiftyThenFortyOne)
{
    // The long ticks are numbers 0, 5, 10 and so on: up to 25 of the 27 ticks that makes 6, and up
    // to 40 of the 41 it makes 9.
    for (const auto& [size, ticks, longTicks] : { std::tuple { 150.0f, 27, 6 }, { 151.0f, 41, 9 } })
    {
        SCOPED_TRACE (size);
        const auto image = knobImage ({ 0.0f, 0.0f, size, size }, 0.0f);
        const auto centre = juce::Point<float> (size, size) * 0.5f;
        // The knob's outer radius keeps 3 pixels clear of the bounds, so a size of 150 gives 72.
        // The other radii in these tests are fractions of it.
        const auto R = size * 0.5f - 3.0f;

        // This circle crosses long and short ticks alike; the one at 0.88 R runs inside the short
        // ones and meets only the long.
        EXPECT_EQ (marksAlong (image, centre, 0.94f * R), ticks);
        EXPECT_EQ (marksAlong (image, centre, 0.88f * R), longTicks);     // every fifth reaches in to 0.86 R
    }
}

struct LitCase
{
    float p;
    bool bipolar;
    // Both ends are included, so 13, 13 means that only the centre tick is lit.
    int firstLit, lastLit;    // of the 27 ticks
};

// A tick is lit when its t lies between the start and the position, ends included, where the start
// is 0 or, for a bipolar knob, 0.5. Bipolar at 0.25 needs i >= 6.5, so the first lit tick is 7; at
// 0.75 it needs i <= 19.5, so the last is 19. At the start itself one tick stays lit.
TEST_F (LookAndFeelTest, TicksLightUpToThePositionOrFromTheCentre)
{
    // With 26 steps tick i stands at t = i / 26.
    const LitCase cases[] = {
        { 0.0f, false, 0, 0 },  { 1.0f, false, 0, 26 }, { 0.5f, false, 0, 13 },
        { 0.5f, true, 13, 13 }, { 0.25f, true, 7, 13 }, { 0.75f, true, 13, 19 }, { 1.0f, true, 13, 26 },
    };

    const juce::Rectangle<float> bounds (0.0f, 0.0f, 150.0f, 150.0f);
    const auto centre = bounds.getCentre();
    const auto R = 72.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.p) + (c.bipolar ? " bipolar" : ""));
        const auto image = knobImage (bounds, c.p, c.bipolar);

        for (int i = 0; i <= 26; ++i)
        {
            const auto pixel = kova::test::pixelAt (image, at (centre, tickAngle (i, 26), 0.94f * R));
            const auto lit = kova::test::brightness (pixel) > 150;
            EXPECT_EQ (lit, i >= c.firstLit && i <= c.lastLit) << "tick " << i;
        }
    }
}

TEST_F (LookAndFeelTest, TickColoursAndAlphas)
{
    // Shifted half a pixel, so the vertical centre tick covers column 75.
    const juce::Rectangle<float> bounds (0.5f, 0.0f, 150.0f, 150.0f);
    // Row 7 lies 67 to 68 pixels above the centre, about 0.93 R to 0.94 R, and so within the
    // centre tick's length.
    const juce::Point<int> top (75, 7);
    const juce::Colour tick (zel::themePalette().knobTick);
    // The centre tick is halfway along the travel and so takes the colour halfway between the
    // accents: red 36 and 180 give 108.
    const auto midway = juce::Colour (accentA).interpolatedWith (juce::Colour (accentB), 0.5f);

    // The position picks the tick's state: at 0.2 the centre tick is not reached and keeps the
    // palette's colour, while at 0.8 it is lit.
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (knobImage (bounds, 0.2f), top), tick, 1));
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (knobImage (bounds, 0.2f, false, false, false), top),
                              tick.withAlpha ((juce::uint8) 115), 2));
    EXPECT_TRUE (coloursNear (kova::test::pixelAt (knobImage (bounds, 0.8f), top), midway, 1));

    // Disabled and lit: the glow at 0.126, then the tick at 0.45.
    const auto disabledLit = kova::test::pixelAt (knobImage (bounds, 0.8f, false, false, false), top);
    // Two layers add up as a + b * (255 - a) / 255. The glow's 0.126 is alpha 32 and the tick's
    // 0.45 is 115, so the expected sum is 115 + 17 = 132.
    EXPECT_NEAR (disabledLit.getAlpha(), 115 + 32 * (255 - 115) / 255, 3);
    // Glow and tick share one colour, so with the alpha set to full the pixel must show that
    // colour alone.
    EXPECT_TRUE (coloursNear (disabledLit.withAlpha ((juce::uint8) 255), midway, 4));
}

TEST_F (LookAndFeelTest, TheValueArcRunsFromTheStartOrTheCentre)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, 150.0f, 150.0f);
    const auto centre = bounds.getCentre();
    // The middle of the track, 56.16 pixels from the centre; the value arc is drawn along the same
    // circle.
    const auto rt = 0.78f * 72.0f;
    const juce::Colour track (zel::themePalette().knobTrack);
    const juce::Colour a (accentA);

    const auto pixel = [&] (const juce::Image& image, float degrees)
    {
        return kova::test::pixelAt (image, at (centre, juce::degreesToRadians (degrees), rt));
    };

    // Unipolar at 0 there is no arc; at 1 it covers the track in the accents.
    auto image = knobImage (bounds, 0.0f);
    EXPECT_TRUE (coloursNear (pixel (image, -90.0f), track, 1));
    EXPECT_TRUE (coloursNear (pixel (image, 90.0f), track, 1));

    // The arc at 253 over its glow at 76 over the track; at 60 degrees out
    // from the top the cap's shadow no longer reaches the track.
    const auto onTrack = [&] (juce::Colour c)
    {
        // The inner call puts the glow on the track and the outer one puts the arc on that, in the
        // order they are painted. The glow's 76 is 0.3 of the arc's 253.
        return over (c.withAlpha ((juce::uint8) 253), over (c.withAlpha ((juce::uint8) 76), track));
    };

    image = knobImage (bounds, 1.0f);
    // At 60 degrees to either side the gradient has already reached the plain accents, so no
    // mixing is expected here.
    EXPECT_TRUE (coloursNear (pixel (image, -60.0f), onTrack (a), 3));
    EXPECT_TRUE (coloursNear (pixel (image, 60.0f), onTrack (juce::Colour (accentB)), 3));

    // Bipolar at the centre draws no arc; at 0.25 it runs from -67.5 degrees to 0.
    image = knobImage (bounds, 0.5f, true);
    EXPECT_TRUE (coloursNear (pixel (image, -20.0f), track, 1));
    EXPECT_TRUE (coloursNear (pixel (image, 20.0f), track, 1));

    image = knobImage (bounds, 0.25f, true);
    // The middle of the arc from -67.5 degrees to 0. The start follows from 0.25 * 270 - 135 =
    // -67.5.
    EXPECT_FALSE (coloursNear (pixel (image, -33.75f), track, 30));
    EXPECT_GT (kova::test::brightness (pixel (image, -33.75f)), 200);
    // One point before the arc's start and one past the centre, so an arc that ran on at either
    // end would show.
    EXPECT_TRUE (coloursNear (pixel (image, -100.0f), track, 1));
    EXPECT_TRUE (coloursNear (pixel (image, 20.0f), track, 1));

    // The glow around the arc is 0.3 of the arc's alpha: at the arc's edge
    // plus 2 only the glow lies over the track.
    image = knobImage (bounds, 1.0f);
    // 61.66 pixels from the centre. The expected colour is the glow over a transparent ground, so
    // neither arc nor track may reach this far.
    const auto glow = kova::test::pixelAt (image, at (centre, juce::degreesToRadians (-90.0f), rt + 5.5f));
    EXPECT_TRUE (coloursNear (glow, over (a.withAlpha ((juce::uint8) 76), juce::Colour (0x00000000u)), 4));

    // Disabled: the track at 0.45, and the arc at 113 over its glow at 34.
    image = knobImage (bounds, 0.0f, false, false, false);
    EXPECT_TRUE (coloursNear (pixel (image, 0.0f), track.withAlpha ((juce::uint8) 115), 2));

    // A black ground makes each result opaque, so the three translucent layers can be compared as
    // one plain colour.
    const auto disabledTrack = over (track.withAlpha ((juce::uint8) 115), juce::Colours::black);
    image = knobImage (bounds, 1.0f, false, false, false, juce::Colours::black);
    EXPECT_TRUE (coloursNear (pixel (image, 0.0f),
                              over (a.interpolatedWith (juce::Colour (accentB), 0.5f).withAlpha ((juce::uint8) 113),
                                    over (a.interpolatedWith (juce::Colour (accentB), 0.5f).withAlpha ((juce::uint8) 34), disabledTrack)), 4));
}

TEST_F (LookAndFeelTest, HoverRaisesOnlyTheRim)
{
    // Shifted so the rim's top (radius 0.64 R = 46.08) covers row 29 whole.
    const juce::Rectangle<float> bounds (0.5f, 0.58f, 150.0f, 150.0f);
    const auto centre = bounds.getCentre();
    // The rim's radius, 46.08. With the centre at y = 75.58 the top of the rim is at 29.5, the
    // middle of row 29.
    const auto C = 0.64f * 72.0f;

    // Over black, so every pixel is a plain mix of what lies under the rim
    // and the rim's colour.
    const auto plain = knobImage (bounds, 0.0f, false, false, true, juce::Colours::black);
    const auto hovered = knobImage (bounds, 0.0f, false, true, true, juce::Colours::black);

    int differing = 0;

    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            if (plain.getPixelAt (x, y) != hovered.getPixelAt (x, y))
            {
                ++differing;
                const auto distance = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre);
                // Measured from the pixel's middle, hence the added 0.5. Any difference further
                // than 2 pixels from the rim's circle means that hover changed something else.
                EXPECT_NEAR (distance, C, 2.0f) << x << ", " << y;
            }

    // Without a lower bound the loop would also pass if hover changed nothing at all.
    EXPECT_GT (differing, 100);

    // The rim at alpha 115, then 184, over whatever lies under it.
    const auto a = juce::Colour (accentA);
    const auto n = plain.getPixelAt (75, 29);
    const auto h = hovered.getPixelAt (75, 29);
    // Takes the normal rim off again to find the colour under it, then lays the hovered rim on
    // that. With accent 201, a plain value of 101.6 means 20 underneath, and the hovered value
    // should then be about 150.6.
    const auto predict = [] (int outNormal, int accent)
    {
        const auto under = ((double) outNormal - accent * 115.0 / 255.0) / (1.0 - 115.0 / 255.0);
        return under * (1.0 - 184.0 / 255.0) + accent * 184.0 / 255.0;
    };

    EXPECT_NEAR (h.getRed(), predict (n.getRed(), a.getRed()), 3.0);
    EXPECT_NEAR (h.getGreen(), predict (n.getGreen(), a.getGreen()), 3.0);
    EXPECT_NEAR (h.getBlue(), predict (n.getBlue(), a.getBlue()), 3.0);
}

TEST_F (LookAndFeelTest, TheShadowIgnoresTheEnabledFactor)
{
    // Below the cap, 1.1 C from the shadow's centre, nothing but shadow.
    const juce::Rectangle<float> bounds (0.0f, 0.0f, 150.0f, 150.0f);
    // Gives row 130. It lies straight below the centre, in the quarter of the circle that the
    // travel leaves open, so no tick or track gets in the way.
    const auto y = (int) (75.0f + 4.5f + 1.1f * 0.64f * 72.0f);

    const auto enabled = knobImage (bounds, 0.0f).getPixelAt (75, y);
    const auto disabled = knobImage (bounds, 0.0f, false, false, false).getPixelAt (75, y);
    // Makes sure there is a shadow to compare, since two empty pixels would be equal as well.
    EXPECT_GT (enabled.getAlpha(), 10);
    EXPECT_EQ (enabled.getARGB(), disabled.getARGB());
}

TEST_F (LookAndFeelTest, RotarySlidersDrawTheKnobWithTheirBipolarProperty)
{
    LookAndFeel lf;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.getProperties().set ("bipolar", false);     // present, so bipolar

    juce::Image viaSlider (juce::Image::ARGB, 120, 120, true, juce::SoftwareImageType());
    {
        juce::Graphics g (viaSlider);
        // The angles 0 and 1 are not the knob's own travel of 135 degrees either way. As the
        // result must match the direct drawing exactly, they must have no effect.
        lf.drawRotarySlider (g, 10, 10, 100, 100, 0.25f, 0.0f, 1.0f, slider);
    }

    const auto direct = knobImage ({ 10.0f, 10.0f, 100.0f, 100.0f }, 0.25f, true);
    const auto unipolar = knobImage ({ 10.0f, 10.0f, 100.0f, 100.0f }, 0.25f, false);

    int sameAsBipolar = 0, sameAsUnipolar = 0;

    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
        {
            // The direct images are only 111 pixels wide and high. JUCE gives transparent for a
            // pixel outside an image, which is also what the slider's image must hold there.
            sameAsBipolar += viaSlider.getPixelAt (x, y) == direct.getPixelAt (x, y) ? 1 : 0;
            sameAsUnipolar += viaSlider.getPixelAt (x, y) == unipolar.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_EQ (sameAsBipolar, 120 * 120);
    // Shows that the two kinds of knob do differ at this position, so the full match above really
    // proves the bipolar one was drawn.
    EXPECT_LT (sameAsUnipolar, 120 * 120);
}

//==============================================================================
// Buttons.

juce::Image buttonImage (LookAndFeel& lf, juce::TextButton& button, bool highlighted, bool down)
{
    // The image takes the button's size, so the button must have been given one beforehand.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    // The red stands for the button's own background colour. No test expects it, so drawing that
    // used it would be noticed.
    lf.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
    return image;
}

TEST_F (LookAndFeelTest, PrimaryButtonsGlowInTheAccentGradient)
{
    LookAndFeel lf;
    juce::TextButton button ("OK");
    button.setSize (100, 30);
    button.getProperties().set ("primary", true);

    const juce::Colour a (accentA);
    const juce::Colour b (accentB);
    const juce::Colour black (0xFF000000u);

    auto image = buttonImage (lf, button, false, false);
    EXPECT_TRUE (coloursNear (image.getPixelAt (50, 15), a.interpolatedWith (b, 0.5f), 4));
    // Column 0 lies outside the button's body and shows only the glow over black: alpha 76 at rest
    // and, below, 115 when highlighted.
    EXPECT_TRUE (coloursNear (image.getPixelAt (0, 15), over (a.withAlpha ((juce::uint8) 76), black), 2));

    image = buttonImage (lf, button, true, false);
    EXPECT_TRUE (coloursNear (image.getPixelAt (0, 15), over (a.withAlpha ((juce::uint8) 115), black), 2));

    image = buttonImage (lf, button, false, true);
    // Pressing darkens both accents before they are blended, and the middle shows the halfway
    // colour of the darkened pair.
    EXPECT_TRUE (coloursNear (image.getPixelAt (50, 15), a.darker (0.2f).interpolatedWith (b.darker (0.2f), 0.5f), 4));

    // A toggled-on button looks primary without the property; the property
    // set to false does not make it primary.
    juce::TextButton toggled ("OK");
    toggled.setSize (100, 30);
    toggled.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (coloursNear (buttonImage (lf, toggled, false, false).getPixelAt (50, 15), a.interpolatedWith (b, 0.5f), 4));

    // For "primary" the value counts, unlike "bipolar" and "dark", where it is enough that the
    // property exists.
    button.getProperties().set ("primary", false);
    EXPECT_TRUE (coloursNear (buttonImage (lf, button, false, false).getPixelAt (50, 15),
                              juce::Colour (zel::themePalette().surface), 0));
}

TEST_F (LookAndFeelTest, PlainAndDarkButtons)
{
    // In the light theme the dark look stands out from the palette's surface.
    zel::lightTheme = true;
    // Built after the flag is set, so its colours are those of the light theme from the start.
    LookAndFeel lf;
    const auto& p = zel::themePalette();

    juce::TextButton button ("OK");
    button.setSize (100, 30);

    EXPECT_TRUE (coloursNear (buttonImage (lf, button, false, false).getPixelAt (50, 15), juce::Colour (p.surface), 0));
    // Pressing alone leaves a plain button's fill as it was; only highlighting, checked next,
    // mixes in 0.08 of the first accent.
    EXPECT_TRUE (coloursNear (buttonImage (lf, button, false, true).getPixelAt (50, 15), juce::Colour (p.surface), 0));
    EXPECT_TRUE (coloursNear (buttonImage (lf, button, true, false).getPixelAt (50, 15),
                              juce::Colour (p.surface).interpolatedWith (juce::Colour (accentA), 0.08f), 1));
    EXPECT_TRUE (coloursNear (buttonImage (lf, button, false, false).getPixelAt (50, 1), juce::Colour (p.outline), 40));

    button.getProperties().set ("dark", false);     // present, so dark
    EXPECT_TRUE (coloursNear (buttonImage (lf, button, false, false).getPixelAt (50, 15), juce::Colour (0xFF0B1018u), 0));
}

// Columns holding ink, and the brightest red, of text drawn over black.
struct TextInk
{
    // The value -1 means that no ink was found. The colour peaks are taken over all pixels,
    // including those too dark to count as ink.
    int left = -1, right = -1, red = 0, blue = 0;
};

TextInk textInk (const juce::Image& image)
{
    TextInk ink;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (kova::test::brightness (c) > 60)
            {
                // The first column found has to replace the -1, because a plain minimum would keep
                // it for ever. The right edge needs no such care, since any column is larger.
                ink.left = ink.left < 0 ? x : juce::jmin (ink.left, x);
                ink.right = juce::jmax (ink.right, x);
            }

            ink.red = juce::jmax (ink.red, (int) c.getRed());
            ink.blue = juce::jmax (ink.blue, (int) c.getBlue());
        }

    return ink;
}

// Draws the text without the button's background, so all ink in the image belongs to the letters.
TextInk buttonTextInk (LookAndFeel& lf, juce::TextButton& button)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    lf.drawButtonText (g, button, false, false);
    return textInk (image);
}

TEST_F (LookAndFeelTest, ButtonTextIsSpacedAndCentred)
{
    LookAndFeel lf;
    juce::TextButton button ("GUARDAR");
    button.setSize (160, 30);

    // The palette's text colour, 0xFFE9EEF8: its red stays under white's.
    const auto plainInk = buttonTextInk (lf, button);
    // Half of the button's width of 160 is 80, and the ink has to be centred on that.
    EXPECT_NEAR ((plainInk.left + plainInk.right) / 2.0, 80.0, 1.5);
    // Smoothed edges over black can only be darker than the text colour, so the brightest red
    // tells the palette's 0xE9 from white, for which at least 0xFC is asked below.
    EXPECT_LE (plainInk.red, 0xE9 + 2);
    EXPECT_GE (plainInk.blue, 0xF0);

    button.getProperties().set ("dark", true);
    EXPECT_GE (buttonTextInk (lf, button).red, 0xFC);
    // The property has to be removed, not set to false, because its mere presence makes a button
    // dark.
    button.getProperties().remove ("dark");
    button.getProperties().set ("primary", true);
    EXPECT_GE (buttonTextInk (lf, button).red, 0xFC);

    // 30 high gives the bold 10 (9.6 clamped); six gaps of 2.2 between the letters.
    juce::Image unspaced (juce::Image::ARGB, 160, 30, true, juce::SoftwareImageType());
    {
        juce::Graphics g (unspaced);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        zel::drawSpacedText (g, "GUARDAR", { 0.0f, 0.0f, 160.0f, 30.0f }, zel::makeFont (10.0f, 2), 0.0f,
                             juce::Justification::centred);
    }

    const auto tight = textInk (unspaced);
    // Both texts have the same letters and size, so the difference in width is the spacing alone:
    // seven letters have six gaps, 6 * 2.2 = 13.2 pixels.
    EXPECT_NEAR ((plainInk.right - plainInk.left) - (tight.right - tight.left), 6 * 2.2, 1.5);
}

} // namespace
