/*
 * Renders the credits component to an image and checks chosen pixels, and sends it mouse clicks
 * and moves to check what it opens, closes or points at. Most tests write a small sample set into
 * a temporary folder, load it into the processor of a Card and then paint, so text, photo and link
 * come from the set's index.json or from the fallbacks. Text is found by its colour: inkIn gives
 * the bounds of the bright pixels in an area, and expectLine compares them with the measured width
 * of the expected string. The coordinates hold for a 1200 by 700 surface, on which the card is
 * centred.
 */
#include "editor/credits.h"
#include "framework/shared_gfx.h"
#include "tests/editor/credits/link_launchers.h"
#include "tests/editor/play_test_support.h"

using namespace kova;

namespace
{
    // The ink thresholds in isInk depend on these three colours: the two dark ones have to stay
    // below them in green and blue.
    const juce::Colour accent (0xFFFF8A4C);
    const juce::Colour cardColour (0xFF140806);
    const juce::Colour placeholder (0xFF241008);

    // The card at the design size: origin (240, 150), text column at (555, 184).
    constexpr int cardLeft = 240, cardTop = 150, textX = cardLeft + 315, textY = cardTop + 34;

    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    /** The credits card over the whole design surface, shown. */
    struct Card
    {
        Card()
        {
            // Gives the component the size that cardLeft and cardTop assume; with another size the
            // fixed pixel positions would miss their targets.
            credits.setBounds (0, 0, 1200, 700);
            credits.show();
        }

        // Takes surface coordinates, so a point on the card needs cardLeft and cardTop, or textX
        // and textY, added first.
        void click (float x, float y) { mouse.click ({ x, y }); }

        // The order of these members matters: credits is built from processor and mouse from
        // credits, and they are destroyed in reverse, so neither outlives what it was given.
        KovaProcessor processor;
        ui::Credits credits { processor };
        test::Mouse mouse { credits };
    };

    /** The credit fields of a test set; empty ones are left out of index.json. */
    struct Credit
    {
        // Tests fill these by position, as in { "N", {}, {}, "@social", url, {}, {} }, so adding
        // or moving a field shifts the values in those lists.
        juce::String name, instrument, bio, social, socialUrl, city;
        juce::Image photo;
    };

    /** A set of one Largo take with the given credits. */
    void writeCreditSet (const juce::File& folder, const Credit& credit)
    {
        // The take that the index below refers to as t.wav, so both names have to match.
        test::writeTake (folder.getChildFile ("t.wav"), 200);
        auto* object = new juce::DynamicObject();

        const std::pair<const char*, juce::String> fields[] = {
            { "name", credit.name }, { "instrument", credit.instrument }, { "bio", credit.bio },
            { "social", credit.social }, { "social_url", credit.socialUrl }, { "city", credit.city },
        };

        // An empty field becomes a missing key, not an empty string, so tests that leave a field
        // out cover sets without that key.
        for (const auto& [key, value] : fields)
            if (value.isNotEmpty())
                object->setProperty (key, value);

        if (credit.photo.isValid())
        {
            // The stream is closed at the end of this block, so the PNG is complete on disk before
            // index.json, written last, refers to it.
            auto stream = folder.getChildFile ("foto.png").createOutputStream();
            ASSERT_NE (stream, nullptr);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (credit.photo, *stream));
            object->setProperty ("photo", "foto.png");
        }

        auto* index = new juce::DynamicObject();
        // The var shares ownership of the reference-counted object, so neither object nor index is
        // deleted by hand.
        index->setProperty ("credit", juce::var (object));
        index->setProperty ("modes", juce::JSON::parse (R"([{"key": "largo", "samples": [{"root": 40, "f": "t.wav"}]}])"));
        // A failed ASSERT returns from this helper alone; the calling test goes on and then fails
        // where it loads the set or looks for its content.
        ASSERT_TRUE (folder.getChildFile ("index.json").replaceWithText (juce::JSON::toString (juce::var (index))));
    }

    /** How a pixel stands out from the card's dark colours: white text is
        the only thing with much blue in it, the half-white maker line has
        less; accent ink has green. */
    enum class Ink { white, faint, any };

    bool isInk (juce::Colour p, Ink kind)
    {
        switch (kind)
        {
            // The limit lies above the accent's blue of 0x4C, so accent text and outlines do not
            // count as white.
            case Ink::white: return p.getBlue() > 0x60;
            // Accent passes this lower limit too, so faint suits areas that hold no accent ink.
            case Ink::faint: return p.getBlue() > 0x28;
            // Green catches white and accent alike (0x8A), while the card (0x08) and the
            // placeholder (0x10) stay well below.
            case Ink::any:   return p.getGreen() > 0x30;
        }

        return false;
    }

    /** The bounding box of the ink in an area. */
    juce::Rectangle<int> inkIn (const juce::Image& image, juce::Rectangle<int> area, Ink kind = Ink::white)
    {
        // Starts inside out, so the first ink pixel sets all four edges; right still at -1 after
        // the loops means that none was found.
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (isInk (image.getPixelAt (x, y), kind))
                {
                    left = juce::jmin (left, x);
                    top = juce::jmin (top, y);
                    // The right and bottom edges are exclusive: a single pixel at (10, 20) gives a
                    // rectangle from (10, 20) to (11, 21), 1 by 1 in size.
                    right = juce::jmax (right, x + 1);
                    bottom = juce::jmax (bottom, y + 1);
                }

        // Without ink the result is an empty rectangle at the origin, so its position means
        // nothing until isEmpty has been checked.
        return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
    }

    /** Checks that one line of text was drawn in the area, starting at its
        left edge (or centred in it) and as wide as the text in that font. */
    void expectLine (const juce::Image& image, juce::Rectangle<int> area, const juce::String& text,
                     float height, int style, bool centred = false, Ink kind = Ink::white)
    {
        SCOPED_TRACE (text);
        // The area must hold no other ink of this kind, or the bounds would span both and the
        // width check would fail.
        const auto ink = inkIn (image, area, kind);
        // Ends this helper alone, as there is nothing to measure; the calling test carries on with
        // its other checks.
        ASSERT_FALSE (ink.isEmpty());

        const auto width = juce::GlyphArrangement::getStringWidth (zel::makeFont (height, style), text);
        // The measured width includes the blank space at the sides of the first and last glyph,
        // which ink does not, hence the tolerance of 3 px.
        EXPECT_NEAR ((float) ink.getWidth(), width, 3.0f);

        if (centred)
            EXPECT_NEAR ((float) ink.getCentreX(), (float) area.getCentreX(), 2.0f);
        else
            EXPECT_LE (ink.getX() - area.getX(), 3);
    }

    const juce::String fallbackBio ("Cada nota de los modos Bass Real, Largo y Corto es una toma real, tocada por "
                                    "un bajista y limpiada nota por nota para KOVA.");

    /** What every card shows, whatever the set. */
    void expectFrame (const juce::Image& image)
    {
        // The dimmed surface around the card, and its rounded corners.
        EXPECT_TRUE (test::pixelNear (image, 10, 10, juce::Colour (0xB3000000), 1));
        // 0xB3 is an alpha of 179 / 255, about 70 percent black.
        EXPECT_TRUE (test::pixelNear (image, 1190, 690, juce::Colour (0xB3000000), 1));
        EXPECT_TRUE (test::pixelNear (image, cardLeft - 2, cardTop + 200, juce::Colour (0xB3000000), 1));
        // One pixel inside the corner of the card's rectangle, yet dimmed surface, because the
        // corner is rounded.
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 1, cardTop + 1, juce::Colour (0xB3000000), 1));
        // The card covers columns 0 to 719 and rows 0 to 399 from its corner, so 721 and the 401
        // below are just past its edges.
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 721, cardTop + 200, juce::Colour (0xB3000000), 1));
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 200, cardTop + 401, juce::Colour (0xB3000000), 1));

        // The card and its accent outline along the edge.
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 10, cardTop + 200, cardColour, 1));
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 300, cardTop + 390, cardColour, 1));
        // A lower bound rather than an exact colour, since the outline may blend with what lies
        // beneath. The bare card has a red of 0x14, far below 0x50.
        EXPECT_GT (image.getPixelAt (cardLeft, cardTop + 200).getRed(), 0x50);
        EXPECT_GT (image.getPixelAt (cardLeft + 719, cardTop + 200).getRed(), 0x50);
        EXPECT_GT (image.getPixelAt (cardLeft + 360, cardTop).getRed(), 0x50);

        // Outside the photo's rounded corner lies the card; its frame is accent.
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 30, cardTop + 30, cardColour, 2));
        // The photo box is 255 wide and starts 30 from the card's edge, so 30 and 30 + 254 = 284
        // are its first and last columns.
        EXPECT_GT (image.getPixelAt (cardLeft + 30, cardTop + 200).getRed(), 0x90);
        EXPECT_GT (image.getPixelAt (cardLeft + 284, cardTop + 200).getRed(), 0x90);

        // Heading, maker line and the close button with its label.
        expectLine (image, { textX, textY, 370, 18 }, "Tomas de bajo reales", 12.0f, 1, false, Ink::any);
        EXPECT_TRUE (inkIn (image, { textX, textY, 370, 18 }).isEmpty());   // in accent, not white
        expectLine (image, { textX, textY + 302, 240, 26 }, utf8 ("Idea y producción: VANTO · NUBARO"), 11.0f, 0, false, Ink::faint);
        // A point in the button left of its label, where the card shows through a quarter-strength
        // accent fill.
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 572, cardTop + 349, cardColour.overlaidWith (accent.withAlpha ((juce::uint8) 0x40)), 2));
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 625, cardTop + 332, accent, 30));
        // The area is centred at 240 + 575 + 50 = 865, the same as the button's 805 + 60, so
        // centring in one means centring in the other.
        expectLine (image, { cardLeft + 575, cardTop + 336, 100, 26 }, "Cerrar", 12.0f, 1, true);
    }

    void expectFallbacks (const juce::Image& image)
    {
        // The placeholder photo, darkened towards its foot, and no city on it.
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 100, cardTop + 100, placeholder, 1));
        EXPECT_TRUE (test::pixelNear (image, cardLeft + 250, cardTop + 240, placeholder, 1));
        // The placeholder's red is 0x24; at the foot it has to be darker than 0x14 but not black.
        const auto foot = image.getPixelAt (cardLeft + 100, cardTop + 365);
        EXPECT_LT (foot.getRed(), 0x14);
        EXPECT_GT (foot.getRed(), 0x0A);
        EXPECT_TRUE (inkIn (image, { cardLeft + 46, cardTop + 336, 223, 20 }).isEmpty());

        expectLine (image, { textX, textY + 22, 370, 44 }, "Bajista invitado", 34.0f, 2);
        EXPECT_TRUE (inkIn (image, { textX, textY + 68, 370, 20 }).isEmpty());   // no instrument line

        // Reaches 14 px below the 100 px biography box, down to the top of the link box, so lines
        // spilling out of the box are found.
        const auto bio = inkIn (image, { textX, textY + 100, 370, 114 });
        EXPECT_GE (bio.getY(), textY + 100);
        EXPECT_LT (bio.getY(), textY + 106);
        EXPECT_GT (bio.getHeight(), 18);   // two lines at least
        EXPECT_LE (bio.getBottom(), textY + 200);

        // No link box.
        EXPECT_TRUE (inkIn (image, { textX, textY + 214, 230, 32 }, Ink::any).isEmpty());
        // With a handle in the set this same pixel is tinted with accent, as ShowsTheMadeSampleSet
        // checks, so the plain card colour shows that no box was drawn.
        EXPECT_TRUE (test::pixelNear (image, textX + 215, textY + 230, cardColour, 1));
    }
}

//==============================================================================
TEST (Credits, WithoutASetShowsTheFallbacks)
{
    Card card;
    // The fallbacks mean something here only if no set is loaded, so the test stops otherwise.
    ASSERT_EQ (card.processor.library->current.load(), nullptr);

    // These rectangles fix the offsets used in the rest of the tests: photo at (30, 30) from the
    // card's corner, link at (315, 248), close button at (565, 332).
    EXPECT_EQ (card.credits.cardBounds(), juce::Rectangle<float> (240.0f, 150.0f, 720.0f, 400.0f));
    EXPECT_EQ (card.credits.photoBounds(), juce::Rectangle<float> (270.0f, 180.0f, 255.0f, 340.0f));
    EXPECT_EQ (card.credits.linkBounds(), juce::Rectangle<float> (555.0f, 398.0f, 230.0f, 32.0f));
    EXPECT_EQ (card.credits.closeBounds(), juce::Rectangle<float> (805.0f, 482.0f, 120.0f, 34.0f));

    const auto image = test::renderClear (card.credits);
    expectFrame (image);
    expectFallbacks (image);
}

TEST (Credits, CentresTheCardInAnySize)
{
    KovaProcessor processor;
    ui::Credits credits (processor);
    credits.setBounds (0, 0, 1000, 600);
    // (1000 - 720) / 2 = 140 and (600 - 400) / 2 = 100. The link box moves along with the card:
    // 140 + 315 = 455 and 100 + 248 = 348.
    EXPECT_EQ (credits.cardBounds(), juce::Rectangle<float> (140.0f, 100.0f, 720.0f, 400.0f));
    EXPECT_EQ (credits.linkBounds(), juce::Rectangle<float> (455.0f, 348.0f, 230.0f, 32.0f));

    const auto image = test::renderClear (credits);
    EXPECT_TRUE (test::pixelNear (image, 138, 300, juce::Colour (0xB3000000), 1));
    EXPECT_TRUE (test::pixelNear (image, 150, 300, cardColour, 1));
}

TEST (Credits, ShowsTheMadeSampleSet)
{
    test::TempFolder temp;
    ASSERT_GT (makeSampleSet (temp.folder, { 0.05, 1 }), 0);

    Card card;

    // Open before the set has loaded: the next paint follows the new set.
    expectFallbacks (test::renderClear (card.credits));
    // Loaded after the card was shown and painted once, and show is not called again, so the new
    // content has to come from painting alone.
    ASSERT_TRUE (test::loadSet (card.processor, temp.folder));
    const auto image = test::renderClear (card.credits);
    expectFrame (image);

    // The photo, 256 px square, is scaled by 340 / 256 to cover the box, its
    // middle at the box's middle and its top at the box's top.
    const auto photo = juce::ImageFileFormat::loadFrom (temp / "foto.png");
    ASSERT_TRUE (photo.isValid());
    // With s = 1.328125 the photo is 340 px wide and starts at 397.5 - 170 = 227.5, so 42.5 px are
    // cropped left of the box at 270 and as much on the right.
    const float s = 340.0f / 256.0f, left = cardLeft + 30 + 127.5f - 128.0f * s;

    for (const auto& [u, v] : { std::pair { 128, 96 }, std::pair { 40, 40 }, std::pair { 200, 60 }, std::pair { 128, 160 } })
    {
        // Maps the centre of photo pixel (u, v) to the surface: (128, 96) lands at 227.5 + 128.5 *
        // s = 398 and 180 + 96.5 * s = 308, cut to whole pixels. The tolerance of 4 below allows
        // for smoothing when scaling.
        const int px = (int) (left + ((float) u + 0.5f) * s), py = (int) (cardTop + 30 + ((float) v + 0.5f) * s);
        EXPECT_TRUE (test::pixelNear (image, px, py, photo.getPixelAt (u, v), 4)) << u << ", " << v;
    }

    expectLine (image, { textX, textY + 22, 370, 44 }, utf8 ("Martín Olivera"), 34.0f, 2);
    expectLine (image, { textX, textY + 68, 370, 20 }, utf8 ("Bajo eléctrico de cuatro cuerdas"), 13.0f, 0);
    expectLine (image, { cardLeft + 46, cardTop + 336, 223, 20 }, "Montevideo", 11.5f, 1);

    // The bio, two lines from the top of its box.
    const auto bio = inkIn (image, { textX, textY + 100, 370, 114 });
    EXPECT_LT (bio.getY(), textY + 106);
    EXPECT_GT (bio.getHeight(), 18);
    EXPECT_LE (bio.getBottom(), textY + 200);

    // The link box, its camera glyph and the social text.
    EXPECT_TRUE (test::pixelNear (image, textX + 215, textY + 230, cardColour.overlaidWith (accent.withAlpha ((juce::uint8) 0x24)), 2));
    EXPECT_GT (image.getPixelAt (textX + 115, textY + 214).getRed(), 0x60);   // the outline
    EXPECT_TRUE (test::pixelNear (image, textX + 12, textY + 230, accent, 60));  // the camera's left side
    EXPECT_TRUE (test::pixelNear (image, textX + 24, textY + 225, accent, 60));  // its dot
    // The text starts 36 px in, right of the camera, and its 194 px end at the link box's right
    // edge: 36 + 194 = 230.
    expectLine (image, { textX + 36, textY + 214, 194, 32 }, "@kova.muestras", 12.5f, 1);
}

TEST (Credits, ASetWithoutCreditsShowsTheFallbacks)
{
    test::TempFolder temp;
    test::writeTake (temp / "t.wav", 200);
    // The index has no credit entry at all, which differs from a set whose credit lacks single
    // fields.
    test::writeIndex (temp.folder, R"({"modes": [{"key": "largo", "samples": [{"root": 40, "f": "t.wav"}]}]})");

    Card card;
    ASSERT_TRUE (test::loadSet (card.processor, temp.folder));
    const auto image = test::renderClear (card.credits);
    expectFrame (image);
    expectFallbacks (image);

    // In place before the click, so that an address opened by mistake would be recorded.
    test::RecordingLauncher launcher;
    card.click (textX + 100, textY + 230);
    EXPECT_TRUE (launcher.opened.isEmpty());
    EXPECT_TRUE (card.credits.isVisible());
}

TEST (Credits, ALongBiographyStaysInItsBox)
{
    test::TempFolder temp;
    juce::String bio;

    for (int i = 0; i < 30; ++i)
        bio << utf8 ("Tocó en orquestas y en estudios durante años. ");

    // The social field stays empty so that no link text adds ink to the area searched below, which
    // reaches into the link box.
    writeCreditSet (temp.folder, { "Nombre", {}, bio, {}, {}, {}, {} });
    Card card;
    ASSERT_TRUE (test::loadSet (card.processor, temp.folder));
    const auto image = test::renderClear (card.credits);

    // Wider and taller than the biography's box on each side, so overflowing text is seen rather
    // than clipped by the search itself.
    const auto ink = inkIn (image, { textX - 5, textY + 96, 390, 140 });
    EXPECT_GE (ink.getX(), textX);
    EXPECT_LE (ink.getRight(), textX + 371);
    EXPECT_GE (ink.getY(), textY + 100);
    EXPECT_LE (ink.getBottom(), textY + 200);
    // Four lines come to 4 * 13 = 52 px and five to 65, so 55 tells them apart.
    EXPECT_GT (ink.getHeight(), 55);   // five lines of 13 px, not four
}

TEST (Credits, ABiographyStaysInItsBoxWhateverItsLineBreaks)
{
    const auto render = [] (const juce::String& bio)
    {
        test::TempFolder temp;
        // A handle is set so that the link box has content, and text running down into it changes
        // pixels.
        writeCreditSet (temp.folder, { "Nombre", {}, bio, "@social", {}, {}, {} });
        Card card;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return an image.
        EXPECT_TRUE (test::loadSet (card.processor, temp.folder));
        return test::renderClear (card.credits);
    };

    const auto oneLine = render (utf8 ("Una línea."));
    const juce::Rectangle<int> box (textX, textY + 100, 370, 100);

    struct Case
    {
        const char* what;
        juce::String bio;
        // False for a text whose visible part lies wholly below the box, where an empty biography
        // is the right result.
        bool showsText = true;
    };

    const Case cases[] = {
        { "twenty lines", juce::String::repeatedString (utf8 ("línea\n"), 20) },
        { "twenty lines with Windows line ends", juce::String::repeatedString (utf8 ("línea\r\n"), 20) },
        { "1600 characters, then one more line", juce::String::repeatedString (utf8 ("Tocó en estudios. "), 89).substring (0, 1600) + "\nfin" },
        { "a word of 1600 characters, then one more line", juce::String::repeatedString ("a", 1600) + "\nfin" },
        { "one line, then a word wider than the box", "fin\n" + juce::String::repeatedString ("a", 1600) },
        { "four paragraphs of two lines", juce::String::repeatedString (utf8 ("Tocó en orquestas y en estudios durante años, de gira "
                                                                              "y en casa, con amigos y con maestros.\n"), 4) },
        { "its text past the fifth line", juce::String::repeatedString ("\n", 30) + "fin", false },
    };

    for (const auto& [what, bio, showsText] : cases)
    {
        SCOPED_TRACE (what);
        const auto image = render (bio);

        // Everything outside the biography's box, link box and "Cerrar"
        // included, is as with a one-line biography.
        int changed = 0;

        // Differences are counted and reported once, as a check per pixel could print hundreds of
        // thousands of failures on a surface this size.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! box.contains (x, y) && image.getPixelAt (x, y) != oneLine.getPixelAt (x, y))
                    ++changed;

        EXPECT_EQ (changed, 0);

        // Inside it, five lines of 13 px at most.
        const auto ink = inkIn (image, box);
        EXPECT_EQ (ink.isEmpty(), ! showsText);
        // Holds for the empty case too, since an empty result has its bottom at 0.
        EXPECT_LE (ink.getBottom(), box.getY() + 5 * 13 + 1);
    }
}

//==============================================================================
TEST (Credits, PhotoCoversItsBox)
{
    // Each photo pixel carries its own position: red grows left to right,
    // green top to bottom, so the drawn pixel tells where in the photo it came from.
    const auto ramp = [] (int w, int h)
    {
        // Left uncleared, as the loops below set each pixel.
        juce::Image image (juce::Image::RGB, w, h, false);

        // Dividing by w - 1 and h - 1 makes the last column and row exactly 255, so a ramp must be
        // at least 2 px each way.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 255 / (w - 1)), (juce::uint8) (y * 255 / (h - 1)), (juce::uint8) 0x80));

        return image;
    };

    struct Case
    {
        const char* what;
        int w, h;
        float scale;   // fills the height for a wide photo, the width for a tall one
    };

    // The scale is the larger of 255 / w and 340 / h: for 200 by 800 that is 1.275 against 0.425,
    // for 100 by 100 it is 2.55 against 3.4.
    const Case cases[] = {
        { "landscape, cropped equally left and right", 680, 340, 1.0f },
        { "portrait, cropped at the bottom", 200, 800, 1.275f },
        { "small square, enlarged", 100, 100, 3.4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::TempFolder temp;
        writeCreditSet (temp.folder, { "N", {}, {}, {}, {}, {}, ramp (c.w, c.h) });
        Card card;
        ASSERT_TRUE (test::loadSet (card.processor, temp.folder));
        const auto image = test::renderClear (card.credits);

        // Centres the scaled photo on the box: the landscape one starts at 397.5 - 340 = 57.5, the
        // portrait one at 397.5 - 127.5 = 270, the box's own left edge.
        const float left = cardLeft + 30 + 127.5f - (float) c.w * c.scale / 2.0f;

        // Inside the box, clear of its rounded corners, frame and darkened foot.
        for (int px = cardLeft + 40; px <= cardLeft + 275; px += 47)
        {
            // Six columns by five rows, 30 points for each photo.
            for (int py = cardTop + 40; py <= cardTop + 240; py += 50)
            {
                // Turns the drawing around, from a surface pixel back to a photo position: for the
                // portrait photo px = 280 gives 10.5 / 1.275 - 0.5 = 7.7, so a red of about 9.9 is
                // expected. Vertically the photo starts at the top of the box and is not centred.
                const float u = ((float) px + 0.5f - left) / c.scale - 0.5f;
                const float v = ((float) py + 0.5f - (float) (cardTop + 30)) / c.scale - 0.5f;
                const auto p = image.getPixelAt (px, py);
                EXPECT_NEAR (p.getRed(), u * 255.0f / (float) (c.w - 1), 3.0f) << px << ", " << py;
                EXPECT_NEAR (p.getGreen(), v * 255.0f / (float) (c.h - 1), 3.0f) << px << ", " << py;
            }
        }
    }
}

//==============================================================================
TEST (Credits, ClicksOpenTheLinkOrClose)
{
    test::TempFolder temp;
    writeCreditSet (temp.folder, { "N", {}, {}, "@social", "https://example.com/kova", {}, {} });
    Card card;
    ASSERT_TRUE (test::loadSet (card.processor, temp.folder));
    test::RecordingLauncher launcher;

    struct Case { const char* what; float x, y; bool opens, staysOpen; };
    // Areas include their left and top edges but not the right and bottom ones: the link box ends
    // at 315 + 230 = 545 and 248 + 32 = 280, so 544.9 and 279.9 are inside while 545 and 280 are
    // not.
    const Case cases[] = {
        { "link box", textX + 100, textY + 230, true, true },
        { "link box, top-left corner", cardLeft + 315, cardTop + 248, true, true },
        { "link box, bottom-right corner", cardLeft + 544.9f, cardTop + 279.9f, true, true },
        { "just right of the link box", cardLeft + 545, cardTop + 260, false, true },
        { "just below the link box", cardLeft + 400, cardTop + 280, false, true },
        { "photo", cardLeft + 100, cardTop + 100, false, true },
        { "name", textX + 50, textY + 40, false, true },
        { "card edge", cardLeft, cardTop + 200, false, true },
        { "just outside the close button", cardLeft + 685, cardTop + 366, false, true },
        { "close button", cardLeft + 600, cardTop + 350, false, false },
        { "close button, top-left corner", cardLeft + 565, cardTop + 332, false, false },
        { "dimmed area", 100, 100, false, false },
        { "dimmed area right beside the card", cardLeft + 720, cardTop + 200, false, false },
        { "dimmed area just above the card", cardLeft + 300, cardTop - 0.1f, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        launcher.opened.clear();
        // Shown again for each case, because a case that closes the card leaves it hidden for the
        // next one.
        card.credits.show();
        card.click (c.x, c.y);

        // The whole list is compared, so opening the address twice fails as well.
        EXPECT_EQ (launcher.opened, c.opens ? juce::StringArray ("https://example.com/kova") : juce::StringArray());
        EXPECT_EQ (card.credits.isVisible(), c.staysOpen);
    }
}

TEST (Credits, WithoutASetTheLinkBoxDoesNothing)
{
    Card card;
    test::RecordingLauncher launcher;
    card.click (textX + 100, textY + 230);
    EXPECT_TRUE (launcher.opened.isEmpty());
    EXPECT_TRUE (card.credits.isVisible());

    // The same card still reacts to its close button, so the ignored click above was not down to a
    // card that takes no clicks.
    card.click (cardLeft + 600, cardTop + 350);
    EXPECT_FALSE (card.credits.isVisible());
}

TEST (Credits, LinkRules)
{
    struct Case { const char* what; const char* social; const char* socialUrl; const char* opened; };
    const Case cases[] = {
        { "the address beside the handle", "@handle", "https://example.com/kova", "https://example.com/kova" },
        { "the handle itself when it is the address", "https://example.com/h", "", "https://example.com/h" },
        { "a plain http address", "@handle", "http://example.com", "http://example.com" },
        { "an address not starting with http, even beside an http handle", "https://example.com/h", "www.example.com", "" },
        { "capital letters", "HTTPS://EXAMPLE.COM", "", "" },
        { "capital letters in the address", "@handle", "HTTP://example.com", "" },
        { "neither is an address", "@handle", "", "" },
        { "another scheme", "@handle", "file:///etc/passwd", "" },
        { "command substitution", "@handle", "https://example.com/$(touch pwned)", "" },
        { "backticks", "@handle", "https://example.com/`id`", "" },
        { "a closing quote", "@handle", "https://example.com/\"; id; \"", "" },
        { "a space", "@handle", "https://example.com/a b", "" },
        { "a new line", "https://example.com/\nid", "", "" },
        // The box opens the address even where no handle draws it.
        { "an address without a handle", "", "https://example.com/k", "https://example.com/k" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::TempFolder temp;
        writeCreditSet (temp.folder, { "N", {}, {}, c.social, c.socialUrl, {}, {} });
        Card card;
        ASSERT_TRUE (test::loadSet (card.processor, temp.folder));
        test::RecordingLauncher launcher;

        card.click (textX + 100, textY + 230);

        // The empty case needs its own branch: a StringArray made from an empty string holds one
        // element and would not equal an empty list.
        EXPECT_EQ (launcher.opened, juce::String (c.opened).isEmpty() ? juce::StringArray() : juce::StringArray (c.opened));
        EXPECT_TRUE (card.credits.isVisible());
    }
}

TEST (Credits, TheLinkReachesTheBrowser)
{
    test::TempFolder temp;
    ASSERT_GT (makeSampleSet (temp.folder, { 0.05, 1 }), 0);
    // Set up before the click that launches it.
    test::FakeBrowser browser;
    Card card;
    ASSERT_TRUE (test::loadSet (card.processor, temp.folder));

    card.click (textX + 100, textY + 230);

    // One argument, the address in one piece: it was neither split nor joined by others on its
    // way.
    EXPECT_EQ (browser.linesAfter (1), juce::StringArray ({ "argc=1", "arg=https://example.com/kova" }));
    EXPECT_TRUE (card.credits.isVisible());
}

TEST (Credits, PointsAtTheLinkAndCloseAreas)
{
    Card card;   // no set: the cursor follows the rectangles, drawn or not

    struct Case { float x, y; bool hand; };
    // The points at 545 and 685 lie on the exclusive right edges of the link box and the close
    // button, so they get the normal cursor.
    const Case cases[] = {
        { textX + 100, textY + 230, true }, { cardLeft + 315, cardTop + 248, true }, { cardLeft + 545, cardTop + 248, false },
        { cardLeft + 600, cardTop + 350, true }, { cardLeft + 685, cardTop + 350, false },
        { cardLeft + 100, cardTop + 100, false }, { 50, 50, false },
    };

    for (const auto& c : cases)
    {
        card.mouse.move ({ c.x, c.y });
        EXPECT_EQ (card.credits.getMouseCursor() == juce::MouseCursor::PointingHandCursor, c.hand) << c.x << ", " << c.y;
        // Checked separately from the hand, so a third kind of cursor fails as well.
        EXPECT_EQ (card.credits.getMouseCursor() == juce::MouseCursor::NormalCursor, ! c.hand) << c.x << ", " << c.y;
    }
}

TEST (Credits, ShowBringsTheHiddenCardToTheFront)
{
    KovaProcessor processor;
    juce::Component surface;
    surface.setSize (1200, 700);
    ui::Credits credits (processor);
    juce::Component other;
    // Added without being made visible, and before the other component, so it starts both hidden
    // and behind; show has to change both.
    surface.addChildComponent (credits);
    surface.addAndMakeVisible (other);
    credits.setBounds (surface.getLocalBounds());

    EXPECT_FALSE (credits.isVisible());
    credits.show();
    EXPECT_TRUE (credits.isVisible());
    // The last child is the one in front.
    EXPECT_EQ (surface.getIndexOfChildComponent (&credits), surface.getNumChildComponents() - 1);
    bool self = false, children = false;
    credits.getInterceptsMouseClicks (self, children);
    // The component has to take clicks itself, since a click on the dimmed area around the card
    // closes it.
    EXPECT_TRUE (self);
    EXPECT_TRUE (children);
}
