/*
 * Builds the settings menu and turns the id of a chosen pitch range back into semitones.
 */
#include "editor/content/settings_menu.h"

namespace kova::ui
{

std::optional<int> bendRangeOf (int resultId)
{
    // 112 gives 12, while the plain items and 0, a dismissed menu, give nothing. The result is not
    // checked against bendRanges.
    if (resultId > bendRangeItemBase)
        return resultId - bendRangeItemBase;

    return std::nullopt;
}

juce::URL webSiteAddress()
{
    return juce::URL (KOVA_WEB_SITE);
}

juce::PopupMenu buildSettingsMenu (float bend)
{
    // A bend of 6.8 ticks the 7; 4 is not on offer and ticks nothing.
    const auto current = juce::roundToInt (bend);

    juce::PopupMenu bendMenu;

    for (const auto n : bendRanges)
        bendMenu.addItem (bendRangeItemBase + n, juce::String (n) + " semitonos", true, n == current);

    juce::PopupMenu menu;
    menu.addItem (presetsItem, "Presets...");
    menu.addSeparator();
    menu.addItem (samplesFolderItem, juce::CharPointer_UTF8 ("Elegir carpeta de muestras\xe2\x80\xa6"));
    menu.addSubMenu ("Rango del pitch", bendMenu);
    menu.addSeparator();
    menu.addItem (creditsItem, juce::CharPointer_UTF8 ("Cr\xc3\xa9" "ditos del bajista"));
    menu.addItem (aboutItem, juce::CharPointer_UTF8 ("Acerca de KOVA (versi\xc3\xb3n)"));
    menu.addItem (webSiteItem, "Visitar " + webSiteAddress().getDomain());
    return menu;
}

} // namespace kova::ui
