/*
 * Gives drawing code its fonts, colours and letter-spaced text, and locates the framework's
 * folder. Fonts come from a singleton created on first use, while the accent pair and the two
 * palettes are function statics. Colours are looked up on each call, so a change shows at the next
 * paint that asks again.
 */
#include "framework/shared_gfx.h"
#include "framework/shell_folders.h"

#include <BinaryData.h>

namespace zel
{

JUCE_IMPLEMENT_SINGLETON (SharedGfx)

SharedGfx::SharedGfx()
{
    regular = juce::Typeface::createSystemTypefaceFor (BinaryData::PoppinsRegular_ttf, (size_t) BinaryData::PoppinsRegular_ttfSize);
    medium  = juce::Typeface::createSystemTypefaceFor (BinaryData::PoppinsMedium_ttf,  (size_t) BinaryData::PoppinsMedium_ttfSize);
    bold    = juce::Typeface::createSystemTypefaceFor (BinaryData::PoppinsBold_ttf,    (size_t) BinaryData::PoppinsBold_ttfSize);
}

SharedGfx::~SharedGfx()
{
    // Without this, getInstance() would go on returning the deleted object; once cleared, a later
    // call creates a new one.
    clearSingletonInstance();
    bold = nullptr;
    medium = nullptr;
    regular = nullptr;
}

juce::Typeface::Ptr getMediumTypeface()
{
    return SharedGfx::getInstance()->medium;
}

juce::Font makeFont (float height, int style)
{
    juce::Typeface::Ptr typeface;

    if (style == 1)
        typeface = getMediumTypeface();
    else if (style >= 2)
        typeface = SharedGfx::getInstance()->bold;
    else
        typeface = SharedGfx::getInstance()->regular;

    return juce::Font (juce::FontOptions (typeface).withHeight (height));
}

AccentColours& accentColours()
{
    // Returned by reference, so a write through it changes the colours for every later reader.
    // Values are ARGB, with 0xFF as opaque alpha.
    static AccentColours colours { 0xFF24C9FF, 0xFFB46BFF };
    return colours;
}

std::atomic<bool> lightTheme { false };

const ThemePalette& themePalette()
{
    // Filled by position: the fourth value is outline and the tenth is surface, so reordering the
    // struct's fields means reordering both tables.
    static const ThemePalette dark { 0xFFE9EEF8, 0xFF7C879A, 0xFF4A5568, 0xFF1C2432, 0xFF10151F,
                                     0xFF0A0D14, 0xFF05080D, 0x0EFFFFFF, 0xFF1A2230, 0xFF0B1018,
                                     0xFF070A10, 0xFF2B3546, 0xFF151C28 };
    static const ThemePalette light { 0xFF121826, 0xFF667085, 0xFF9AA3B5, 0xFFD6DCE8, 0xFFFFFFFF,
                                      0xFFF5F7FC, 0xFFF3F5FA, 0x13141E46, 0xFFDDE2EC, 0xFFEEF1F7,
                                      0xFFE7EBF3, 0xFFC6CDDA, 0xFFDFE4ED };
    // A reference kept by the caller stays valid but does not follow a later theme switch.
    return lightTheme.load() ? light : dark;
}

float drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, float spacing, juce::Justification justification)
{
    juce::GlyphArrangement measured;
    measured.addLineOfText (font, text, 0.0f, 0.0f);

    const auto width = measured.getBoundingBox (0, -1, true).getWidth();
    const auto codePoints = text.length();
    // Gaps lie only between characters: five characters measuring 40 with spacing 2 give 48. The
    // jmax keeps empty text from getting a negative gap.
    const auto spaced = width + spacing * (float) juce::jmax (codePoints - 1, 0);

    auto x0 = area.getX();

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x0 = area.getX() + area.getWidth() * 0.5f - spaced * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x0 = area.getX() + area.getWidth() - spaced;

    // Converts the vertical centre to a baseline: height 20, ascent 12 and descent 4 give 10 + 4 =
    // 14, so the text spans 2 to 18.
    const auto y0 = area.getY() + area.getHeight() * 0.5f + (font.getAscent() - font.getDescent()) * 0.5f;

    juce::GlyphArrangement line;
    line.addLineOfText (font, text, x0, y0);

    // Each glyph moves once, by its full offset: glyph 3 with spacing 2 shifts by 6, and glyph 0
    // stays at x0.
    for (int k = 1; k < line.getNumGlyphs(); ++k)
        line.moveRangeOfGlyphs (k, 1, (float) k * spacing, 0.0f);

    line.draw (g, juce::AffineTransform());
    return spaced;
}

juce::File getFrameworkFolder()
{
    auto folder = userDocumentsFolder().getChildFile ("NUBARO").getChildFile ("ZEL");
    folder.createDirectory();
    return folder;
}

} // namespace zel
