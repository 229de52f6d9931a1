// The preset menu and the save dialog over a real processor, with real
// files in the test's private HOME. Menus and dialogs go through the preset
// manager's presenter: the tests put in one that records what would be shown
// and then make the user's choice themselves; a few tests keep the standard
// presenter and drive real windows (under xvfb-run).

#include "tests/support/menu_lines.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace kova::test;
using Presenter = zel::PresetManager::Presenter;

namespace
{
    // Builds a preset holding a single parameter. Tests that write several files give each its own
    // tone, so the tone alone tells which file was loaded.
    juce::String presetText (float tone)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ZELPRESET product=\"KOVA\">\n  <P id=\"tone\" v=\""
               + juce::String (tone) + "\"/>\n</ZELPRESET>\n";
    }

    // The left side is taken by value and appended to, so factorySection() + userSection +
    // fixedItems leaves its named operands as they were.
    std::vector<std::string> operator+ (std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // The tail of the menu as linesOf() renders it: a separator, then id and text. The same ids,
    // 5000 and 5001, are what the tests hand to Screen::choose.
    const std::vector<std::string> fixedItems { "---", "5000 Save preset...", "5001 Open presets folder" };

    /** Everything a preset manager asks to show, kept as a screen would show it. */
    struct Screen
    {
        // Replaces the manager's four presenter callbacks. They hold this, so a Screen must stay
        // where it was built, and alive, for as long as the manager may present something through
        // it.
        explicit Screen (zel::PresetManager& presets)
        {
            presets.presenter.showMenu = [this] (juce::PopupMenu m, const juce::PopupMenu::Options& options,
                                                 Presenter::MenuResult onResult)
            {
                ++menusShown;
                menu = std::move (m);
                menuTarget = options.getTargetComponent();
                menuParent = options.getParentComponent();
                // Kept, not called: the choice happens when the test calls choose. A later menu
                // overwrites it, so choose answers the latest one.
                choose = std::move (onResult);
            };

            presets.presenter.showDialog = [this] (std::unique_ptr<juce::AlertWindow> d, Presenter::DialogResult onResult)
            {
                dialog = std::move (d);
                answer = std::move (onResult);
            };

            presets.presenter.showWarning = [this] (const juce::String& title, const juce::String& message, juce::Component*)
            {
                warnings.add (title + ": " + message);
            };

            presets.presenter.openFolder = [this] (const juce::File& folder) { openedFolders.add (folder); };
        }

        /** Types into the dialog's field and answers it as its button would. */
        void answerDialog (int result, const juce::String& typed)
        {
            // A fatal assertion returns from this helper only, and needs it to be void; the
            // calling test carries on after it.
            ASSERT_NE (dialog, nullptr);
            dialog->getTextEditor ("name")->setText (typed);
            // The name is not passed by itself: the callback gets the dialog, whose field now
            // holds it.
            answer (result, *dialog);
        }

        int menusShown = 0;
        juce::PopupMenu menu;
        // Only compared, never dereferenced: the target may be deleted while the Screen still
        // holds its address, as in the tests that reset editorSurface.
        juce::Component* menuTarget = nullptr;
        juce::Component* menuParent = nullptr;
        Presenter::MenuResult choose;
        // Owned here once the presenter hands it over. Answering does not delete it; it stays
        // until the next dialog replaces it or the Screen goes.
        std::unique_ptr<juce::AlertWindow> dialog;
        Presenter::DialogResult answer;
        juce::StringArray warnings;
        juce::Array<juce::File> openedFolders;
    };

    bool haveDisplay()
    {
        return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
    }

    /** Lets no file this process writes grow past a size, as a full disk or a
        quota does, until it goes out of scope. A write past the limit then
        fails instead of ending the process. */
    struct FileSizeLimit
    {
        explicit FileSizeLimit (rlim_t bytes)
        {
            ::getrlimit (RLIMIT_FSIZE, &saved);
            // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. It is
            // ignored before the limit drops, so that no write can meet the limit with the default
            // action still in place.
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered. An unprivileged process cannot raise its hard limit
            // again, so lowering that too would keep the destructor from restoring the old state.
            const rlimit limit { bytes, saved.rlim_max };
            EXPECT_EQ (::setrlimit (RLIMIT_FSIZE, &limit), 0);
        }

        // Undoes the constructor in reverse: the limit goes up first, and only then does the
        // signal get its old handler back.
        ~FileSizeLimit()
        {
            ::setrlimit (RLIMIT_FSIZE, &saved);
            std::signal (SIGXFSZ, previousHandler);
        }

        rlimit saved {};
        void (*previousHandler) (int) = nullptr;
    };

    /** Puts a plain file where the product's folder belongs, so that the
        presets folder cannot be made, and removes it again. */
    struct BlockedPresetsFolder
    {
        BlockedPresetsFolder()
        {
            // The folder must go first, because a file cannot replace a directory. Presets written
            // earlier in the test go with it and are not brought back.
            productFolder.deleteRecursively();
            EXPECT_TRUE (productFolder.replaceWithText ("not a folder"));
        }

        ~BlockedPresetsFolder() { productFolder.deleteFile(); }

        // The parent of the presets folder. While a plain file has this path, no directory can be
        // created below it.
        juce::File productFolder = zel::PresetManager::getPresetsFolder().getParentDirectory();
    };
}

// Fixture for tests that make the user's choice by hand. It works on the processor of
// ProcessorTest, whose current preset the tests expect to start as "Bass Real". The usual path is
// openMenu(), which fills screen, then screen.choose (id), then checks on the processor, the files
// and seenByOnChanged.
class PresetMenuTest : public ProcessorTest
{
protected:
    /** Opens the menu as the editor does; onChanged records what it sees. */
    void openMenu()
    {
        // The name is read while onChanged runs, not afterwards, so a callback that came before
        // the name was set would record the old one.
        presets.showPresetMenu (&surface, [this] { seenByOnChanged.push_back (presets.currentName); });
    }

    /** The "FACTORY" section for the product's factory list. */
    std::vector<std::string> factorySection (const juce::String& ticked) const
    {
        std::vector<std::string> lines { "[FACTORY]" };

        for (size_t i = 0; i < presets.factoryPresets.size(); ++i)
        {
            const auto& name = presets.factoryPresets[i].name;
            // Ids are the index plus one, since a popup menu reports 0 when it is dismissed: index
            // 5 gives "6 Tumbao".
            lines.push_back (std::to_string (i + 1) + " " + name.toStdString() + (name == ticked ? " *" : ""));
        }

        return lines;
    }

    // Must stay declared above screen, whose initialiser uses it.
    zel::PresetManager& presets = processor.presets;
    Screen screen { presets };
    juce::Component surface;
    std::vector<juce::String> seenByOnChanged;
};

TEST_F (PresetMenuTest, IsShownAgainstTheTargetAndReturnsBeforeAnyChoice)
{
    // Moves tone off the preset's value, so that applying any preset merely by opening the menu
    // would show below.
    setPlain (processor, "tone", 0.9f);
    openMenu();

    EXPECT_EQ (screen.menusShown, 1);
    EXPECT_EQ (screen.menuTarget, &surface);
    EXPECT_EQ (screen.menuParent, nullptr);
    EXPECT_TRUE (seenByOnChanged.empty());
    EXPECT_EQ (presets.currentName, "Bass Real");
    EXPECT_FLOAT_EQ (plain (processor, "tone"), 0.9f);
}

TEST_F (PresetMenuTest, FactoryOnlyMenuHasNoUserSection)
{
    presets.currentName = "Default";
    openMenu();

    const auto lines = linesOf (screen.menu);
    EXPECT_EQ (lines, factorySection ("Default") + fixedItems);

    // One heading, 16 factory presets and 3 fixed items. factorySection() follows whatever the
    // table holds, so these literals are what pin the product's own list. With the heading at
    // index 0, a preset's line index equals its id.
    ASSERT_EQ (lines.size(), 20u);
    EXPECT_EQ (lines[1], "1 Default *");
    EXPECT_EQ (lines[6], "6 Tumbao");
    EXPECT_EQ (lines[16], "16 Synth Ácido");
}

TEST_F (PresetMenuTest, UserFilesFollowTheFactoryPresetsInListOrder)
{
    // Written out of order on purpose. c.ZELP shows that the extension's case does not matter;
    // notes.txt and the file inside sub must stay out, so neither other types nor subfolders are
    // listed.
    writePreset ("b.zelp", presetText (0.3f));
    writePreset ("A.zelp", presetText (0.7f));
    writePreset ("c.ZELP", presetText (0.1f));
    writePreset ("notes.txt", "not a preset");
    ASSERT_TRUE (presetFile ("sub").createDirectory());
    ASSERT_TRUE (presetFile ("sub").getChildFile ("d.zelp").replaceWithText (presetText (0.2f)));

    presets.currentName = "b";
    openMenu();

    const std::vector<std::string> userSection { "[MY PRESETS]", "1000 A", "1001 b *", "1002 c" };
    EXPECT_EQ (linesOf (screen.menu), factorySection ({}) + userSection + fixedItems);
}

TEST_F (PresetMenuTest, TicksGoByExactName)
{
    writePreset ("Tumbao.zelp", presetText (0.3f));

    struct Case { const char* currentName; std::vector<std::string> ticked; };

    const Case cases[] = {
        { "Tumbao",  { "6 Tumbao *", "1000 Tumbao *" } },   // a user file named like a factory preset: both
        { "tumbao",  {} },
        { "Deleted", {} },                                  // a name that no entry carries any more
        { "",        {} },
    };

    for (const auto& c : cases)
    {
        presets.currentName = c.currentName;
        openMenu();

        std::vector<std::string> ticked;

        for (const auto& line : linesOf (screen.menu))
            if (line.size() > 2 && line.substr (line.size() - 2) == " *")
                ticked.push_back (line);

        EXPECT_EQ (ticked, c.ticked) << c.currentName;
    }
}

TEST_F (PresetMenuTest, EachChoiceActsOnTheProcessor)
{
    writePreset ("A.zelp", presetText (0.7f));
    writePreset ("b.zelp", presetText (0.3f));

    struct Case { int id; const char* name; float tone; bool changed; };

    // Being called back is not the same as being applied. 17 and 1002 lie in the preset ranges
    // with nothing behind them, so name and tone stay but onChanged still runs once. For 0,
    // negative ids and ids past 5001 it does not run at all.
    const Case cases[] = {
        { 6,      "Tumbao",    0.45f, true },
        { 1,      "Default",   0.46f, true },
        { 16,     "Synth Ácido", 0.72f, true },
        { 1000,   "A",         0.7f,  true },
        { 1001,   "b",         0.3f,  true },
        { 17,     "Bass Real", 0.9f,  true },    // beyond the factory list: nothing to apply
        { 999,    "Bass Real", 0.9f,  true },
        { 1002,   "Bass Real", 0.9f,  true },    // beyond the files listed in the menu
        { 4999,   "Bass Real", 0.9f,  true },
        { 0,      "Bass Real", 0.9f,  false },   // dismissed
        { -1,     "Bass Real", 0.9f,  false },
        { 5002,   "Bass Real", 0.9f,  false },
        { 100000, "Bass Real", 0.9f,  false },
    };

    for (const auto& c : cases)
    {
        // Index 1 is "Bass Real", and applying it sets tone, so the 0.9 has to come second. No
        // preset chosen in the table has that tone, so a row that still reads 0.9 applied nothing.
        presets.applyPreset (1);
        setPlain (processor, "tone", 0.9f);
        seenByOnChanged.clear();

        openMenu();
        screen.choose (c.id);

        // The names are UTF-8 bytes and "Ácido" is not ASCII, which juce::String expects of a bare
        // const char*; hence the explicit pointer type.
        EXPECT_EQ (presets.currentName, juce::CharPointer_UTF8 (c.name)) << c.id;
        EXPECT_NEAR (plain (processor, "tone"), c.tone, 1.0e-6f) << c.id;
        const auto expectedChanges = c.changed ? std::vector<juce::String> { presets.currentName } : std::vector<juce::String>();
        EXPECT_EQ (seenByOnChanged, expectedChanges) << c.id;
        EXPECT_EQ (screen.dialog, nullptr) << c.id;
        EXPECT_TRUE (screen.openedFolders.isEmpty()) << c.id;
    }
}

TEST_F (PresetMenuTest, FactoryChoiceAppliesTheWholePresetBeforeOnChanged)
{
    // A second processor given the same preset directly supplies the expected values. Index 12
    // here is id 13 in the menu.
    KovaProcessor reference;
    reference.presets.applyPreset (12);

    // Moves each parameter off its present value, 0 to 1 and anything else to 0, so that one the
    // preset fails to set has a chance to differ from the reference.
    for (const auto& id : hostOrderIds())
        setPlain (processor, id, plain (processor, id) == 0.0f ? 1.0f : 0.0f);

    std::vector<float> toneSeen;
    // Reads tone inside the callback: a call made before the preset was applied would record the
    // value set above, and a second call would add a second entry.
    presets.showPresetMenu (&surface, [&] { toneSeen.push_back (plain (processor, "tone")); });
    screen.choose (13);

    for (const auto& id : hostOrderIds())
        EXPECT_EQ (plain (processor, id), plain (reference, id)) << id;

    EXPECT_EQ (presets.currentName, reference.presets.currentName);
    EXPECT_EQ (toneSeen, std::vector<float> { plain (reference, "tone") });
}

TEST_F (PresetMenuTest, UserFilesAreTheOnesListedWhenTheMenuWasBuilt)
{
    writePreset ("A.zelp", presetText (0.7f));
    auto b = writePreset ("b.zelp", presetText (0.3f));
    setPlain (processor, "tone", 0.9f);

    // Deleted while the menu is open: nothing changes, the caller still hears.
    openMenu();
    ASSERT_TRUE (b.deleteFile());
    // A is 1000 and b is 1001, so this id points at the file just deleted.
    screen.choose (1001);

    EXPECT_EQ (presets.currentName, "Bass Real");
    EXPECT_FLOAT_EQ (plain (processor, "tone"), 0.9f);
    EXPECT_EQ (seenByOnChanged, std::vector<juce::String> { "Bass Real" });

    // A file that sorts first, added while the menu is open, shifts nothing.
    openMenu();
    // With b gone, this menu lists only A, as 1000. If the choice read the folder again, 1000
    // would now mean 0.zelp and tone would become 0.1.
    writePreset ("0.zelp", presetText (0.1f));
    screen.choose (1000);

    EXPECT_EQ (presets.currentName, "A");
    EXPECT_FLOAT_EQ (plain (processor, "tone"), 0.7f);
}

TEST_F (PresetMenuTest, OpenPresetsFolderCreatesItFirst)
{
    const auto folder = zel::PresetManager::getPresetsFolder();
    openMenu();
    // Cleared after the menu is built, so the folder is known to be missing when the choice is
    // made and only the choice can have created it.
    clearPresets();
    ASSERT_FALSE (folder.exists());

    screen.choose (5001);

    EXPECT_EQ (screen.openedFolders, juce::Array<juce::File> { folder });
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (seenByOnChanged.empty());
    EXPECT_EQ (presets.currentName, "Bass Real");
}

TEST_F (PresetMenuTest, OpenPresetsFolderOpensNothingThatCannotBeMade)
{
    openMenu();
    // Put in place after the menu was built, so it is the choice that meets the blocked path.
    BlockedPresetsFolder blocked;

    screen.choose (5001);

    EXPECT_TRUE (screen.openedFolders.isEmpty());
    EXPECT_TRUE (seenByOnChanged.empty());
}

TEST_F (PresetMenuTest, TheMenuDoesNothingOnceItsManagerIsGone)
{
    auto owner = std::make_unique<KovaProcessor>();
    Screen ownScreen (owner->presets);
    int changes = 0;

    owner->presets.showPresetMenu (&surface, [&changes] { ++changes; });
    // The callback kept in ownScreen outlives the manager, so it has to find out for itself that
    // the manager is gone.
    owner.reset();

    // One id of each kind: factory preset, user file, save dialog and open folder.
    for (const int id : { 6, 1000, 5000, 5001 })
        ownScreen.choose (id);

    EXPECT_EQ (changes, 0);
    EXPECT_EQ (ownScreen.dialog, nullptr);
    EXPECT_TRUE (ownScreen.openedFolders.isEmpty());
}

//==============================================================================
/** The dialog is a desktop window even while hidden: these need a display. */
class SaveDialogTest : public PresetMenuTest
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from this function, so the base SetUp does not run for a skipped
        // test, and neither does the test body.
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display: run under xvfb-run";

        PresetMenuTest::SetUp();
    }

    void openDialog()
    {
        // The dialog is reached only through the menu's save item, so whatever openMenu() passes
        // as target and onChanged holds for the dialog too.
        openMenu();
        screen.choose (5000);
        ASSERT_NE (screen.dialog, nullptr);
    }

    // Lists directories and files of every type, so a temporary file left behind by a save would
    // show up as well. Sorted because a directory is read in no fixed order.
    juce::StringArray presetFileNames() const
    {
        juce::StringArray names;

        for (const auto& f : zel::PresetManager::getPresetsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }
};

TEST_F (SaveDialogTest, HasItsTextsFieldAndButtons)
{
    struct Case { const char* currentName; const char* field; };

    // Only the exact name "Default" is replaced by a suggestion; "default" is kept as it is.
    // "My.bass" shows that a dot is not taken for the start of an extension.
    const Case cases[] = {
        { "Default", "My preset" },
        { "Tumbao",  "Tumbao" },
        { "default", "default" },
        { "My.bass", "My.bass" },
    };

    for (const auto& c : cases)
    {
        presets.currentName = c.currentName;
        openDialog();
        auto& dialog = *screen.dialog;

        EXPECT_EQ (dialog.getName(), "Save preset");
        EXPECT_EQ (dialog.getDescription(), "Save preset. Name for your preset:");   // title, then message
        EXPECT_EQ (dialog.getAlertType(), juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (dialog.getParentComponent(), nullptr);

        auto* field = dialog.getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), c.field) << c.currentName;
        EXPECT_EQ (field->getPasswordCharacter(), 0);

        ASSERT_EQ (dialog.getNumButtons(), 2);
        auto* save = dialog.getButton (0);
        auto* cancel = dialog.getButton (1);
        EXPECT_EQ (save->getButtonText(), "SAVE");
        // AlertWindow keeps a button's return value as its command ID, so these are the results
        // answerDialog() passes on: 1 saves, 0 cancels.
        EXPECT_EQ (save->getCommandID(), 1);
        EXPECT_TRUE (save->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_EQ (cancel->getButtonText(), "CANCEL");
        EXPECT_EQ (cancel->getCommandID(), 0);
        EXPECT_TRUE (cancel->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));

        EXPECT_TRUE (seenByOnChanged.empty());
    }
}

TEST_F (SaveDialogTest, SitsOverTheMenusTarget)
{
    // The target's centre is (240 + 300, 160 + 200) = (540, 360). The tolerance of 1 below allows
    // for rounding when the dialog's size is odd.
    surface.setBounds (240, 160, 600, 400);
    surface.addToDesktop (0);
    openDialog();

    const auto centre = screen.dialog->getScreenBounds().getCentre();
    const auto targetCentre = surface.getScreenBounds().getCentre();
    EXPECT_NEAR (centre.x, targetCentre.x, 1);
    EXPECT_NEAR (centre.y, targetCentre.y, 1);
}

TEST_F (SaveDialogTest, SaveWritesThePresetThenCallsOnChanged)
{
    setPlain (processor, "tone", 0.8f);
    openDialog();
    // The slash, the colon and the outer spaces are dropped while the inner space stays, giving
    // "DeepSub 1" for both the file and the current name.
    screen.answerDialog (1, "  Deep/Sub: 1  ");

    EXPECT_EQ (presetFileNames(), juce::StringArray { "DeepSub 1.zelp" });
    EXPECT_EQ (presets.currentName, "DeepSub 1");
    EXPECT_EQ (seenByOnChanged, std::vector<juce::String> { "DeepSub 1" });
    EXPECT_TRUE (screen.warnings.isEmpty());

    // Moved away from 0.8, so that reading 0.8 again after the load proves the value came from the
    // file.
    setPlain (processor, "tone", 0.1f);
    EXPECT_TRUE (presets.loadPresetFile (presetFile ("DeepSub 1.zelp")));
    EXPECT_FLOAT_EQ (plain (processor, "tone"), 0.8f);
}

TEST_F (SaveDialogTest, CancelAndNamesWithNothingLegalSaveNothingQuietly)
{
    struct Case { int result; const char* typed; };

    // Cancelling wins even over a usable name. Saving a name that has nothing left once illegal
    // characters and spaces are dropped ends the same way: no file, no callback and no warning.
    const Case cases[] = { { 0, "Kept" }, { 0, "" }, { 1, "///" }, { 1, "   " } };

    for (const auto& c : cases)
    {
        openDialog();
        screen.answerDialog (c.result, c.typed);

        EXPECT_TRUE (presetFileNames().isEmpty()) << c.typed;
        EXPECT_EQ (presets.currentName, "Bass Real");
        EXPECT_TRUE (seenByOnChanged.empty());
        EXPECT_TRUE (screen.warnings.isEmpty());
    }
}

TEST_F (SaveDialogTest, FailedWriteKeepsTheExistingPresetAndSaysSo)
{
    const auto existing = writePreset ("Keep.zelp", presetText (0.7f));
    const auto original = existing.loadFileAsString();
    setPlain (processor, "tone", 0.2f);

    // 0 bytes: the first write fails outright; 100 bytes: the write stops
    // short, which the stream itself does not report.
    for (const rlim_t limit : { (rlim_t) 0, (rlim_t) 100 })
    {
        screen.warnings.clear();
        openDialog();

        {
            // The limit covers the whole process, so the dialog is opened before it and the block
            // ends before the checks; other files written meanwhile would be cut short too.
            FileSizeLimit full (limit);
            screen.answerDialog (1, "Keep");
        }

        EXPECT_EQ (existing.loadFileAsString(), original) << limit;
        // The listing covers every entry, so this also shows that no partial or temporary file
        // stays beside the old preset.
        EXPECT_EQ (presetFileNames(), juce::StringArray { "Keep.zelp" }) << limit;
        EXPECT_EQ (presets.currentName, "Bass Real");
        EXPECT_TRUE (seenByOnChanged.empty());
        ASSERT_EQ (screen.warnings.size(), 1) << limit;
        EXPECT_TRUE (screen.warnings[0].startsWith ("Preset not saved: \"Keep\" could not be written")) << screen.warnings[0];
    }
}

TEST_F (SaveDialogTest, PresetsFolderThatCannotBeMadeIsAFailedSave)
{
    openDialog();
    BlockedPresetsFolder blocked;

    screen.answerDialog (1, "Nowhere");

    EXPECT_EQ (presets.currentName, "Bass Real");
    EXPECT_TRUE (seenByOnChanged.empty());
    EXPECT_EQ (screen.warnings.size(), 1);
}

TEST_F (SaveDialogTest, SaveStillWorksAfterTheEditorClosed)
{
    auto editorSurface = std::make_unique<juce::Component>();
    int changes = 0;
    presets.showPresetMenu (editorSurface.get(), [&changes] { ++changes; });
    screen.choose (5000);
    ASSERT_NE (screen.dialog, nullptr);

    // Only the menu's target goes; the manager lives on. onChanged is still called after this, so
    // a callback must not rely on that component being alive.
    editorSurface.reset();
    screen.answerDialog (1, "After");

    EXPECT_EQ (presetFileNames(), juce::StringArray { "After.zelp" });
    EXPECT_EQ (presets.currentName, "After");
    EXPECT_EQ (changes, 1);
}

TEST_F (SaveDialogTest, SaveAfterTheInstanceIsGoneWritesNothing)
{
    auto owner = std::make_unique<KovaProcessor>();
    auto editorSurface = std::make_unique<juce::Component>();
    Screen ownScreen (owner->presets);
    int changes = 0;

    owner->presets.showPresetMenu (editorSurface.get(), [&changes] { ++changes; });
    ownScreen.choose (5000);
    ASSERT_NE (ownScreen.dialog, nullptr);

    editorSurface.reset();
    owner.reset();
    // The dialog survives in ownScreen and can still be answered, though both the manager and the
    // target it was opened for are gone.
    ownScreen.answerDialog (1, "Orphan");

    EXPECT_TRUE (presetFileNames().isEmpty());
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (ownScreen.warnings.isEmpty());
}

//==============================================================================
/** The standard presenter: real windows, answered through their keys. */
class SaveDialogWindowTest : public SaveDialogTest
{
protected:
    void SetUp() override
    {
        // A skip inside the base SetUp returns from that function only, so the assignments below
        // run even then; the test body does not.
        SaveDialogTest::SetUp();
        // showMenu stays with screen, so tests still pick items through screen.choose(). Dialogs
        // and warnings become real windows, and screen.dialog and screen.warnings stay empty.
        presets.presenter.showDialog = Presenter::onScreen().showDialog;
        presets.presenter.showWarning = Presenter::onScreen().showWarning;
    }

    void TearDown() override
    {
        // Cancelled modal windows are finished off by a posted message, so the queue is run before
        // the base takes the fixture down.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatchPendingMessages();
        SaveDialogTest::TearDown();
    }

    static juce::AlertWindow* topModalAlert()
    {
        // Index 0 is the frontmost modal component. The result is null when there is none or when
        // it is not an AlertWindow.
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    /** Opens the real dialog and lets its window take the focus. */
    juce::Component::SafePointer<juce::AlertWindow> showDialog()
    {
        openMenu();
        screen.choose (5000);

        juce::Component::SafePointer<juce::AlertWindow> dialog (topModalAlert());

        if (dialog == nullptr)
        {
            // This function returns a value, so a fatal assertion cannot be used. Callers have to
            // check for null themselves.
            ADD_FAILURE() << "no save dialog on screen";
            return dialog;
        }

        EXPECT_TRUE (dialog->isOnDesktop());
        EXPECT_TRUE (dialog->isVisible());
        EXPECT_EQ (dialog->getName(), "Save preset");
        dispatchPendingMessages();
        return dialog;
    }

    /** Keys as the window's peer hands them on: to whatever has the focus. */
    static void press (juce::AlertWindow& dialog, const juce::KeyPress& key)
    {
        if (auto* peer = dialog.getPeer())
            peer->handleKeyPress (key);
        else
            ADD_FAILURE() << "the dialog has no window";
    }

    static void type (juce::AlertWindow& dialog, const juce::String& text)
    {
        // JUCE key codes for letters are upper case, while the character that gets typed travels
        // separately: "e" is sent as code 'E' with text 'e'.
        for (auto c : text)
            press (dialog, juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), {}, c));
    }

    /** Opens the real dialog, types a name straight away and presses a key. */
    juce::Component::SafePointer<juce::AlertWindow> typeAndPress (const juce::String& typed, int keyCode)
    {
        auto dialog = showDialog();

        if (dialog != nullptr)
        {
            type (*dialog, typed);
            press (*dialog, juce::KeyPress (keyCode));
            // The key only starts the closing; the window is deleted once messages run. The
            // SafePointer returned is therefore null if the key dismissed the dialog.
            dispatchPendingMessages();
        }

        return dialog;
    }
};

TEST_F (SaveDialogWindowTest, OpensWithTheNameFieldFocusedAndItsWholeTextSelected)
{
    // Covers both sources of the field's text: the current name itself and, for "Default", the
    // suggestion.
    for (const auto* current : { "Bass Real", "Default" })
    {
        SCOPED_TRACE (current);
        presets.currentName = current;
        auto dialog = showDialog();
        ASSERT_NE (dialog, nullptr);

        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ (focused, field) << "the focus is on " << (focused != nullptr ? focused->getName() : "nothing");
        EXPECT_EQ (field->getHighlightedRegion().getStart(), 0);
        EXPECT_EQ (field->getHighlightedText(), field->getText());
        // With an empty field the two selection checks above would pass without showing anything.
        EXPECT_TRUE (field->getText().isNotEmpty());

        // Typing replaces the whole name.
        type (*dialog, "Zeta");
        EXPECT_EQ (field->getText(), "Zeta");

        // Closes this dialog before the next pass, so that topModalAlert() can only find the new
        // one.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatchPendingMessages();
    }
}

TEST_F (SaveDialogWindowTest, ReturnSavesAndEscapeCancels)
{
    auto saved = typeAndPress ("Keyed", juce::KeyPress::returnKey);
    EXPECT_TRUE (saved == nullptr);   // dismissed and deleted
    EXPECT_EQ (presetFileNames(), juce::StringArray { "Keyed.zelp" });
    EXPECT_EQ (seenByOnChanged, std::vector<juce::String> { "Keyed" });

    auto cancelled = typeAndPress ("Escaped", juce::KeyPress::escapeKey);
    EXPECT_TRUE (cancelled == nullptr);
    EXPECT_EQ (presetFileNames(), juce::StringArray { "Keyed.zelp" });
    EXPECT_EQ (presets.currentName, "Keyed");
    EXPECT_EQ (seenByOnChanged.size(), 1u);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (SaveDialogWindowTest, FailedWriteShowsAWarningWindow)
{
    BlockedPresetsFolder blocked;
    typeAndPress ("Nowhere", juce::KeyPress::returnKey);

    // The warning's title becomes the window's name and its message part of the description. The
    // window is left open here; TearDown cancels it.
    auto* warning = topModalAlert();
    ASSERT_NE (warning, nullptr);
    EXPECT_EQ (warning->getName(), "Preset not saved");
    EXPECT_EQ (warning->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (warning->getDescription().contains ("\"Nowhere\" could not be written")) << warning->getDescription();
    EXPECT_TRUE (seenByOnChanged.empty());
}

TEST_F (SaveDialogWindowTest, TheDialogClosesWithTheInstance)
{
    auto owner = std::make_unique<KovaProcessor>();
    // The copied function still writes into screen, so screen.choose() below answers this owner's
    // menu, while its dialog goes to the owner's own showDialog.
    owner->presets.presenter.showMenu = presets.presenter.showMenu;
    int changes = 0;

    owner->presets.showPresetMenu (&surface, [&changes] { ++changes; });
    screen.choose (5000);

    juce::Component::SafePointer<juce::AlertWindow> dialog (topModalAlert());
    ASSERT_NE (dialog, nullptr);
    // A usable name, so that an empty folder at the end cannot be put down to there being nothing
    // to save.
    dialog->getTextEditor ("name")->setText ("Orphan");

    owner.reset();
    dispatchPendingMessages();

    EXPECT_TRUE (dialog == nullptr);
    EXPECT_TRUE (presetFileNames().isEmpty());
    EXPECT_EQ (changes, 0);
}

TEST_F (SaveDialogWindowTest, TheStandardMenuIsShownWithoutWaiting)
{
    presets.presenter.showMenu = Presenter::onScreen().showMenu;
    surface.setBounds (100, 100, 300, 200);
    surface.addToDesktop (0);
    surface.setVisible (true);

    // The menu is on screen as soon as the call returns (no loop waited for
    // it). It is checked at once: a menu window may close itself later when
    // the virtual display gives its focus elsewhere.
    openMenu();
    // Returns true only if a menu was open, which makes it the check that the menu was on screen.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    dispatchPendingMessages();
    EXPECT_EQ (presets.currentName, "Bass Real");
    EXPECT_TRUE (seenByOnChanged.empty());
}
