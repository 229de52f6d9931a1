#include "framework/preset_manager.h"

namespace zel
{

bool PresetManager::writePresetFile (const juce::XmlElement& root, const juce::File& file)
{
    // A stream reports a write that fails outright, but not one that stops
    // short (a full disk, a size quota): the bytes on disk are counted before
    // the new file is allowed to replace an existing preset.
    juce::TemporaryFile temp (file);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return false;

        root.writeTo (out);
        out.flush();

        if (out.getStatus().failed() || temp.getFile().getSize() != out.getPosition())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

} // namespace zel
