#pragma once

// A popup menu read as a user reads it, for comparing whole menus at once.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace kova::test
{

/** One line per item: "[TEXT]" for a section header, "---" for a separator,
    "> TEXT" for a submenu followed by its items indented by two blanks, else
    "<id> <text>"; " *" follows when ticked and " (disabled)" when not
    enabled. */
inline std::vector<std::string> linesOf (const juce::PopupMenu& menu, const std::string& indent = {})
{
    std::vector<std::string> lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const auto state = std::string (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " (disabled)");

        if (item.isSectionHeader)
            lines.push_back (indent + "[" + item.text.toStdString() + "]");
        else if (item.isSeparator)
            lines.push_back (indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.push_back (indent + "> " + item.text.toStdString() + state);

            for (auto& line : linesOf (*item.subMenu, indent + "  "))
                lines.push_back (std::move (line));
        }
        else
            lines.push_back (indent + std::to_string (item.itemID) + " " + item.text.toStdString() + state);
    }

    return lines;
}

} // namespace kova::test
