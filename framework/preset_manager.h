#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zel
{

/** One parameter setting of a factory preset: a parameter id and a plain
    value in the parameter's own units (never the normalised 0..1 value). */
struct PresetValue
{
    juce::String paramId;
    float value = 0.0f;
};

/** A named list of settings; parameters it does not list take their defaults. */
struct FactoryPreset
{
    juce::String name;
    std::vector<PresetValue> values;
};

/** The product-independent preset service: applies factory presets to a
    parameter tree, reads and writes user preset files (".zelp") and steps
    through the joined list of both.

    The current preset is known only by its name; its position is worked out
    from the name whenever it is needed, so a preset file renamed or deleted
    behind the manager's back can never leave a stale index.
*/
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& treeToUse, std::vector<FactoryPreset> factory);

    /** Closes any save dialog still open: it is a window of its own and
        would otherwise outlive the manager whose state it saves. */
    ~PresetManager();

    /** Resets every ranged, non-kept parameter to its default, then sets the
        preset's values; an index outside the factory list changes nothing. */
    void applyPreset (int index);

    bool isKept (const juce::String& paramId) const;

    /** Sets one parameter from a plain value as one complete host gesture. */
    static void applyPlainValue (juce::RangedAudioParameter& parameter, float plainValue);

    /** Documents/NUBARO/<product>/Presets, created if missing. */
    static juce::File getPresetsFolder();

    /** The "*.zelp" files lying directly in the presets folder, sorted by path. */
    juce::Array<juce::File> getUserPresetFiles() const;

    /** Position of the current preset in the joined list (factory presets,
        then user files), or -1 when its name matches nothing. */
    int getCurrentPresetIndex (const juce::Array<juce::File>& userFiles) const;

    /** Moves through the joined list by delta, wrapping at both ends. */
    void stepPreset (int delta);

    /** Applies a user preset file; false (and nothing changed) unless the file
        is a regular file of at most maxFileBytes holding XML with the root
        "ZELPRESET". A value that is not a finite number is skipped. */
    bool loadPresetFile (const juce::File& file);

    /** Saves the current parameter values under the name typed into the save
        dialog's "name" field, when the dialog was confirmed (result 1). */
    void savePresetFromDialog (int result, juce::AlertWindow& dialog, std::function<void()> onChanged);

    //==============================================================================
    /** Ids of the preset menu's items. */
    enum MenuItem
    {
        firstFactoryItem = 1,     // factory preset i is item 1 + i
        lastFactoryItem = 999,
        firstUserItem = 1000,     // user file k is item 1000 + k
        lastUserItem = 4999,
        saveItem = 5000,
        openFolderItem = 5001
    };

    /** The preset menu over the given user files: the factory presets, the
        user files when there are any, "Save preset..." and "Open presets
        folder", each item ticked whose text is the current name. */
    juce::PopupMenu buildPresetMenu (const juce::Array<juce::File>& userFiles) const;

    /** Builds the menu over the user files as they are now, shows it against
        the target and returns at once; the choice is handled when it is made.
        onChanged (may be empty) runs after a preset has been applied or loaded. */
    void showPresetMenu (juce::Component* target, std::function<void()> onChanged);

    /** Acts on a choice from a menu built over menuFiles; 0 (dismissed) and
        unknown ids do nothing. */
    void handlePresetMenuResult (int itemId, const juce::Array<juce::File>& menuFiles,
                                 juce::Component* target, const std::function<void()>& onChanged);

    /** Where the menu, the save dialog and a warning are shown and the presets
        folder is opened. The standard presenter shows everything on screen
        asynchronously and hands the folder to the file manager; a test puts
        its own in to see what would be shown and to make the choice itself. */
    struct Presenter
    {
        using MenuResult = std::function<void (int itemId)>;
        using DialogResult = std::function<void (int result, juce::AlertWindow& dialog)>;

        std::function<void (juce::PopupMenu, const juce::PopupMenu::Options&, MenuResult)> showMenu;
        std::function<void (std::unique_ptr<juce::AlertWindow>, DialogResult)> showDialog;
        std::function<void (const juce::String& title, const juce::String& message, juce::Component* associated)> showWarning;
        std::function<void (const juce::File& folder)> openFolder;

        static Presenter onScreen();
    };

    //==============================================================================
    juce::StringArray keepList;
    std::function<void (juce::XmlElement&)> writeExtraState;
    std::function<void (juce::XmlElement&)> readExtraState;

    /** When set, called on the caller's thread each time the manager makes
        another preset the current one (a factory preset applied, a file
        loaded or saved), after its values and the current name are set. */
    std::function<void()> presetChanged;
    juce::AudioProcessorValueTreeState& apvts;
    std::vector<FactoryPreset> factoryPresets;
    juce::String currentName { "Default" };

    /** Root tag and file extension of the user preset files. */
    static constexpr const char* rootTag = "ZELPRESET";
    static constexpr const char* fileExtension = ".zelp";

    /** Larger files are refused unread; a preset of twenty parameters takes
        about a kilobyte. */
    static constexpr juce::int64 maxFileBytes = 1 << 20;

    Presenter presenter = Presenter::onScreen();

private:
    void makeCurrent (const juce::String& name);

    /** The save dialog, not yet shown, placed over the target. */
    std::unique_ptr<juce::AlertWindow> createSaveDialog (juce::Component* target) const;

    /** Shows the save dialog and returns at once; SAVE writes the preset and
        runs onChanged, a write that fails is shown as a warning. */
    void showSaveDialog (juce::Component* target, std::function<void()> onChanged);

    void finishSaveDialog (int result, juce::AlertWindow& dialog, juce::Component* target,
                           const std::function<void()>& onChanged);

    /** Writes the preset beside the target and moves it over the target only
        once every byte is on disk; false, with an existing file left whole,
        when anything fails. */
    static bool writePresetFile (const juce::XmlElement& root, const juce::File& file);

    std::vector<juce::Component::SafePointer<juce::AlertWindow>> openDialogs;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

} // namespace zel
