#include "framework/preset_manager.h"
#include "framework/input_guards.h"
#include "framework/shell_folders.h"

#include <cmath>

namespace zel
{

namespace
{
    // The product's own folder name; the framework is shared between
    // products, each of which builds it with its own name.
   #ifdef JucePlugin_Name
    constexpr const char* productName = JucePlugin_Name;
   #else
    constexpr const char* productName = "KOVA";
   #endif

    template <typename Fn>
    void forEachRangedParameter (juce::AudioProcessor& processor, Fn&& fn)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                fn (*ranged);
    }
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& treeToUse, std::vector<FactoryPreset> factory)
    : apvts (treeToUse), factoryPresets (std::move (factory))
{
}

bool PresetManager::isKept (const juce::String& paramId) const
{
    return keepList.contains (paramId);
}

void PresetManager::applyPlainValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    parameter.endChangeGesture();
}

void PresetManager::applyPreset (int index)
{
    if (index < 0 || index >= (int) factoryPresets.size())
        return;

    forEachRangedParameter (apvts.processor, [this] (juce::RangedAudioParameter& p)
    {
        if (! isKept (p.paramID))
            applyPlainValue (p, p.convertFrom0to1 (p.getDefaultValue()));
    });

    const auto& preset = factoryPresets[(size_t) index];

    for (const auto& v : preset.values)
        if (auto* p = apvts.getParameter (v.paramId))
            applyPlainValue (*p, v.value);

    makeCurrent (preset.name);
}

void PresetManager::makeCurrent (const juce::String& name)
{
    currentName = name;

    if (presetChanged)
        presetChanged();
}

juce::File PresetManager::getPresetsFolder()
{
    auto productFolder = userDocumentsFolder().getChildFile ("NUBARO").getChildFile (productName);
    productFolder.createDirectory();

    auto presets = productFolder.getChildFile ("Presets");
    presets.createDirectory();
    return presets;
}

juce::Array<juce::File> PresetManager::getUserPresetFiles() const
{
    // Preset folders travel between machines, so the extension and the order
    // ignore case whatever the local file system does.
    juce::Array<juce::File> files;

    for (const auto& f : getPresetsFolder().findChildFiles (juce::File::findFiles, false, "*"))
        if (f.getFileName().matchesWildcard (juce::String ("*") + fileExtension, true))
            files.add (f);

    struct ByPathIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    } comparator;

    files.sort (comparator, true);
    return files;
}

int PresetManager::getCurrentPresetIndex (const juce::Array<juce::File>& userFiles) const
{
    const auto numFactory = (int) factoryPresets.size();

    for (int i = 0; i < numFactory; ++i)
        if (factoryPresets[(size_t) i].name == currentName)
            return i;

    for (int k = 0; k < userFiles.size(); ++k)
        if (userFiles.getReference (k).getFileNameWithoutExtension() == currentName)
            return numFactory + k;

    return -1;
}

void PresetManager::stepPreset (int delta)
{
    const auto userFiles = getUserPresetFiles();
    const auto numFactory = (int) factoryPresets.size();
    const auto total = numFactory + userFiles.size();

    if (total == 0)
        return;

    const auto current = getCurrentPresetIndex (userFiles);
    const auto x = current < 0 ? 0 : current + delta;
    const auto next = (total + (x % total)) % total;

    if (next < numFactory)
        applyPreset (next);
    else
        loadPresetFile (userFiles.getReference (next - numFactory));
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    // Preset files are shared and downloaded: only a regular file of a
    // preset's size is read (a pipe would block, a huge file would take
    // seconds and gigabytes), and it is parsed from its text alone, so that
    // no document type can make the parser read other files.
    const auto text = readTextFile (file, maxFileBytes);

    if (! text)
        return false;

    auto xml = parseXmlText (*text);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return false;

    for (auto* child : xml->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("P"))
            continue;

        const auto id = child->getStringAttribute ("id");
        auto* p = apvts.getParameter (id);

        if (p == nullptr || isKept (id))
            continue;

        const auto value = (float) child->getStringAttribute ("v").getDoubleValue();

        // "nan" and "inf" read as numbers; they would reach the sound as they
        // are and be saved back, so such a value leaves its parameter alone.
        if (std::isfinite (value))
            applyPlainValue (*p, value);
    }

    if (readExtraState)
        readExtraState (*xml);

    makeCurrent (file.getFileNameWithoutExtension());
    return true;
}

void PresetManager::savePresetFromDialog (int result, juce::AlertWindow& dialog, std::function<void()> onChanged)
{
    if (result != 1)
        return;

    const auto name = juce::File::createLegalFileName (dialog.getTextEditorContents ("name").trim());

    if (name.isEmpty())
        return;

    juce::XmlElement root (rootTag);
    root.setAttribute ("product", productName);

    forEachRangedParameter (apvts.processor, [this, &root] (juce::RangedAudioParameter& p)
    {
        if (isKept (p.paramID))
            return;

        auto* child = root.createNewChildElement ("P");
        child->setAttribute ("id", p.paramID);
        child->setAttribute ("v", (double) p.convertFrom0to1 (p.getValue()));
    });

    if (writeExtraState)
        writeExtraState (root);

    const auto file = getPresetsFolder().getChildFile (name + fileExtension);

    if (! writePresetFile (root, file))
        return;

    makeCurrent (name);

    if (onChanged)
        onChanged();
}

} // namespace zel
