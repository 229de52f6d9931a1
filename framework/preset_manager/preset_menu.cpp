#include "framework/preset_manager.h"

namespace zel
{

juce::PopupMenu PresetManager::buildPresetMenu (const juce::Array<juce::File>& userFiles) const
{
    // A factory preset and a user file of the same name are both ticked: the
    // menu cannot tell which of the two was loaded last.
    juce::PopupMenu menu;
    menu.addSectionHeader ("FACTORY");

    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& name = factoryPresets[i].name;
        menu.addItem (firstFactoryItem + (int) i, name, true, name == currentName);
    }

    if (! userFiles.isEmpty())
    {
        menu.addSectionHeader ("MY PRESETS");

        for (int k = 0; k < userFiles.size(); ++k)
        {
            const auto name = userFiles.getReference (k).getFileNameWithoutExtension();
            menu.addItem (firstUserItem + k, name, true, name == currentName);
        }
    }

    menu.addSeparator();
    menu.addItem (saveItem, "Save preset...");
    menu.addItem (openFolderItem, "Open presets folder");
    return menu;
}

void PresetManager::showPresetMenu (juce::Component* target, std::function<void()> onChanged)
{
    // The user files are the ones listed now, so a choice loads the file the
    // user saw even when the folder changes while the menu is open.
    auto files = getUserPresetFiles();
    auto menu = buildPresetMenu (files);

    // The menu can outlive both its target and this manager (the host may
    // close the editor or remove the instance while it is open).
    juce::WeakReference<PresetManager> self (this);
    juce::Component::SafePointer<juce::Component> safeTarget (target);

    presenter.showMenu (std::move (menu),
                        juce::PopupMenu::Options().withTargetComponent (target),
                        [self, files = std::move (files), safeTarget, onChanged = std::move (onChanged)] (int itemId)
                        {
                            if (auto* manager = self.get())
                                manager->handlePresetMenuResult (itemId, files, safeTarget.getComponent(), onChanged);
                        });
}

void PresetManager::handlePresetMenuResult (int itemId, const juce::Array<juce::File>& menuFiles,
                                            juce::Component* target, const std::function<void()>& onChanged)
{
    if (itemId >= firstFactoryItem && itemId <= lastFactoryItem)
    {
        applyPreset (itemId - firstFactoryItem);

        if (onChanged)
            onChanged();
    }
    else if (itemId >= firstUserItem && itemId <= lastUserItem)
    {
        // A file gone since the menu was built fails to load and changes
        // nothing; the caller still hears of the choice.
        loadPresetFile (menuFiles[itemId - firstUserItem]);

        if (onChanged)
            onChanged();
    }
    else if (itemId == saveItem)
    {
        showSaveDialog (target, onChanged);
    }
    else if (itemId == openFolderItem)
    {
        const auto folder = getPresetsFolder();

        if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
            presenter.openFolder (folder);
    }
}

} // namespace zel
