#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kova::ui
{

/** The part of a credit text that a box of the given number of lines of the
    given width can show in this font, so that a set's texts of any length
    cost the layout no more than the card shows of them.

    The layout's cost grows faster than the text; what it can never place in
    the box is left out before it sees the text: what lies beyond about a
    quarter more than the lines would hold, whitespace beyond a line's width
    in one run (its rest would hang past a line's end either way), paragraphs
    past the last line (for one line, past the first, which is all a line
    shows), and combining marks past 30 on one character (the longest run
    Unicode's stream-safe form allows). A text that fits comes back unchanged,
    and so does the start of one that does not, as far as the box shows it.
*/
juce::String textTheBoxCanShow (const juce::String& text, const juce::Font& font, float width, int lines);

/** The biography as handed to drawFittedText for a box of the given width
    and number of lines: textTheBoxCanShow, and when its own line breaks
    would carry it past the box's lines or width, with those breaks made
    spaces, so that the fitting keeps it to its lines.

    (drawFittedText lays out a text with line breaks without a line limit.)
*/
juce::String biographyToFit (const juce::String& text, const juce::Font& font, float width, int lines);

} // namespace kova::ui
