#include "editor/content.h"
#include "editor/content/about_box.h"
#include "editor/content/hit_areas.h"
#include "editor/content/samples_folder.h"
#include "editor/content/settings_menu.h"

namespace kova::ui
{

namespace
{
    /** The menus, dialogs and the folder chooser answer after the click is
        long over, when the editor may have been closed: they reach the
        surface only through this. */
    using SafeSurface = juce::Component::SafePointer<Content>;

    void openPresetMenu (Content& surface)
    {
        surface.processor.presets.showPresetMenu (&surface, [safe = SafeSurface (&surface)]
        {
            if (auto* s = safe.getComponent())
                s->repaint();
        });
    }

    void openSettingsMenu (Content& surface)
    {
        // Placed by the pill's rectangle on the screen, so the menu opens at
        // the pill whatever the window's scale.
        const auto pill = surface.localAreaToGlobal (boundsOf (SurfaceArea::settingsPill));
        const auto bend = surface.processor.getRawParameter ("bend")->load();

        surface.presenter.showMenu (buildSettingsMenu (bend),
                                    juce::PopupMenu::Options().withTargetScreenArea (pill.getSmallestIntegerContainer()),
                                    [safe = SafeSurface (&surface)] (int resultId)
                                    {
                                        if (auto* s = safe.getComponent())
                                            s->handleSettingsMenuResult (resultId);
                                    });
    }
}

void Content::mouseDown (const juce::MouseEvent& e)
{
    // Any button: a right-click acts as a left-click.
    for (const auto& hit : hitAreas)
    {
        if (! hit.bounds.contains (e.position))
            continue;

        switch (hit.area)
        {
            case SurfaceArea::statusLine:
                if (processor.library->current.load() != nullptr)
                {
                    credits->show();
                    return;
                }

                if (! processor.library->loading.load())
                {
                    chooseSamplesFolder();
                    return;
                }

                // The first load is still running: the click falls through
                // to the other areas, none of which holds it.
                break;

            case SurfaceArea::previousPreset:
            case SurfaceArea::nextPreset:
                processor.presets.stepPreset (hit.area == SurfaceArea::previousPreset ? -1 : 1);
                repaint();
                return;

            case SurfaceArea::presetBox:
                openPresetMenu (*this);
                return;

            case SurfaceArea::abPill:
                processor.selectStateSlot (1 - processor.abIndex);
                repaint();
                return;

            case SurfaceArea::settingsPill:
                openSettingsMenu (*this);
                return;
        }
    }
}

void Content::handleSettingsMenuResult (int resultId)
{
    if (const auto range = bendRangeOf (resultId))
    {
        processor.setParameterById ("bend", (float) *range);
        return;
    }

    switch (resultId)
    {
        case presetsItem:        openPresetMenu (*this); break;
        case samplesFolderItem:  chooseSamplesFolder(); break;
        case creditsItem:        credits->show(); break;
        case aboutItem:          presenter.showMessage (aboutBox (*processor.library)); break;
        case webSiteItem:        presenter.openWebSite (webSiteAddress()); break;
        default:                 break;   // dismissed, or an id the menu does not have
    }
}

void Content::chooseSamplesFolder()
{
    // The previous chooser goes first, abandoning its dialog and its answer.
    folderChooser.reset();
    folderChooser = presenter.openFolderDialog (samplesFolderRequest(), [safe = SafeSurface (this)] (const juce::File& chosen)
    {
        if (auto* s = safe.getComponent())
            s->samplesFolderChosen (chosen);
    });
}

void Content::samplesFolderChosen (const juce::File& chosen)
{
    const auto choice = judgeChosenFolder (chosen);

    switch (choice.verdict)
    {
        case FolderChoice::Verdict::cancelled:
            return;

        case FolderChoice::Verdict::accepted:
            // Remembered for the next start, and loaded now; a file that
            // cannot be written still leaves the set in use until then.
            storeSamplesFolder (choice.folder);
            processor.library->requestLoad (choice.folder);
            repaint();   // the status line shows the load
            return;

        case FolderChoice::Verdict::noSet:
        case FolderChoice::Verdict::unstorable:
            presenter.showMessage (folderWarning (choice.verdict));
            return;
    }
}

} // namespace kova::ui
