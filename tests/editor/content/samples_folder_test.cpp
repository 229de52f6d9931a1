// Choosing the sample folder: which folder a choice amounts to, the dialog's
// request, and the stored choice as the library's folder search reads it
// back. Folders are real ones, in a temporary folder of the test's own.

#include "editor/content/samples_folder.h"
#include "engine/sample_library.h"
#include "framework/shell_folders.h"
#include "tests/library/library_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kova;
using namespace kova::ui;
using Verdict = FolderChoice::Verdict;

namespace
{
    // Runs each step from picking a folder to finding it again against real directories, with no
    // dialog shown. Tests build folders through makeFolder, pass them to judgeChosenFolder, and in
    // the round trip hand the resulting folder to storeSamplesFolder before asking
    // findLibraryFolder for it. The state shared between tests is the user data folder, which
    // holds the stored choice, so it is wiped before and after each test. The dialog request and
    // the warnings are checked as plain values.
    class SamplesFolderTest : public ::testing::Test
    {
    protected:
        // Wiping beforehand also clears what an aborted run left behind; the tests that expect the
        // user data folder to be absent at their start depend on it.
        void SetUp() override    { userDataFolder().deleteRecursively(); }
        void TearDown() override { userDataFolder().deleteRecursively(); }

        /** A folder of the test's own, with an "index.json" file in each
            of the given sub-paths ("" for the folder itself). */
        juce::File makeFolder (const juce::String& name, const juce::StringArray& setsIn) const
        {
            auto folder = temp / name;
            EXPECT_TRUE (folder.createDirectory());

            for (const auto& sub : setsIn)
            {
                // The empty entry is resolved here to the folder itself; a nested entry such as
                // "Muestras/KOVA_Muestras" gets its parents from createDirectory.
                const auto set = sub.isEmpty() ? folder : folder.getChildFile (sub);
                EXPECT_TRUE (set.createDirectory());
                EXPECT_TRUE (set.getChildFile ("index.json").replaceWithText ("{}"));
            }

            return folder;
        }

        // Reads the raw bytes with no text decoding, so a byte order mark or a trailing line break
        // would show up in a comparison.
        static juce::MemoryBlock bytesOf (const juce::File& file)
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (file.loadFileAsData (bytes));
            return bytes;
        }

        kova::test::TempFolder temp;
    };
}

TEST_F (SamplesFolderTest, TheDialogStartsInTheUserDataFolderOnlyOnceItExists)
{
    auto request = samplesFolderRequest();
    EXPECT_EQ (request.title, "Elige la carpeta de muestras de KOVA (la que tiene index.json)");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    // openMode is 1 and canSelectDirectories is 8, so the literal 9 also pins the numeric value of
    // the flags.
    EXPECT_EQ (request.flags, 9);
    EXPECT_EQ (request.startFolder, zel::userDocumentsFolder());

    // The request looks at the disk on each call: the same function now has to answer with the
    // folder just created.
    ASSERT_TRUE (userDataFolder().createDirectory());
    EXPECT_EQ (samplesFolderRequest().startFolder, userDataFolder());
}

TEST_F (SamplesFolderTest, WhichFolderAChoiceAmountsTo)
{
    struct Case
    {
        // Also the name of the directory created on disk, so the line breaks and the final blank
        // in the last cases really are part of the path being judged.
        const char* name;
        juce::StringArray setsIn;
        Verdict verdict;
        const char* sampleFolder;   // relative to the chosen folder
    };

    // The cases fix the precedence: the chosen folder itself, then "Muestras", then
    // "KOVA_Muestras", whatever order the sets are created in. The search goes one level down, so
    // "tooDeep" finds nothing.
    const std::vector<Case> cases {
        { "itself",          { "" },                              Verdict::accepted, "" },
        { "parentMuestras",  { "Muestras" },                      Verdict::accepted, "Muestras" },
        { "parentKova",      { "KOVA_Muestras" },                 Verdict::accepted, "KOVA_Muestras" },
        { "bothSubfolders",  { "KOVA_Muestras", "Muestras" },     Verdict::accepted, "Muestras" },
        { "itselfAndSub",    { "Muestras", "" },                  Verdict::accepted, "" },
        { "tooDeep",         { "Muestras/KOVA_Muestras" },        Verdict::noSet,    "" },
        { "otherSubfolder",  { "Samples" },                       Verdict::noSet,    "" },
        { "empty",           {},                                  Verdict::noSet,    "" },
        { "line\nbreak",     { "" },                              Verdict::unstorable, "" },
        { "carriage\rreturn", { "KOVA_Muestras" },                Verdict::unstorable, "KOVA_Muestras" },
        { "blank at end ",   { "" },                              Verdict::unstorable, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto chosen = makeFolder (c.name, c.setsIn);
        const auto choice = judgeChosenFolder (chosen);

        EXPECT_EQ (choice.verdict, c.verdict);
        // The folder is compared for refused choices too: noSet hands back the chosen folder, and
        // unstorable still names the folder where the set was found.
        EXPECT_EQ (choice.folder.getFullPathName(),
                   juce::String (c.sampleFolder).isEmpty() ? chosen.getFullPathName()
                                                           : chosen.getChildFile (c.sampleFolder).getFullPathName());
    }
}

TEST_F (SamplesFolderTest, AnIndexThatIsAFolderDoesNotCount)
{
    const auto chosen = makeFolder ("indexIsAFolder", {});
    ASSERT_TRUE (chosen.getChildFile ("index.json").createDirectory());
    // Covers the subfolder lookup as well as the chosen folder; a test for mere existence would
    // accept either one.
    ASSERT_TRUE (chosen.getChildFile ("Muestras").getChildFile ("index.json").createDirectory());

    EXPECT_EQ (judgeChosenFolder (chosen).verdict, Verdict::noSet);
}

TEST_F (SamplesFolderTest, ACancelledDialogIsNoChoice)
{
    // A default-constructed File has an empty path, which is what JUCE's file chooser returns when
    // the user cancels.
    EXPECT_EQ (judgeChosenFolder (juce::File()).verdict, Verdict::cancelled);
}

TEST_F (SamplesFolderTest, TheStoredChoiceHoldsThePathAndNothingElse)
{
    const auto folder = makeFolder (juce::CharPointer_UTF8 ("M\xc3\xbasica graves"), { "" });
    // With the user data folder absent, the store below has to create it before writing.
    ASSERT_FALSE (userDataFolder().exists());

    storeSamplesFolder (folder);

    const auto path = folder.getFullPathName().toStdString();
    const auto bytes = bytesOf (storedChoiceFile());
    EXPECT_EQ (storedChoiceFile(), userDataFolder().getChildFile ("carpeta_muestras.txt"));
    // Built from the block's size rather than up to a terminator, so any extra byte, even a zero,
    // makes the comparison fail. The accented letter must be stored as UTF-8.
    EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()), path);

    // A shorter choice replaces the file whole, leaving nothing of the longer one.
    const auto shorter = makeFolder ("x", { "" });
    storeSamplesFolder (shorter);
    EXPECT_EQ (bytesOf (storedChoiceFile()).toString(), shorter.getFullPathName());
}

TEST_F (SamplesFolderTest, TheFolderSearchFindsTheStoredChoiceAgain)
{
    for (const auto* name : { "plain", "with blanks inside", "acentuada \xc3\xb1" })
    {
        SCOPED_TRACE (name);
        // The set lies one level down, so what gets stored is the resolved KOVA_Muestras folder,
        // not the parent that was chosen.
        const auto choice = judgeChosenFolder (makeFolder (juce::CharPointer_UTF8 (name), { "KOVA_Muestras" }));
        ASSERT_EQ (choice.verdict, Verdict::accepted);

        storeSamplesFolder (choice.folder);
        // Each pass overwrites the previous choice, so a search that kept an earlier answer would
        // fail from the second name on.
        EXPECT_EQ (findLibraryFolder(), choice.folder);
    }
}

TEST_F (SamplesFolderTest, WarningsForFoldersThatAreNotTaken)
{
    const auto noSet = folderWarning (Verdict::noSet);
    EXPECT_EQ (noSet.getTitle(), "KOVA");
    EXPECT_EQ (noSet.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (noSet.getMessage(), juce::String (juce::CharPointer_UTF8 (
                                       "En esa carpeta no est\xc3\xa1n las muestras (falta index.json). "
                                       "Elige la carpeta KOVA_Muestras.")));
    EXPECT_EQ (noSet.getNumButtons(), 1);
    EXPECT_EQ (noSet.getButtonText (0), "OK");
    EXPECT_EQ (noSet.getAssociatedComponent(), nullptr);

    const auto unstorable = folderWarning (Verdict::unstorable);
    EXPECT_EQ (unstorable.getTitle(), "KOVA");
    EXPECT_EQ (unstorable.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (unstorable.getMessage().contains (juce::CharPointer_UTF8 ("salto de l\xc3\xadnea")));
    EXPECT_EQ (unstorable.getNumButtons(), 1);
}
