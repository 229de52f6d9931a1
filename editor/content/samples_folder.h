#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kova::ui
{

/** What the samples-folder dialog is opened with. */
struct FolderRequest
{
    juce::String title;
    juce::File startFolder;
    int flags = 0;
};

/** The dialog for choosing the sample folder: it starts in the user data
    folder when that exists, else in the user's documents folder. */
FolderRequest samplesFolderRequest();

/** What a folder the user chose amounts to. */
struct FolderChoice
{
    enum class Verdict
    {
        cancelled,   // the dialog gave no folder: nothing happens
        accepted,    // folder holds the set and can be remembered
        noSet,       // neither the folder nor its two known sub-folders hold "index.json"
        unstorable   // the set's path would not read back from the stored file as it stands
    };

    Verdict verdict = Verdict::cancelled;
    juce::File folder;   // the sample folder found, for accepted and unstorable
};

/** The sample folder in a chosen folder F: F itself, else F/Muestras, else
    F/KOVA_Muestras, whichever first holds "index.json" as a file. */
FolderChoice judgeChosenFolder (const juce::File& chosen);

/** "carpeta_muestras.txt" in the user data folder. */
juce::File storedChoiceFile();

/** Remembers the sample folder for the next start: the file holds its full
    path and nothing else (UTF-8, no byte-order mark, no line break). A
    folder or file that cannot be written is not reported. */
void storeSamplesFolder (const juce::File& folder);

/** The warning box for a folder that was not accepted. */
juce::MessageBoxOptions folderWarning (FolderChoice::Verdict);

} // namespace kova::ui
