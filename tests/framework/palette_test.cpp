/*
 * Compares the colours of both theme palettes with a table written out here, so a changed colour
 * has to be changed in two places on purpose. The theme is a global flag, which the test switches
 * and a guard object puts back.
 */
#include "framework/shared_gfx.h"

#include <gtest/gtest.h>

// Both theme palettes, entry by entry, including those nothing reads yet.

namespace
{

/** Restores the theme flag a test changes, whatever it held before. */
struct KeepTheme
{
    // Runs on leaving the test by any path, so later tests see the theme they would have seen
    // without this one.
    ~KeepTheme() { zel::lightTheme = before; }
    const bool before = zel::lightTheme.load();
};

TEST (ThemePalette, EveryEntryOfTheDarkAndTheLightPalette)
{
    struct Entry
    {
        const char* name;
        // A pointer to member, so one row can be read from whichever palette is current.
        juce::uint32 zel::ThemePalette::*entry;
        juce::uint32 dark, light;
    };

    const Entry entries[] = {
        { "text", &zel::ThemePalette::text, 0xFFE9EEF8, 0xFF121826 },
        { "textDim", &zel::ThemePalette::textDim, 0xFF7C879A, 0xFF667085 },
        { "3", &zel::ThemePalette::unused3, 0xFF4A5568, 0xFF9AA3B5 },
        { "outline", &zel::ThemePalette::outline, 0xFF1C2432, 0xFFD6DCE8 },
        { "5", &zel::ThemePalette::unused5, 0xFF10151F, 0xFFFFFFFF },
        { "6", &zel::ThemePalette::unused6, 0xFF0A0D14, 0xFFF5F7FC },
        { "7", &zel::ThemePalette::unused7, 0xFF05080D, 0xFFF3F5FA },
        { "8", &zel::ThemePalette::unused8, 0x0EFFFFFF, 0x13141E46 },
        { "9", &zel::ThemePalette::unused9, 0xFF1A2230, 0xFFDDE2EC },
        { "surface", &zel::ThemePalette::surface, 0xFF0B1018, 0xFFEEF1F7 },
        { "11", &zel::ThemePalette::unused11, 0xFF070A10, 0xFFE7EBF3 },
        { "knobTick", &zel::ThemePalette::knobTick, 0xFF2B3546, 0xFFC6CDDA },
        { "knobTrack", &zel::ThemePalette::knobTrack, 0xFF151C28, 0xFFDFE4ED },
    };

    // Stops the build when the palette gains an entry without a row here. Only the number is
    // compared, so no entry may be listed twice.
    static_assert (sizeof (zel::ThemePalette) == std::size (entries) * sizeof (juce::uint32));

    const KeepTheme keep;

    for (const auto light : { false, true })
    {
        // The flag is set before the palette is asked for, and the reference is fetched anew in
        // each round.
        zel::lightTheme = light;
        const auto& palette = zel::themePalette();

        for (const auto& e : entries)
            EXPECT_EQ (palette.*e.entry, light ? e.light : e.dark)
                << (light ? "light " : "dark ") << e.name << ": " << juce::String::toHexString ((int) (palette.*e.entry));
    }
}

} // namespace
