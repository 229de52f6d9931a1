/*
 * Supplies the four functions through which a preset manager reaches the screen by default. They
 * capture nothing and share no state, so each call stands alone. The menu and dialog calls return
 * before the user has answered; the answer arrives later through the callback passed in, which
 * must guard anything that may be gone by then.
 */
#include "framework/preset_manager.h"
#include "framework/desktop.h"

namespace zel
{

PresetManager::Presenter PresetManager::Presenter::onScreen()
{
    Presenter p;

    p.showMenu = [] (juce::PopupMenu menu, const juce::PopupMenu::Options& options, MenuResult onResult)
    {
        // A menu dismissed without a choice reports 0, which the manager ignores.
        menu.showMenuAsync (options, std::move (onResult));
    };

    p.showDialog = [] (std::unique_ptr<juce::AlertWindow> dialog, DialogResult onResult)
    {
        // The modal state owns the dialog from here and deletes it once the
        // callback has read the field.
        auto* window = dialog.release();
        juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);

        // The first true takes keyboard focus, so a name can be typed at once; the last has the
        // window deleted on dismissal.
        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create ([safeWindow, onResult = std::move (onResult)] (int result)
                                 {
                                     // If the window was destroyed some other way, the result is
                                     // dropped.
                                     if (auto* w = safeWindow.getComponent())
                                         onResult (result, *w);
                                 }),
                                 true);
    };

    p.showWarning = [] (const juce::String& title, const juce::String& message, juce::Component* associated)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle (title)
                                          .withMessage (message)
                                          .withButton ("OK")
                                          .withAssociatedComponent (associated),
                                      nullptr);
    };

    p.openFolder = [] (const juce::File& folder) { openOnDesktop (folder.getFullPathName()); };
    return p;
}

} // namespace zel
