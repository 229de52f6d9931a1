/*
 * Lets the user pick the sample folder and remembers it: the request describes the dialog, its
 * answer is judged, an accepted folder can be stored as text, and a refused one has a warning.
 * These steps do not call one another; the caller joins them.
 */
#include "editor/content/samples_folder.h"

#include "engine/sample_library.h"
#include "framework/shell_folders.h"

namespace kova::ui
{

FolderRequest samplesFolderRequest()
{
    const auto userData = userDataFolder();
    const bool userDataExists = userData.getFullPathName().isNotEmpty() && userData.exists();

    return { "Elige la carpeta de muestras de KOVA (la que tiene index.json)",
             userDataExists ? userData : zel::userDocumentsFolder(),
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };
}

namespace
{
    /** The stored file is read back as one trimmed line, so a path with a line
        break or with blanks at its end would come back as another path. */
    bool readsBackAsItStands (const juce::String& path)
    {
        return ! path.containsAnyOf ("\r\n") && path.trim() == path;
    }
}

FolderChoice judgeChosenFolder (const juce::File& chosen)
{
    using Verdict = FolderChoice::Verdict;

    if (chosen == juce::File())
        return {};

    // The first candidate with an index decides, even if its path cannot be stored; the later ones
    // are then not tried. For a set in F/Muestras the folder returned is that sub-folder, not F.
    for (const auto& candidate : { chosen, chosen.getChildFile ("Muestras"), chosen.getChildFile ("KOVA_Muestras") })
    {
        if (folderHasIndex (candidate))
            return { readsBackAsItStands (candidate.getFullPathName()) ? Verdict::accepted : Verdict::unstorable,
                     candidate };
    }

    return { Verdict::noSet, chosen };
}

juce::File storedChoiceFile()
{
    return userDataFolder().getChildFile ("carpeta_muestras.txt");
}

void storeSamplesFolder (const juce::File& folder)
{
    // The folder may not exist yet, and the file cannot be written without it.
    userDataFolder().createDirectory();
    storedChoiceFile().replaceWithText (folder.getFullPathName(), false, false, "\r\n");
}

juce::MessageBoxOptions folderWarning (FolderChoice::Verdict verdict)
{
    // Any verdict but unstorable gets the text about missing samples, so a warning makes sense
    // only after noSet or unstorable.
    const juce::String message = verdict == FolderChoice::Verdict::unstorable
        ? juce::String (juce::CharPointer_UTF8 ("La ruta de esa carpeta tiene un salto de l\xc3\xadnea o espacios al final "
                                                "y KOVA no podr\xc3\xad" "a recordarla. Cambia el nombre de la carpeta "
                                                "y vuelve a elegirla."))
        : juce::String (juce::CharPointer_UTF8 ("En esa carpeta no est\xc3\xa1n las muestras (falta index.json). "
                                                "Elige la carpeta KOVA_Muestras."));

    return juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::WarningIcon, "KOVA", message);
}

} // namespace kova::ui
