// The settings menu as a user reads it, walked from the menu the builder
// returns; the ticks of its pitch-range submenu follow the "bend" value.

#include "editor/content/settings_menu.h"
#include "tests/support/menu_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kova::ui;
using kova::test::linesOf;

namespace
{
    std::vector<std::string> expectedMenu (int tickedRange)
    {
        std::vector<std::string> lines { "1 Presets...", "---",
                                         "8 Elegir carpeta de muestras\xe2\x80\xa6",
                                         "> Rango del pitch" };

        for (const auto n : { 1, 2, 3, 5, 7, 12 })
            lines.push_back ("  " + std::to_string (100 + n) + " " + std::to_string (n) + " semitonos"
                             + (n == tickedRange ? " *" : ""));

        lines.push_back ("---");
        lines.push_back ("7 Cr\xc3\xa9" "ditos del bajista");
        lines.push_back ("9 Acerca de KOVA (versi\xc3\xb3n)");
        lines.push_back ("6 Visitar " + webSiteAddress().getDomain().toStdString());
        return lines;
    }
}

TEST (SettingsMenu, ItemsAndTheTickOfTheBendRange)
{
    struct Case { float bend; int ticked; };

    // 4 is a value a host can set but the menu does not offer: nothing ticked.
    // Fractions round to the nearest range.
    for (const auto& c : { Case { 2.0f, 2 }, Case { 4.0f, 0 }, Case { 12.0f, 12 }, Case { 1.0f, 1 },
                           Case { 6.6f, 7 }, Case { 2.4f, 2 } })
    {
        SCOPED_TRACE ("bend " + std::to_string (c.bend));
        EXPECT_EQ (linesOf (buildSettingsMenu (c.bend)), expectedMenu (c.ticked));
    }
}

TEST (SettingsMenu, IdsAboveOneHundredCarryTheBendRange)
{
    struct Case { int id; std::optional<int> range; };

    for (const auto& c : { Case { 0, {} }, Case { 1, {} }, Case { 9, {} }, Case { 100, {} },
                           Case { 101, 1 }, Case { 105, 5 }, Case { 112, 12 }, Case { 113, 13 } })
        EXPECT_EQ (bendRangeOf (c.id), c.range) << "id " << c.id;
}

TEST (SettingsMenu, WebSiteIsSecureAndShownByItsHostName)
{
    const auto address = webSiteAddress();
    const auto host = address.getDomain();

    EXPECT_TRUE (address.toString (false).startsWith ("https://")) << address.toString (false);
    EXPECT_TRUE (host.isNotEmpty());
    EXPECT_FALSE (host.containsAnyOf ("/:@ "));
    EXPECT_TRUE (address.toString (false).startsWith ("https://" + host));
}
