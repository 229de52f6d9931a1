/*
 * Checks that shortening a text before layout does not change what its box shows, and that the
 * shortened text stays small however long the input is. A table of boxes, each with a font, a
 * width and a line count, is crossed with tables of awkward texts. Each text goes through Box::cut
 * and then a glyph layout, whose result is either compared with that of the uncut text by place
 * and by pixel, or measured against a limit. The box sizes are written out here rather than read
 * from the card.
 */
#include "editor/credits.h"
#include "framework/shared_gfx.h"

#include <gtest/gtest.h>

using namespace kova;

namespace
{
    // Literals with accents, Chinese or emoji go through here, since juce::String built straight
    // from a char pointer expects plain ASCII.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    juce::String repeated (const juce::String& text, int times) { return juce::String::repeatedString (text, times); }

    // U+0301 is the combining acute accent: it is drawn on the letter before it and takes two
    // bytes in UTF-8.
    juce::String marks (int count) { return repeated (juce::String::charToString (0x0301), count); }

    /** A box of the card as paint fills it: the biography is fitted into
        its lines, every other text drawn as one line. */
    struct Box
    {
        const char* what;
        juce::Font font;
        float width;
        // Also selects the path: above 1, both cut and layOut treat the box as the biography, so
        // the two conditions have to stay alike.
        int lines;

        juce::String cut (const juce::String& text) const
        {
            return lines > 1 ? ui::biographyToFit (text, font, width, lines)
                             : ui::textTheBoxCanShow (text, font, width, lines);
        }

        /** The glyphs the card's drawing call lays out for a text. */
        juce::GlyphArrangement layOut (const juce::String& text) const
        {
            juce::GlyphArrangement glyphs;

            // The final 1.0f is the smallest horizontal scale allowed, so fitted text is not
            // squeezed to make it fit. The final false asks for no ellipsis, so a line that is too
            // long just stops.
            if (lines > 1)
                glyphs.addFittedText (font, text, 0.0f, 0.0f, width, 100.0f, juce::Justification::topLeft, lines, 1.0f);
            else
                glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, width, false);

            return glyphs;
        }
    };

    const std::vector<Box>& boxes()
    {
        // Built on the first call, so that the fonts are not made during static initialisation,
        // before main runs.
        static const std::vector<Box> all {
            { "biography", zel::makeFont (13.0f, 0), 370.0f, 5 },
            { "name", zel::makeFont (34.0f, 2), 370.0f, 1 },
            { "instrument", zel::makeFont (13.0f, 0), 370.0f, 1 },
            { "social", zel::makeFont (12.5f, 1), 194.0f, 1 },
            { "city", zel::makeFont (11.5f, 1), 223.0f, 1 },
        };

        return all;
    }

    juce::Image render (const juce::GlyphArrangement& glyphs, juce::Rectangle<int> area)
    {
        // Pixels are read back one at a time, hence an image in plain memory. It starts cleared,
        // so pixels no glyph touches are equal in both images.
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        // Moves the area's top-left corner to the image's origin: an area starting at x = -13 is
        // shifted right by 13, which keeps ink left of the text box in the picture.
        glyphs.draw (g, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
        return image;
    }

    /** The same glyphs, by character and place, drawing the same pixels. */
    ::testing::AssertionResult sameGlyphs (juce::GlyphArrangement a, juce::GlyphArrangement b, juce::Rectangle<int> area)
    {
        // Whitespace draws nothing, and runs of it hanging past the ends of
        // lines are shortened.
        const auto visible = [] (juce::GlyphArrangement& glyphs)
        {
            std::vector<juce::PositionedGlyph> result;

            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                if (! glyphs.getGlyph (i).isWhitespace())
                    result.push_back (glyphs.getGlyph (i));

            return result;
        };

        // Whitespace is dropped from these lists alone; a and b stay whole for the drawing further
        // down.
        const auto glyphsA = visible (a), glyphsB = visible (b);

        // Has to come first, as the loop indexes both lists with one counter.
        if (glyphsA.size() != glyphsB.size())
            return ::testing::AssertionFailure() << glyphsA.size() << " glyphs instead of " << glyphsB.size();

        for (size_t i = 0; i < glyphsA.size(); ++i)
        {
            const auto& x = glyphsA[i];
            const auto& y = glyphsB[i];

            if (x.getCharacter() != y.getCharacter() || std::abs (x.getLeft() - y.getLeft()) > 1.0e-3f
                || std::abs (x.getBaselineY() - y.getBaselineY()) > 1.0e-3f || std::abs (x.getRight() - y.getRight()) > 1.0e-3f)
                return ::testing::AssertionFailure() << "glyph " << i << " differs";
        }

        // Character and position do not tell which shape was drawn, such as a letter whose form
        // depends on its neighbours, so the pixels are compared as well.
        const auto imageA = render (a, area), imageB = render (b, area);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                if (imageA.getPixelAt (x, y) != imageB.getPixelAt (x, y))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";

        return ::testing::AssertionSuccess();
    }
}

//==============================================================================
// Whatever the card leaves out of a text, the glyphs it lays out stay those
// of the whole text: every text that fits, and the start of every one that
// does not, as far as its box shows it.
TEST (CardText, TheBoxShowsWhatTheWholeTextWouldShow)
{
    // Within a group several code points join into one picture, so a cut in the middle of a group
    // could change the glyph drawn.
    const juce::String emoji = utf8 ("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xe2\x9d\xa4\xef\xb8\x8f "
                                     "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 ");

    const std::pair<const char*, juce::String> texts[] = {
        { "a short sentence", utf8 ("Toca el bajo desde niña.") },
        { "four lines of prose", repeated (utf8 ("Tocó en orquestas y en estudios durante años. "), 5) },
        { "prose far beyond the box", repeated (utf8 ("Tocó en orquestas y en estudios durante años. "), 80) },
        { "accents as combining marks", repeated ("Marti" + marks (1) + "n toco" + marks (1) + " en Co" + marks (1) + "rdoba. ", 12) },
        { "thirty marks on one letter", "Ana" + marks (30) + " Ruiz" },
        { "emoji with skin tones, variation selectors and joiners", repeated (emoji, 30) },
        { "Chinese", repeated (utf8 ("他在乐队和录音室里演奏了很多年。"), 12) },
        { "Arabic with its vowel marks", utf8 ("عَزَفَ فِي الفِرَقِ") },
        { "spaces hanging past the ends of lines", "palabra" + repeated (" ", 600) + "otra" + repeated (" ", 600) + "fin" },
        { "zero-width spaces", repeated (utf8 ("palabra\xe2\x80\x8b"), 200) },
        { "a word longer than the box", repeated ("a", 3000) },
        { "tabs", "uno\tdos\t\ttres" },
        { "line breaks that fit", utf8 ("Primera línea\nSegunda línea\n\nCuarta") },
        { "Windows line ends that fit", "uno\r\ndos\r\ntres" },
        { "two paragraphs past the first line", utf8 ("Ana\nRuiz\nbajista") + repeated (" palabra", 10) },
    };

    // Five boxes by fifteen texts make 75 comparisons; the biography takes the wrapping path, the
    // other four boxes the one-line path.
    for (const auto& box : boxes())
    {
        for (const auto& [what, text] : texts)
        {
            SCOPED_TRACE (juce::String (box.what) + ": " + what);
            // The box with a margin round it, for ink that overhangs it.
            const auto area = juce::Rectangle<float> (box.width, box.lines > 1 ? 100.0f : box.font.getHeight())
                                  .expanded (box.font.getHeight()).getSmallestIntegerContainer();
            // Both sides use the same layOut, with the same width and line limit, so the cut is
            // the one thing that can make them differ.
            EXPECT_TRUE (sameGlyphs (box.layOut (box.cut (text)), box.layOut (text), area));
        }
    }
}

TEST (CardText, ALongTextReachesTheLayoutCutToItsBox)
{
    // The repeat counts below divide this by the approximate UTF-8 size of the repeated piece, so
    // each text comes to about a megabyte: one Chinese character of 3 bytes is repeated 1048576 /
    // 3 = 349525 times.
    constexpr int megabyte = 1 << 20;

    struct Case
    {
        const char* what;
        juce::String text;
        // True demands that the cut is an unbroken prefix, with nothing dropped from its middle.
        // False skips that check; it does not demand a difference.
        bool keepsItsStart;
    };

    const Case cases[] = {
        { "prose", repeated (utf8 ("Tocó en orquestas y en estudios durante años. "), megabyte / 47), true },
        { "one word", repeated ("a", megabyte), true },
        { "emoji", repeated (utf8 ("\xf0\x9f\x98\x80"), megabyte / 4), true },
        { "Chinese", repeated (utf8 ("他"), megabyte / 3), true },
        { "combining accents on one letter", "a" + marks (megabyte / 2), false },
        { "an accent on every letter", repeated ("a" + marks (1), megabyte / 3), true },
        { "spaces", "a" + repeated (" ", megabyte) + "b", false },
        { "words far apart", repeated ("a" + repeated (" ", 1000), 1000), false },
        { "zero-width spaces", repeated (utf8 ("\xe2\x80\x8b"), megabyte / 3), true },
        { "line breaks", repeated (utf8 ("línea\n"), megabyte / 7), false },
        { "empty lines", repeated ("\n", megabyte) + "fin", false },
    };

    for (const auto& box : boxes())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (box.what) + ": " + c.what);
            // The limit below counts characters, not bytes, and is the same for one-line boxes as
            // for the biography.
            const auto cut = box.cut (c.text);

            // Five lines of the narrowest glyphs, with room to spare, are
            // a small part of a megabyte.
            EXPECT_LE (cut.length(), 2048);

            if (c.keepsItsStart)
                EXPECT_TRUE (c.text.startsWith (cut));

            // Laid out without a line limit, it runs a few lines past the box at most.
            juce::GlyphArrangement glyphs;
            glyphs.addJustifiedText (box.font, cut, 0.0f, 0.0f, box.width, juce::Justification::left, 0.0f);
            // The first baseline lies at 0 and lines are one font height apart, so bottom divided
            // by height gives roughly the number of lines. An empty arrangement has no box to
            // measure and counts as 0.
            const auto lastLine = glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox (0, -1, true).getBottom() / box.font.getHeight() : 0.0f;
            // Allows 16 lines for the biography and 4 for a one-line box.
            EXPECT_LE (lastLine, (float) (3 * box.lines + 1));
        }
    }
}

TEST (CardText, MarksPastThirtyOnOneLetterAreLeftOut)
{
    const auto font = zel::makeFont (34.0f, 2);
    // The count starts again at the next letter: the first A loses 15 of its 45 marks, while the
    // two on the last letter stay.
    EXPECT_EQ (ui::textTheBoxCanShow ("A" + marks (45) + "na" + marks (2), font, 370.0f, 1), "A" + marks (30) + "na" + marks (2));
    // A space carries marks like a letter does, and the limit is exact: of 31 marks one goes.
    EXPECT_EQ (ui::textTheBoxCanShow (" " + marks (31), font, 370.0f, 1), " " + marks (30));
}
