/*
 * Checks the fonts, spaced text, colours and folder that the framework shares between its users.
 * The text tests draw white text into an in-memory image through drawAndFindInk(), and compare the
 * edges of the inked pixels with positions worked out from the area, the spacing and the font.
 * measuredWidth() supplies a width obtained without drawSpacedText(), to hold its return value
 * against. The theme flag and the accent pair are process-wide state, so tests that need a certain
 * value set it themselves or run in a fresh process.
 */
#include "framework/shared_gfx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{

struct StyleCase
{
    int style;
    // A pointer to member, so the table can name a typeface without an instance; the loop resolves
    // it against the shared one.
    juce::Typeface::Ptr zel::SharedGfx::*expected;
    const char* styleName;
};

TEST (MakeFont, ChoosesTheTypefaceByStyleCode)
{
    // Codes outside 0 to 2 do not fail: -1 falls to the regular face and 7 to the bold one.
    const StyleCase cases[] = {
        { 0, &zel::SharedGfx::regular, "Regular" },
        { -1, &zel::SharedGfx::regular, "Regular" },
        { 1, &zel::SharedGfx::medium, "Medium" },
        { 2, &zel::SharedGfx::bold, "Bold" },
        { 7, &zel::SharedGfx::bold, "Bold" },
    };

    auto* gfx = zel::SharedGfx::getInstance();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        const auto font = zel::makeFont (17.0f, c.style);
        // Compares the typeface objects themselves; an equal face loaded a second time would not
        // pass.
        EXPECT_EQ (font.getTypefacePtr().get(), (gfx->*c.expected).get());
        EXPECT_EQ (font.getTypefaceName(), "Poppins");
        EXPECT_EQ (font.getTypefaceStyle(), c.styleName);
        EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
    }
}

TEST (MakeFont, SharesTheTypefacesLoadedOnce)
{
    const auto a = zel::makeFont (10.0f, 1);
    const auto b = zel::makeFont (30.0f, 1);
    EXPECT_EQ (a.getTypefacePtr().get(), b.getTypefacePtr().get());
    EXPECT_EQ (zel::getMediumTypeface().get(), a.getTypefacePtr().get());
    EXPECT_EQ (zel::SharedGfx::getInstance(), zel::SharedGfx::getInstance());
}

TEST (MakeFont, TheBoldFaceIsWiderThanTheRegularOne)
{
    // The typefaces really are the embedded ones, not a fallback face.
    const auto regular = juce::GlyphArrangement::getStringWidth (zel::makeFont (40.0f, 0), "BASS");
    const auto bold = juce::GlyphArrangement::getStringWidth (zel::makeFont (40.0f, 2), "BASS");
    EXPECT_GT (regular, 40.0f);
    EXPECT_GT (bold, regular);
}

float measuredWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    // The -1 takes in all glyphs, and true counts white space, so trailing spaces add to the
    // width.
    return arrangement.getBoundingBox (0, -1, true).getWidth();
}

// Columns and rows holding ink, in an image drawn white on transparent.
struct Ink
{
    // -1 means no ink was found. It also lies below any pixel index, so right can go straight
    // through jmax, while left and top need a test for it.
    int left = -1, right = -1, top = -1, bottom = -1;
};

Ink findInk (const juce::Image& image)
{
    Ink ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                ink.left = ink.left < 0 ? x : juce::jmin (ink.left, x);
                ink.right = juce::jmax (ink.right, x);
                // Rows are visited from the top down, so the first row with ink is the top and the
                // last one seen is the bottom.
                ink.top = ink.top < 0 ? y : ink.top;
                ink.bottom = y;
            }
    return ink;
}

Ink drawAndFindInk (const juce::String& text, float spacing, juce::Justification justification,
                    juce::Rectangle<float> area, float* returned = nullptr)
{
    // Starts out cleared to transparent and is a software image, so its pixels can be read back
    // directly. The inner block ends the Graphics before they are read.
    juce::Image image (juce::Image::ARGB, 400, 100, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        const auto width = zel::drawSpacedText (g, text, area, zel::makeFont (30.0f, 2), spacing, justification);
        if (returned != nullptr)
            *returned = width;
    }
    return findInk (image);
}

TEST (DrawSpacedText, ReturnsTheMeasuredWidthPlusTheSpacing)
{
    const auto font = zel::makeFont (30.0f, 2);
    juce::Image image (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    EXPECT_EQ (zel::drawSpacedText (g, {}, { 0, 0, 10, 10 }, font, 2.2f, juce::Justification::centred), 0.0f);
    EXPECT_FLOAT_EQ (zel::drawSpacedText (g, "W", { 0, 0, 10, 10 }, font, 2.2f, juce::Justification::left),
                     measuredWidth (font, "W"));
    // Spacing goes between glyphs, not after the last: five glyphs have four gaps, and 4 * 2.2 =
    // 8.8. The single "W" above has none.
    EXPECT_NEAR (zel::drawSpacedText (g, "BASS!", { 0, 0, 10, 10 }, font, 2.2f, juce::Justification::left),
                 measuredWidth (font, "BASS!") + 8.8f, 1.0e-4f);

    // Trailing spaces are part of the measured line.
    EXPECT_GT (zel::drawSpacedText (g, "A  ", { 0, 0, 10, 10 }, font, 0.0f, juce::Justification::left),
               measuredWidth (font, "A") + 5.0f);
}

TEST (DrawSpacedText, EmptyTextDrawsNothing)
{
    const auto ink = drawAndFindInk ({}, 2.2f, juce::Justification::centred, { 0, 0, 400, 100 });
    EXPECT_EQ (ink.left, -1);
}

TEST (DrawSpacedText, MovesEachGlyphBySpacingTimesItsIndex)
{
    const juce::Rectangle<float> area { 20, 0, 360, 100 };
    const auto plain = drawAndFindInk ("IIIII", 0.0f, juce::Justification::left, area);
    const auto spaced = drawAndFindInk ("IIIII", 8.0f, juce::Justification::left, area);

    EXPECT_EQ (spaced.left, plain.left);
    // The last of five glyphs has index 4 and moves by 4 * 8 = 32 pixels, while the first stays
    // where it was.
    EXPECT_NEAR (spaced.right - plain.right, 32, 1);
}

TEST (DrawSpacedText, PlacesTheLineByTheHorizontalFlagsAndAlwaysCentresItVertically)
{
    const juce::Rectangle<float> area { 40, 10, 300, 60 };
    float width = 0;
    const auto left = drawAndFindInk ("HHH", 4.0f, juce::Justification::topLeft, area, &width);
    const auto centred = drawAndFindInk ("HHH", 4.0f, juce::Justification::centredTop, area);
    const auto right = drawAndFindInk ("HHH", 4.0f, juce::Justification::bottomRight, area);

    // Differences from the left-aligned line cancel the blank margin at the side of the "H".
    // Centring moves the line by half the free width, right alignment by all of it.
    EXPECT_NEAR (centred.left - left.left, area.getWidth() * 0.5f - width * 0.5f, 1.0f);
    EXPECT_NEAR (right.left - left.left, area.getWidth() - width, 1.0f);

    // "H" stands on the baseline: area centre plus half of (ascent - descent).
    const auto font = zel::makeFont (30.0f, 2);
    const auto baseline = area.getCentreY() + (font.getAscent() - font.getDescent()) * 0.5f;

    for (const auto& ink : { left, centred, right })
    {
        // bottom is the index of the last inked row, so its lower edge is one further down. The
        // three lines were drawn with top and bottom flags, yet must share the same rows.
        EXPECT_NEAR (ink.bottom + 1, baseline, 1.0f);
        EXPECT_EQ (ink.top, left.top);
    }
}

TEST (Theme, TheFlagChoosesThePalette)
{
    zel::lightTheme = true;
    EXPECT_EQ (zel::themePalette().text, 0xFF121826u);
    EXPECT_EQ (zel::themePalette().knobTrack, 0xFFDFE4EDu);

    zel::lightTheme = false;
    EXPECT_EQ (zel::themePalette().text, 0xFFE9EEF8u);
    EXPECT_EQ (zel::themePalette().textDim, 0xFF7C879Au);
    EXPECT_EQ (zel::themePalette().outline, 0xFF1C2432u);
    EXPECT_EQ (zel::themePalette().surface, 0xFF0B1018u);
    EXPECT_EQ (zel::themePalette().knobTick, 0xFF2B3546u);
    EXPECT_EQ (zel::themePalette().knobTrack, 0xFF151C28u);
}

TEST (Theme, TheAccentPairStartsBlueAndVioletAndCanBeOverwritten)
{
    // Only a process's first caller sees the pair's first values, and other
    // tests in this program set the pair: that first call is made in a fresh
    // run of this program (the "threadsafe" style starts one, where "fast"
    // would fork this process, accents and all).
    const auto style = GTEST_FLAG_GET (death_test_style);
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The child prints the pair to stderr, which the pattern is matched against, and exits before
    // the rest of the test runs.
    EXPECT_EXIT ({
                     const auto first = zel::accentColours();
                     std::fprintf (stderr, "first pair %08X %08X\n", (unsigned) first.accent, (unsigned) first.accent2);
                     std::exit (0);
                 },
                 testing::ExitedWithCode (0), "first pair FF24C9FF FFB46BFF");

    GTEST_FLAG_SET (death_test_style, style);

    // accentColours() returns a reference, but auto makes a copy, so saved keeps the old pair
    // through the assignment below.
    const auto saved = zel::accentColours();
    zel::accentColours() = { 0xFFFF8A4C, 0xFFB8562A };
    EXPECT_EQ (zel::accentColours().accent, 0xFFFF8A4Cu);
    EXPECT_EQ (zel::accentColours().accent2, 0xFFB8562Au);
    zel::accentColours() = saved;
}

TEST (FrameworkFolder, IsCreatedUnderTheUsersDocuments)
{
    const auto folder = zel::getFrameworkFolder();
    // Asking for the folder must leave it on disk, so that a caller can write into it at once.
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getFileName(), "ZEL");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "NUBARO");
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

} // namespace
