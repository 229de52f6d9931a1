#include "framework/preset_manager.h"

#include <algorithm>

namespace zel
{

PresetManager::~PresetManager()
{
    // The dialog's callback no longer reaches this manager once it is gone
    // (it holds a weak reference), so SAVE could only do nothing: take the
    // dialog away with it rather than leave a button that silently fails.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    for (auto& dialog : openDialogs)
        if (dialog != nullptr)
            dialog->exitModalState (0);
}

std::unique_ptr<juce::AlertWindow> PresetManager::createSaveDialog (juce::Component* target) const
{
    auto dialog = std::make_unique<juce::AlertWindow> ("Save preset", "Name for your preset:",
                                                       juce::MessageBoxIconType::NoIcon, target);

    dialog->addTextEditor ("name", currentName == "Default" ? juce::String ("My preset") : currentName, {}, false);
    dialog->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // JUCE puts an alert window's buttons first in its focus order, so a name
    // typed at once went to SAVE. Sharing their place, the field comes first
    // by lying above them; it selects all of its text when it takes the
    // focus, so typing replaces the name, and it passes Return and Escape on
    // to the buttons' shortcuts.
    dialog->getTextEditor ("name")->setExplicitFocusOrder (1);
    return dialog;
}

void PresetManager::showSaveDialog (juce::Component* target, std::function<void()> onChanged)
{
    auto dialog = createSaveDialog (target);

    openDialogs.erase (std::remove_if (openDialogs.begin(), openDialogs.end(),
                                       [] (const auto& d) { return d == nullptr; }),
                       openDialogs.end());
    openDialogs.emplace_back (dialog.get());

    // The dialog stays open when the editor closes, and the instance may be
    // removed before the user answers.
    juce::WeakReference<PresetManager> self (this);
    juce::Component::SafePointer<juce::Component> safeTarget (target);

    presenter.showDialog (std::move (dialog),
                          [self, safeTarget, onChanged = std::move (onChanged)] (int result, juce::AlertWindow& d)
                          {
                              if (auto* manager = self.get())
                                  manager->finishSaveDialog (result, d, safeTarget.getComponent(), onChanged);
                          });
}

void PresetManager::finishSaveDialog (int result, juce::AlertWindow& dialog, juce::Component* target,
                                      const std::function<void()>& onChanged)
{
    // The save runs onChanged only when the file was written, which is how a
    // failed write is told apart from a save.
    bool written = false;
    savePresetFromDialog (result, dialog, [&written] { written = true; });

    if (written)
    {
        if (onChanged)
            onChanged();

        return;
    }

    // A cancelled dialog and a name with nothing legal in it save nothing and
    // say nothing; a write that failed must not pass for a save. An existing
    // preset of that name is still whole: the file is replaced only once the
    // new one has been written in full.
    const auto name = juce::File::createLegalFileName (dialog.getTextEditorContents ("name").trim());

    if (result == 1 && name.isNotEmpty())
        presenter.showWarning ("Preset not saved",
                               "\"" + name + "\" could not be written to the presets folder:\n"
                                   + getPresetsFolder().getFullPathName(),
                               target);
}

} // namespace zel
