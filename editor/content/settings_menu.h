#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

namespace kova::ui
{

/** Result ids of the settings menu's items. */
enum SettingsMenuItem
{
    presetsItem = 1,
    webSiteItem = 6,
    creditsItem = 7,
    samplesFolderItem = 8,
    aboutItem = 9,
    bendRangeItemBase = 100   // the range n semitones is item 100 + n
};

/** The pitch-bend ranges offered, in semitones, in menu order. */
constexpr std::array<int, 6> bendRanges { 1, 2, 3, 5, 7, 12 };

/** The "bend" value a result id sets: id - 100 for every id above 100. */
std::optional<int> bendRangeOf (int resultId);

/** The maker's web site, a secure address chosen when the program is built;
    the menu shows its host name (juce::URL::getDomain, without the port). */
juce::URL webSiteAddress();

/** The settings menu, with the bend range item ticked whose range equals
    the given "bend" value rounded to the nearest whole number. */
juce::PopupMenu buildSettingsMenu (float bend);

} // namespace kova::ui
