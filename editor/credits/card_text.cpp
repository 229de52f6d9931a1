#include "editor/credits/card_text.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>

namespace kova::ui
{

namespace
{
    /** Unicode's stream-safe form allows no more combining marks in a row. */
    constexpr int maxMarksInARow = 30;

    /** Beyond the width its lines hold, a text keeps this share more, for
        kerning and the joins between the pieces measured apart. */
    constexpr float widthMargin = 1.25f;

    /** Words are measured in pieces of about this many characters, so that
        a word of any length costs a measurement per piece it keeps. */
    constexpr int pieceLength = 16;

    /** The least width each kept character counts for, in font heights:
        about the narrowest glyph of the embedded typefaces, so that a text
        of characters with little or no width is still cut. */
    constexpr float leastAdvance = 0.1f;

    /** Characters drawn on or between their neighbours with no width of
        their own: the common combining marks, and the invisible format
        characters, variation selectors, emoji modifiers and tags. Marks of
        other scripts count as characters, which only cuts such texts sooner
        by the least advance each. */
    bool isMark (juce::juce_wchar c) noexcept
    {
        struct Range { juce::juce_wchar first, last; };

        static constexpr Range ranges[] = {
            { 0x00AD, 0x00AD }, { 0x0300, 0x036F }, { 0x0483, 0x0489 }, { 0x0591, 0x05BD }, { 0x05BF, 0x05BF },
            { 0x05C1, 0x05C2 }, { 0x05C4, 0x05C5 }, { 0x05C7, 0x05C7 }, { 0x0610, 0x061A }, { 0x061C, 0x061C },
            { 0x064B, 0x065F }, { 0x0670, 0x0670 }, { 0x06D6, 0x06DC }, { 0x06DF, 0x06E4 }, { 0x06E7, 0x06E8 },
            { 0x06EA, 0x06ED }, { 0x0E31, 0x0E31 }, { 0x0E34, 0x0E3A }, { 0x0E47, 0x0E4E }, { 0x1AB0, 0x1AFF },
            { 0x1DC0, 0x1DFF }, { 0x200B, 0x200F }, { 0x202A, 0x202E }, { 0x2060, 0x206F }, { 0x20D0, 0x20FF },
            { 0x302A, 0x302F }, { 0x3099, 0x309A }, { 0xFE00, 0xFE0F }, { 0xFE20, 0xFE2F }, { 0xFEFF, 0xFEFF },
            { 0x1F3FB, 0x1F3FF }, { 0xE0000, 0xE007F }, { 0xE0100, 0xE01EF },
        };

        if (c < ranges[0].first)
            return false;

        const auto next = std::upper_bound (std::begin (ranges), std::end (ranges), c,
                                            [] (juce::juce_wchar x, const Range& range) { return x < range.first; });
        return c <= std::prev (next)->last;
    }

    /** The characters that end a paragraph in the layout. */
    bool isLineBreak (juce::juce_wchar c) noexcept
    {
        return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
    }

    bool isWhitespace (juce::juce_wchar c) noexcept
    {
        return c < 0x80 ? (c == ' ' || (c >= '\t' && c <= '\r')) : juce::CharacterFunctions::isWhitespace (c);
    }

    /** Widths of the pieces of one text, each measured once. */
    struct Widths
    {
        explicit Widths (const juce::Font& f) : font (f) {}

        float of (const std::u32string& piece)
        {
            const auto [entry, added] = known.try_emplace (piece, 0.0f);

            if (added)
            {
                const juce::String text (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (piece.c_str())));
                entry->second = juce::jmax (juce::GlyphArrangement::getStringWidth (font, text),
                                            (float) piece.size() * leastAdvance * font.getHeight());
            }

            return entry->second;
        }

        const juce::Font& font;
        std::map<std::u32string, float> known;
    };
}

juce::String textTheBoxCanShow (const juce::String& text, const juce::Font& font, float width, int lines)
{
    const float budget = (float) lines * width * widthMargin + 2.0f * font.getHeight();
    Widths widths (font);

    std::u32string kept, word;
    float total = 0.0f, runWidth = 0.0f;
    std::vector<float> longestRuns;   // of whitespace, longest first, at most one a line
    int marksInARow = 0, breaks = 0;
    bool leftOut = false;

    const auto endRun = [&]
    {
        if (runWidth > 0.0f)
        {
            longestRuns.insert (std::upper_bound (longestRuns.begin(), longestRuns.end(), runWidth, std::greater<>()), runWidth);
            longestRuns.resize (juce::jmin (longestRuns.size(), (size_t) lines));
        }

        runWidth = 0.0f;
    };

    // Each line may end in a run of whitespace that hangs past its end and
    // takes no room, so the longest runs, one a line, are not counted.
    const auto withinBudget = [&]
    {
        auto hanging = std::accumulate (longestRuns.begin(), longestRuns.end(), 0.0f);

        if (longestRuns.size() < (size_t) lines)
            hanging += runWidth;
        else if (runWidth > longestRuns.back())
            hanging += runWidth - longestRuns.back();

        return total - hanging <= budget;
    };

    // Adds the word so far; false once the text runs past what the box shows.
    const auto keepWord = [&]
    {
        if (word.empty())
            return true;

        total += widths.of (word);
        kept += word;
        word.clear();
        return withinBudget();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isMark (c))
        {
            if (++marksInARow > maxMarksInARow)
                leftOut = true;
            else
                word += (char32_t) c;

            continue;
        }

        marksInARow = 0;
        const bool lineBreak = isLineBreak (c), whitespace = ! lineBreak && isWhitespace (c);

        if (! lineBreak && ! whitespace)
        {
            endRun();

            if ((int) word.size() >= pieceLength && ! keepWord())
            {
                leftOut = true;
                break;
            }

            word += (char32_t) c;
            continue;
        }

        if (! keepWord())
        {
            leftOut = true;
            break;
        }

        if (lineBreak)
        {
            endRun();
            kept += (char32_t) c;

            if (c == '\r' && *p == '\n')
                kept += (char32_t) p.getAndAdvance();

            // One line shows its first paragraph alone; a paragraph after
            // the last line starts below the box.
            if (lines <= 1 || ++breaks >= lines)
            {
                leftOut = ! p.isEmpty();
                break;
            }

            continue;
        }

        // Past a line's width a run of whitespace reaches the end of the
        // line wherever it starts, and the rest of it hangs out of sight.
        if (runWidth > width)
        {
            leftOut = true;
            continue;
        }

        const auto advance = widths.of (std::u32string (1, (char32_t) c));
        runWidth += advance;
        total += advance;
        kept += (char32_t) c;

        if (! withinBudget())
        {
            leftOut = ! p.isEmpty();
            break;
        }
    }

    if (! leftOut)
        return text;

    kept += word;
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (kept.c_str())));
}

juce::String biographyToFit (const juce::String& text, const juce::Font& font, float width, int lines)
{
    const auto shown = textTheBoxCanShow (text, font, width, lines);

    if (! shown.containsAnyOf ("\r\n"))
        return shown;

    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, shown, 0.0f, 0.0f, width, juce::Justification::left, 0.0f);

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);

        if (! glyph.isWhitespace()
            && (juce::roundToInt (glyph.getBaselineY() / font.getHeight()) >= lines || glyph.getRight() > width))
            return shown.replace ("\r\n", " ").replaceCharacters ("\r\n", "  ");
    }

    return shown;
}

} // namespace kova::ui
