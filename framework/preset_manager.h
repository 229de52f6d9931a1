#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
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

    juce::StringArray keepList;
    std::function<void (juce::XmlElement&)> writeExtraState;
    std::function<void (juce::XmlElement&)> readExtraState;
    juce::AudioProcessorValueTreeState& apvts;
    std::vector<FactoryPreset> factoryPresets;
    juce::String currentName { "Default" };

    /** Root tag and file extension of the user preset files. */
    static constexpr const char* rootTag = "ZELPRESET";
    static constexpr const char* fileExtension = ".zelp";

    /** Larger files are refused unread; a preset of twenty parameters takes
        about a kilobyte. */
    static constexpr juce::int64 maxFileBytes = 1 << 20;

private:
    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

} // namespace zel
