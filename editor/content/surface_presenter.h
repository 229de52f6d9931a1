#pragma once

#include "editor/content/samples_folder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kova::ui
{

/** Where the surface shows its menus, message boxes and the folder dialog,
    and opens the web site. The standard presenter puts them on screen
    asynchronously; a test puts in its own to see what would be shown and to
    answer in the user's place (the system's folder dialog cannot be driven
    by a test). */
struct SurfacePresenter
{
    using MenuResult = std::function<void (int resultId)>;
    using FolderResult = std::function<void (const juce::File& chosen)>;   // the empty file when cancelled

    std::function<void (juce::PopupMenu, const juce::PopupMenu::Options&, MenuResult)> showMenu;
    std::function<void (const juce::MessageBoxOptions&)> showMessage;

    /** Opens the folder dialog and returns the chooser, which must be kept
        alive until the answer arrives; destroying it abandons the dialog. */
    std::function<std::unique_ptr<juce::FileChooser> (const FolderRequest&, FolderResult)> openFolderDialog;

    std::function<void (const juce::URL&)> openWebSite;

    static SurfacePresenter onScreen();
};

} // namespace kova::ui
