#include "framework/preset_manager.h"

namespace zel
{

namespace
{
    void openInFileManager (const juce::File& folder)
    {
       #if JUCE_WINDOWS || JUCE_MAC
        // The shell receives the path as one document, not as a command line.
        folder.startAsProcess();
       #else
        // Opening a document here goes through /bin/sh with the path inside
        // the command text; the folder's path is handed over as one argument
        // instead, so no character in it can become part of a command.
        juce::ChildProcess opener;
        opener.start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0);
       #endif
    }
}

PresetManager::Presenter PresetManager::Presenter::onScreen()
{
    Presenter p;

    p.showMenu = [] (juce::PopupMenu menu, const juce::PopupMenu::Options& options, MenuResult onResult)
    {
        menu.showMenuAsync (options, std::move (onResult));
    };

    p.showDialog = [] (std::unique_ptr<juce::AlertWindow> dialog, DialogResult onResult)
    {
        // The modal state owns the dialog from here and deletes it once the
        // callback has read the field.
        auto* window = dialog.release();
        juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);

        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create ([safeWindow, onResult = std::move (onResult)] (int result)
                                 {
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

    p.openFolder = openInFileManager;
    return p;
}

} // namespace zel
