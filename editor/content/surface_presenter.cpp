/*
 * Fills a presenter with callbacks that hand menus, message boxes, the folder dialog and web
 * addresses to JUCE and the desktop. Menu and folder answers arrive later, through the callback
 * passed in with each request.
 */
#include "editor/content/surface_presenter.h"

#include "framework/desktop.h"

namespace kova::ui
{

SurfacePresenter SurfacePresenter::onScreen()
{
    SurfacePresenter p;

    p.showMenu = [] (juce::PopupMenu menu, const juce::PopupMenu::Options& options, MenuResult onResult)
    {
        menu.showMenuAsync (options, std::move (onResult));
    };

    p.showMessage = [] (const juce::MessageBoxOptions& options)
    {
        juce::AlertWindow::showAsync (options, nullptr);
    };

    p.openFolderDialog = [] (const FolderRequest& request, FolderResult onResult)
    {
        auto chooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, juce::String(),
                                                            true, false, nullptr);

        // onResult is moved into the completion lambda because openFolderDialog has already
        // returned when the user answers.
        chooser->launchAsync (request.flags, [onResult = std::move (onResult)] (const juce::FileChooser& finished)
        {
            onResult (finished.getResult());
        });

        return chooser;
    };

    p.openWebSite = [] (const juce::URL& address) { zel::openOnDesktop (address.toString (true)); };
    return p;
}

} // namespace kova::ui
