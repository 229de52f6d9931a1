// Clicks on the surface itself, delivered as real mouse events to a surface
// over a real processor. Everything the surface would put on screen (menus,
// message boxes, the folder dialog, the browser) goes through presenters
// that record it, and the test answers in the user's place.

#include "editor/content/settings_menu.h"
#include "editor/content/about_box.h"
#include "editor/editor_window.h"
#include "tests/editor/content/surface_test_support.h"
#include "tests/library/library_fixture.h"
#include "framework/shell_folders.h"
#include "tests/support/menu_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kova::test;
using State = ControlledLibrary::State;
using kova::ui::SurfacePresenter;

namespace
{
    const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;
    const juce::ModifierKeys right = juce::ModifierKeys::rightButtonModifier;

    /** What the surface and its preset manager ask to show, kept in order as
        a log: "preset menu", "settings menu", "folder dialog", "message:<title>",
        "web:<address>". */
    struct Screen
    {
        // The handlers installed here capture this, and the folder handler the surface too, so a
        // Screen has to stay at one address for as long as a click or a preset choice can reach
        // it. None of them answers by itself: each logs the request, and the menu and folder
        // handlers keep the callback for the test to call.
        Screen (kova::ui::Content& surface, zel::PresetManager& presets)
        {
            surface.presenter.showMenu = [this] (juce::PopupMenu m, const juce::PopupMenu::Options& options,
                                                 SurfacePresenter::MenuResult onResult)
            {
                log.push_back ("settings menu");
                settingsMenu = std::move (m);
                settingsOptions = options;
                // Keeping the callback uncalled leaves the menu open as far as the surface knows;
                // the test picks an item later by calling it with a result id.
                chooseSetting = std::move (onResult);
            };

            surface.presenter.showMessage = [this] (const juce::MessageBoxOptions& options)
            {
                log.push_back ("message:" + options.getTitle().toStdString());
                messages.push_back (options);
            };

            surface.presenter.openFolderDialog = [this, &surface] (const kova::ui::FolderRequest& request,
                                                                   SurfacePresenter::FolderResult onResult)
            {
                log.push_back ("folder dialog");
                folderRequest = request;
                answerFolder = std::move (onResult);
                // Read before the new chooser exists, so true would mean the surface still held
                // the previous one while asking for the next.
                earlierChooserOpen.push_back (surface.folderChooser != nullptr);
                // A real chooser is built but never launched, so no dialog appears. The surface
                // takes ownership through the return value; lastChooser is a bare pointer kept for
                // comparing identity.
                auto chooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder);
                lastChooser = chooser.get();
                return chooser;
            };

            surface.presenter.openWebSite = [this] (const juce::URL& address)
            {
                log.push_back ("web:" + address.toString (true).toStdString());
            };

            presets.presenter.showMenu = [this] (juce::PopupMenu, const juce::PopupMenu::Options& options,
                                                 zel::PresetManager::Presenter::MenuResult onResult)
            {
                log.push_back ("preset menu");
                presetMenuTarget = options.getTargetComponent();
                choosePreset = std::move (onResult);
            };
        }

        std::vector<std::string> log;
        juce::PopupMenu settingsMenu;
        juce::PopupMenu::Options settingsOptions;
        SurfacePresenter::MenuResult chooseSetting;
        std::vector<juce::MessageBoxOptions> messages;
        std::optional<kova::ui::FolderRequest> folderRequest;
        SurfacePresenter::FolderResult answerFolder;
        std::vector<bool> earlierChooserOpen;   // at each opening
        const juce::FileChooser* lastChooser = nullptr;
        juce::Component* presetMenuTarget = nullptr;
        zel::PresetManager::Presenter::MenuResult choosePreset;
    };

    // Fixture for clicks on a surface whose requests are caught by a Screen. Clicks are given in
    // design units of the 1200 by 700 surface, and tests either read the log or call a stored
    // callback to play the user's answer.
    class SurfaceMouse : public SurfaceTest
    {
    protected:
        void SetUp() override
        {
            // The base goes first because the lines below use the surface and the processor it
            // provides.
            SurfaceTest::SetUp();
            // Folders left by an earlier test would change results: the folder dialog, for
            // example, starts in the user data folder as soon as that exists.
            zel::PresetManager::getPresetsFolder().deleteRecursively();
            kova::userDataFolder().deleteRecursively();
            // Built in place with emplace, since the handlers hold the address of this Screen and
            // a moved or copied one would leave them pointing elsewhere.
            screen.emplace (*content, processor.presets);
        }

        void TearDown() override
        {
            zel::PresetManager::getPresetsFolder().deleteRecursively();
            kova::userDataFolder().deleteRecursively();
        }

        void click (float x, float y, juce::ModifierKeys button = left)
        {
            Mouse (*content).click ({ x, y }, button);
        }

        /** The log of one click, with what it changed on the surface and in
            the processor: "preset:<name>", "slot:<n>", "credits". */
        std::vector<std::string> outcomeOfClick (float x, float y, juce::ModifierKeys button)
        {
            // Name and slot are compared before and after the click, so a click that applies the
            // preset already current leaves no entry.
            const auto presetBefore = processor.presets.currentName;
            const auto slotBefore = processor.abIndex;
            screen->log.clear();

            click (x, y, button);

            // The copy holds the requests in the order they came; state changes are appended after
            // them in a fixed order, whatever the order inside the click.
            auto log = screen->log;

            if (processor.presets.currentName != presetBefore)
                log.push_back ("preset:" + processor.presets.currentName.toStdString());

            if (processor.abIndex != slotBefore)
                log.push_back ("slot:" + std::to_string (processor.abIndex));

            // This looks at visibility and not at a change, so the caller has to hide the card
            // before the click.
            if (content->credits->isVisible())
                log.push_back ("credits");

            return log;
        }

        /** Chooses an item of the settings menu the pill opens. */
        void chooseSetting (int resultId)
        {
            // The point lies inside the pill, which spans x 1110 to 1176 and y 16 to 46.
            click (1140.0f, 30.0f);
            // A failed ASSERT leaves only this helper, and the calling test goes on.
            ASSERT_TRUE (screen->chooseSetting != nullptr);
            // Drops the "settings menu" entry of the opening click, so that the log afterwards
            // holds just what the chosen item asked for.
            screen->log.clear();
            screen->chooseSetting (resultId);
        }

        // Indices count from zero while the preset menu's result ids count from one: id 3 selects
        // factoryName (2).
        juce::String factoryName (size_t i) const { return processor.presets.factoryPresets[i].name; }

        std::optional<Screen> screen;
    };
}

TEST_F (SurfaceMouse, EachAreaAnswersAClickWithEitherButton)
{
    struct Case
    {
        float x, y;
        State library;
        std::vector<std::string> outcome;
    };

    // Stepping back from the first preset wraps round to the last one.
    const auto previous = "preset:" + factoryName (processor.presets.factoryPresets.size() - 1).toStdString();
    const auto next = "preset:" + factoryName (1).toStdString();

    const std::vector<Case> cases {
        // The arrows lie inside the preset box and take its ends.
        { 460.0f, 20.0f, State::missing, { previous } },
        { 456.0f, 14.0f, State::missing, { previous } },
        { 489.9f, 49.9f, State::missing, { previous } },
        { 740.0f, 30.0f, State::missing, { next } },
        { 710.0f, 14.0f, State::missing, { next } },
        { 600.0f, 30.0f, State::missing, { "preset menu" } },
        { 490.0f, 30.0f, State::missing, { "preset menu" } },
        { 709.9f, 30.0f, State::missing, { "preset menu" } },
        { 744.0f, 30.0f, State::missing, {} },
        { 600.0f, 50.0f, State::missing, {} },
        { 600.0f, 13.9f, State::missing, {} },
        { 1052.0f, 16.0f, State::missing, { "slot:1" } },
        { 1101.9f, 45.9f, State::missing, { "slot:1" } },
        { 1102.0f, 30.0f, State::missing, {} },
        { 1110.0f, 16.0f, State::missing, { "settings menu" } },
        { 1175.9f, 45.9f, State::missing, { "settings menu" } },
        { 1176.0f, 30.0f, State::missing, {} },
        { 1140.0f, 46.0f, State::missing, {} },
        // The status line: the credits once a set is loaded, the folder
        // dialog while nothing is loaded or loading, else nothing.
        { 1000.0f, 100.0f, State::loaded, { "credits" } },
        { 1000.0f, 100.0f, State::loadedAndLoading, { "credits" } },
        { 950.0f, 92.0f, State::missing, { "folder dialog" } },
        { 1155.9f, 111.9f, State::missing, { "folder dialog" } },
        { 1000.0f, 100.0f, State::loading, {} },
        { 1000.0f, 112.0f, State::missing, {} },
        { 949.9f, 100.0f, State::loaded, {} },
        { 300.0f, 300.0f, State::loaded, {} },
    };

    for (const auto button : { left, right })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y) + (button == right ? " right" : " left"));

            // Each click starts from the first preset, slot A and the card hidden.
            processor.presets.applyPreset (0);
            // The name is also set by hand, so the comparison in outcomeOfClick starts from a
            // known value whatever name was there before.
            processor.presets.currentName = factoryName (0);
            // Assigned directly instead of clicking the pill, so no switch between slots takes
            // place here.
            processor.abIndex = 0;
            content->credits->setVisible (false);
            library.show (c.library);

            EXPECT_EQ (outcomeOfClick (c.x, c.y, button), c.outcome);
        }
    }
}

TEST_F (SurfaceMouse, ArrowsAndThePillRepaintTheWholeSurface)
{
    RepaintLog repaints (*content);
    // Empties the record of anything asked for before the first click; each later take then holds
    // the requests of one click.
    repaints.take();

    // In order: the previous arrow, the next arrow and the A/B pill.
    for (const auto& at : { juce::Point<float> (460.0f, 20.0f), { 720.0f, 20.0f }, { 1060.0f, 20.0f } })
    {
        click (at.x, at.y);
        const auto asked = repaints.take();
        // Other entries may stand beside "all", because controls whose values change can ask for
        // their own repaints.
        EXPECT_NE (std::find (asked.begin(), asked.end(), "all"), asked.end()) << at.toString();
    }
}

TEST_F (SurfaceMouse, TheABPillSwitchesSlotsEvenIntoAnEmptyOne)
{
    setPlain (processor, "tone", 0.9f);

    // B was empty: the sound stays as it was and only the letter changes.
    click (1070.0f, 30.0f);
    EXPECT_EQ (processor.abIndex, 1);
    EXPECT_FLOAT_EQ (plain (processor, "tone"), 0.9f);

    // From here the slots differ. A was left at 0.9 and B gets 0.1, so the next two clicks must
    // bring back 0.9 and then 0.1, which works only if a slot is saved on leaving and recalled on
    // entering.
    setPlain (processor, "tone", 0.1f);
    click (1070.0f, 30.0f);
    EXPECT_EQ (processor.abIndex, 0);
    EXPECT_FLOAT_EQ (plain (processor, "tone"), 0.9f);

    click (1070.0f, 30.0f);
    EXPECT_EQ (processor.abIndex, 1);
    EXPECT_FLOAT_EQ (plain (processor, "tone"), 0.1f);
}

TEST_F (SurfaceMouse, APresetChosenFromTheBoxRepaintsOnlyASurfaceThatStillExists)
{
    click (600.0f, 30.0f);
    ASSERT_EQ (screen->log, std::vector<std::string> { "preset menu" });
    EXPECT_EQ (screen->presetMenuTarget, content.get());

    // The controls repaint themselves as the preset reaches them; the whole
    // surface repaints after that, for the new name in the header.
    RepaintLog repaints (*content);
    repaints.take();
    // Result ids start at one, as JUCE uses 0 for a dismissed menu, so 3 stands for the third
    // factory preset.
    screen->choosePreset (3);
    EXPECT_EQ (processor.presets.currentName, factoryName (2));
    const auto asked = repaints.take();
    ASSERT_FALSE (asked.empty());
    // The order matters as well: a full repaint asked for before the preset is applied would draw
    // the old name.
    EXPECT_EQ (asked.back(), "all");

    // The editor closes while the menu is open: the choice still reaches the
    // processor, and nothing touches the surface.
    click (600.0f, 30.0f);
    // The callback lives in the Screen, which outlasts the surface, so it can still be called once
    // content is gone.
    auto choose = screen->choosePreset;
    content.reset();
    choose (5);
    EXPECT_EQ (processor.presets.currentName, factoryName (4));
}

TEST_F (SurfaceMouse, TheSettingsMenuIsBuiltAtTheClickWithTheCurrentBendRange)
{
    // 2 and 12 have an item of their own in the menu. 4 has none, so with that range no line may
    // be ticked.
    for (const auto bend : { 2.0f, 4.0f, 12.0f })
    {
        SCOPED_TRACE (bend);
        setPlain (processor, "bend", bend);
        click (1140.0f, 30.0f);
        // Equal lines show that the menu was built from the value set just before the click and
        // not from one read earlier.
        EXPECT_EQ (linesOf (screen->settingsMenu), linesOf (kova::ui::buildSettingsMenu (bend)));

        // A second check that does not lean on buildSettingsMenu being right: ticked lines end in
        // " *" and are gathered here.
        std::vector<std::string> ticked;
        for (const auto& line : linesOf (screen->settingsMenu))
            if (line.size() > 2 && line.substr (line.size() - 2) == " *")
                ticked.push_back (line);

        // An item's id is 100 plus its semitones, so a range of 12 expects "  112 12 semitonos *"
        // as the single ticked line.
        EXPECT_EQ (ticked, bend == 4.0f ? std::vector<std::string> {}
                                        : std::vector<std::string> { "  " + std::to_string (100 + (int) bend) + " "
                                                                     + std::to_string ((int) bend) + " semitonos *" });
    }
}

TEST_F (SurfaceMouse, EachSettingDoesItsOwnThing)
{
    struct Case
    {
        int id;
        State library;
        std::vector<std::string> log;
    };

    // Id 0 is a dismissed menu; 2 and 100 must do nothing either. Id 8 opens the folder dialog
    // even with a set loaded or loading, where a click on the status line would not. Id 7 is
    // checked apart below, since it shows the credits and logs nothing.
    const std::vector<Case> cases {
        { 0, State::missing, {} },
        { 2, State::missing, {} },
        { 100, State::missing, {} },
        { 1, State::missing, { "preset menu" } },
        { 8, State::loaded, { "folder dialog" } },
        { 8, State::loading, { "folder dialog" } },
        { 9, State::missing, { "message:Acerca de KOVA" } },
        { 6, State::missing, { "web:" + kova::ui::webSiteAddress().toString (true).toStdString() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        library.show (c.library);
        chooseSetting (c.id);
        EXPECT_EQ (screen->log, c.log);
        EXPECT_FALSE (content->credits->isVisible());
    }

    // The about box shows the library as it is when the item is chosen.
    library.show (State::loaded);
    chooseSetting (9);
    ASSERT_FALSE (screen->messages.empty());
    // The last message is the one to read, because the loop above already opened an about box with
    // the set missing.
    EXPECT_EQ (screen->messages.back().getMessage(), kova::ui::aboutText (*library.library));
    // A literal piece of the text, so that an error inside aboutText cannot hide by standing on
    // both sides of the comparison above.
    EXPECT_TRUE (screen->messages.back().getMessage().contains ("Muestras cargadas: 1 tomas"));
    EXPECT_EQ (screen->messages.back().getIconType(), juce::MessageBoxIconType::InfoIcon);

    // The credits even without a set.
    library.show (State::missing);
    // The loop found the card hidden after each of its choices, so its being visible now comes
    // from this item.
    chooseSetting (7);
    EXPECT_TRUE (content->credits->isVisible());
}

TEST_F (SurfaceMouse, ABendRangeIsSetInOneGesture)
{
    // The ids stand for ranges of 12, 1 and 7 semitones, id minus 100.
    for (const auto id : { 112, 101, 107 })
    {
        SCOPED_TRACE (id);
        // A new recorder for each id keeps the events of one choice apart from those of the
        // others.
        HostRecorder host (processor);
        chooseSetting (id);
        EXPECT_FLOAT_EQ (plain (processor, "bend"), (float) (id - 100));
        // The whole event list is compared, so an extra gesture or a change to another parameter
        // would fail here as well.
        EXPECT_EQ (host.events, HostRecorder::gesturesFor ({ "bend" }));
    }
}

TEST_F (SurfaceMouse, ASettingChosenAfterTheEditorClosedDoesNothing)
{
    for (const auto id : { 1, 6, 7, 8, 9, 112 })
    {
        SCOPED_TRACE (id);
        // Each pass destroys the surface, so the next one needs a new surface and a Screen
        // attached to it.
        makeSurface();
        // The new Screen also replaces the preset manager's handler, which captured the Screen
        // that emplace destroys.
        screen.emplace (*content, processor.presets);
        // A range other than 12, so that id 112 taking effect would show.
        setPlain (processor, "bend", 2.0f);

        click (1140.0f, 30.0f);
        auto choose = screen->chooseSetting;
        screen->log.clear();
        content.reset();

        choose (id);
        // Ids 1, 6, 8 and 9 would leave a log entry and 112 would change the range. For 7 the
        // check is that the callback returns without touching the surface that is gone.
        EXPECT_TRUE (screen->log.empty());
        EXPECT_FLOAT_EQ (plain (processor, "bend"), 2.0f);
    }
}

TEST_F (SurfaceMouse, TheSettingsMenuOpensAtThePillInAScaledWindow)
{
    for (const auto width : { 1000, 1500 })
    {
        SCOPED_TRACE (width);
        KovaEditor editor (processor);
        // Keeps the 1200 by 700 proportions: 1000 wide gives 583 high, 1500 gives 875.
        editor.setSize (width, juce::roundToInt ((float) width * 700.0f / 1200.0f));
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        // Away from the screen's origin, so that window coordinates passed off as screen
        // coordinates would not match.
        editor.setTopLeftPosition (37, 51);
        editor.setVisible (true);

        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr) << "no display: run the tests under xvfb-run";
        // Attached to the editor's own surface; the fixture's surface takes no part in this test.
        Screen seen (*editor.content, processor.presets);

        // A real click through the window, at the middle of the pill.
        const auto scale = (float) width / 1200.0f;
        // At 1500 wide the scale is 1.25 and the click lands at (1428.75, 38.75) in the window.
        const auto at = juce::Point<float> (1143.0f, 31.0f) * scale;
        const auto time = juce::Time::currentTimeMillis();
        // The pair makes one click: the button goes down here and is released by the next event,
        // which has no modifiers, 50 ms later.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, left, 1.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time + 50);

        ASSERT_EQ (seen.log, std::vector<std::string> { "settings menu" });

        const auto origin = editor.getScreenPosition().toFloat();
        // The pill in screen pixels, rounded outwards. With the window at (37, 51) and a scale of
        // 1.25 it runs from (1424.5, 71) to (1507, 108.5), so the area becomes x 1424, y 71, 83
        // wide and 38 high.
        const auto expected = juce::Rectangle<float> (origin.x + 1110.0f * scale, origin.y + 16.0f * scale,
                                                      66.0f * scale, 30.0f * scale).getSmallestIntegerContainer();
        EXPECT_EQ (seen.settingsOptions.getTargetScreenArea(), expected);
        EXPECT_EQ (seen.settingsOptions.getTargetComponent(), nullptr);

        editor.removeFromDesktop();
    }
}

//==============================================================================
class SamplesFolderChoice : public SurfaceMouse
{
protected:
    /** Opens the folder dialog from the status line and answers it. */
    void chooseFolder (const juce::File& chosen)
    {
        // The status line opens the dialog only while nothing is loaded or loading, so the state
        // is forced before the click.
        library.show (State::missing);
        // Cleared first, so that the check after the click proves this click asked for a folder
        // and no earlier callback is reused.
        screen->answerFolder = nullptr;
        click (1000.0f, 100.0f);
        ASSERT_TRUE (screen->answerFolder != nullptr);
        screen->log.clear();
        // The answer runs at once on the test's thread. An empty File stands for a cancelled
        // dialog.
        screen->answerFolder (chosen);
    }

    // An index.json holding an empty object is enough for a folder to be accepted as a set.
    // Missing parent folders are created too.
    juce::File makeSet (const juce::String& relative)
    {
        auto folder = temp / relative;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (folder.getChildFile ("index.json").replaceWithText ("{}"));
        return folder;
    }

    // Reads raw bytes and not decoded text, so that a byte order mark or a line ending in the file
    // would show. "(none)" means the file could not be read.
    std::string stored() const
    {
        juce::MemoryBlock bytes;
        if (! kova::ui::storedChoiceFile().loadFileAsData (bytes))
            return "(none)";
        return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    juce::File requested()
    {
        // Tests also call this while already holding the lock; a JUCE CriticalSection can be taken
        // again by the thread that owns it. Without a pending request the result is an empty File.
        const juce::ScopedLock sl (library.library->lock);
        return library.library->requestPending ? library.library->requestedFolder : juce::File();
    }

    juce::Image statusLine()
    {
        return content->createComponentSnapshot ({ 930, 92, 226, 20 }, true, 1.0f);
    }

    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        // Compared last: the loops cover only the size of a, so a larger b with the same top left
        // part has to be told apart here.
        return a.getBounds() == b.getBounds();
    }

    TempFolder temp;
};

TEST_F (SamplesFolderChoice, TheDialogIsAskedForWithItsTitleStartAndFlags)
{
    click (1000.0f, 100.0f);
    ASSERT_TRUE (screen->folderRequest.has_value());
    EXPECT_EQ (screen->folderRequest->title, "Elige la carpeta de muestras de KOVA (la que tiene index.json)");
    EXPECT_EQ (screen->folderRequest->flags, 9);
    // The user data folder was deleted in SetUp, so the dialog falls back to the documents folder.
    EXPECT_EQ (screen->folderRequest->startFolder, zel::userDocumentsFolder());
    EXPECT_EQ (content->folderChooser.get(), screen->lastChooser);

    // A second request replaces the chooser, the first being gone before the
    // second dialog opens; it starts in the user data folder, which exists
    // by then.
    ASSERT_TRUE (kova::userDataFolder().createDirectory());
    chooseSetting (8);
    EXPECT_EQ (screen->log, std::vector<std::string> { "folder dialog" });
    EXPECT_EQ (screen->folderRequest->startFolder, kova::userDataFolder());
    EXPECT_EQ (content->folderChooser.get(), screen->lastChooser);
    EXPECT_EQ (screen->earlierChooserOpen, (std::vector<bool> { false, false }));
}

TEST_F (SamplesFolderChoice, AFolderWithTheSetIsStoredAndLoaded)
{
    // A set is found in the chosen folder itself or in a subfolder named Muestras or
    // KOVA_Muestras. Choosing parentA must store and load parentA/Muestras, not parentA.
    struct Case { const char* chosen; const char* sampleFolder; };

    for (const auto& c : { Case { "itself", "itself" },
                           Case { "parentA", "parentA/Muestras" },
                           Case { "parentB", "parentB/KOVA_Muestras" } })
    {
        SCOPED_TRACE (c.chosen);
        const auto sampleFolder = makeSet (c.sampleFolder);
        const auto before = statusLine();

        {
            // The loader waits for the lock, so the load stays requested and
            // running while the test looks.
            const juce::ScopedLock holdTheLoader (library.library->lock);
            RepaintLog repaints (*content);
            repaints.take();
            chooseFolder (temp / c.chosen);

            EXPECT_TRUE (screen->log.empty());
            // One full repaint for the click and the answer together.
            EXPECT_EQ (repaints.take(), std::vector<std::string> { "all" });
            EXPECT_EQ (stored(), sampleFolder.getFullPathName().toStdString());
            EXPECT_EQ (requested(), sampleFolder);
            EXPECT_TRUE (library.library->loading.load());

            const auto during = statusLine();
            EXPECT_FALSE (samePixels (during, before)) << "the status line did not change";

            // It reads as the surface shows a running load.
            library.show (State::loading);
            // The real load is compared with the picture of a loading state set by hand, so the
            // text itself need not be known here.
            EXPECT_TRUE (samePixels (during, statusLine()));
        }

        // Has to come after the block above has released the lock, as the loader cannot finish
        // while the test holds it.
        ASSERT_TRUE (waitIdle (*library.library));
        const juce::ScopedLock sl (library.library->lock);
        EXPECT_EQ (library.library->loadedFolder, sampleFolder);
    }
}

TEST_F (SamplesFolderChoice, TheStoredFileHoldsExactlyThePath)
{
    // Spaces and a letter outside ASCII make sure that the path is written as UTF-8.
    const auto folder = makeSet (juce::CharPointer_UTF8 ("Graves \xc3\xb1 KOVA"));
    // With the parent folder gone, storing the choice has to create it again.
    ASSERT_TRUE (kova::ui::storedChoiceFile().getParentDirectory().deleteRecursively());
    chooseFolder (folder);

    const auto path = folder.getFullPathName().toStdString();
    EXPECT_EQ (stored(), path);
    EXPECT_NE (stored().substr (0, 3), "\xef\xbb\xbf");
    EXPECT_EQ (stored().find_first_of ("\r\n"), std::string::npos);
}

TEST_F (SamplesFolderChoice, FoldersThatAreNotTakenChangeNothing)
{
    const auto earlier = makeSet ("earlier");
    // A valid choice comes first, so that there is a stored path and a loaded folder for the
    // refused ones to leave alone.
    chooseFolder (earlier);
    ASSERT_TRUE (waitIdle (*library.library));
    const auto earlierStored = stored();

    const auto noSet = temp / "noSet";
    // The index lies two levels down, in Muestras/KOVA_Muestras. Neither noSet nor noSet/Muestras
    // has one, so the known subfolder names must not be tried one inside the other.
    ASSERT_TRUE (noSet.getChildFile ("Muestras/KOVA_Muestras").createDirectory());
    ASSERT_TRUE (noSet.getChildFile ("Muestras/KOVA_Muestras/index.json").replaceWithText ("{}"));
    const auto indexIsAFolder = temp / "indexIsAFolder";
    // A folder named index.json: the name existing is not enough, it has to be a file.
    ASSERT_TRUE (indexIsAFolder.getChildFile ("index.json").createDirectory());

    struct Case { juce::File chosen; std::vector<std::string> log; const char* warningStart; };

    // The folder with a line break does hold a set, so it is refused for its path alone. The empty
    // File is a cancelled dialog and must bring no message.
    const std::vector<Case> cases {
        { noSet, { "message:KOVA" }, "En esa carpeta no est\xc3\xa1n las muestras (falta index.json)." },
        { indexIsAFolder, { "message:KOVA" }, "En esa carpeta no est\xc3\xa1n las muestras (falta index.json)." },
        { makeSet ("line\nbreak"), { "message:KOVA" }, "La ruta de esa carpeta tiene un salto de l\xc3\xadnea" },
        { juce::File(), {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen.getFullPathName());
        // chooseFolder clears the log but not the messages, and the count below expects just this
        // case's warning.
        screen->messages.clear();
        chooseFolder (c.chosen);

        EXPECT_EQ (screen->log, c.log);
        EXPECT_EQ (stored(), earlierStored);
        EXPECT_EQ (requested(), juce::File());

        if (c.warningStart != nullptr)
        {
            ASSERT_EQ (screen->messages.size(), 1u);
            EXPECT_TRUE (screen->messages[0].getMessage().startsWith (juce::CharPointer_UTF8 (c.warningStart)))
                << screen->messages[0].getMessage();
            EXPECT_EQ (screen->messages[0].getIconType(), juce::MessageBoxIconType::WarningIcon);
        }
    }

    // A load started by mistake would have ended after this wait and would show up as a different
    // loadedFolder.
    ASSERT_TRUE (waitIdle (*library.library));
    const juce::ScopedLock sl (library.library->lock);
    EXPECT_EQ (library.library->loadedFolder, earlier);
}

TEST_F (SamplesFolderChoice, AnAnswerAfterTheEditorClosedDoesNothing)
{
    const auto folder = makeSet ("set");
    click (1000.0f, 100.0f);
    // Copied before the surface goes, then called as a dialog would that is answered after the
    // editor closed.
    auto answer = screen->answerFolder;
    content.reset();

    answer (folder);
    EXPECT_EQ (stored(), "(none)");
    EXPECT_EQ (requested(), juce::File());
    // The single entry is the opening of the dialog; the late answer adds no message, even though
    // the folder holds a set.
    EXPECT_TRUE (screen->log.size() == 1 && screen->log[0] == "folder dialog");
}
