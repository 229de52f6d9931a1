/*
 * Saves and loads preset files through the processor's PresetManager and checks three things: the
 * bytes a save writes, the parameters and preset name a load leaves behind, and the files a load
 * refuses. Loading tests write a text to the presets folder and read it back by path. Saving tests
 * type a name into a dialog and call its callback. Most tests first move a parameter to a known
 * value, then act, so that a value left alone can be told from one that was applied. Where host
 * events are compared, the recorder is created after that set-up, which keeps the set-up's own
 * changes out of its list.
 */
#include "tests/support/fifo_probe.h"
#include "tests/support/processor_fixture.h"
#include "tests/support/xml_attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>


using namespace kova::test;

namespace
{
    // Reads raw bytes, so the \r\n line ends count in a comparison. The check is an EXPECT because
    // a fatal assertion cannot be used in a function that returns a value; an unreadable file
    // therefore fails the test and still returns a string.
    std::string fileBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE (file.loadFileAsData (data));
        return data.toString().toStdString();
    }

    /** The text followed by spaces up to a size in bytes. */
    juce::String padded (const juce::String& text, int bytes)
    {
        // The length is counted in UTF-8 bytes, not characters, and a space is one byte, so the
        // file gets exactly the wanted size: a text of 45 bytes padded to 100 gets 55 spaces. The
        // text must not be longer than the size asked for.
        return text + juce::String::repeatedString (" ", bytes - (int) text.getNumBytesAsUTF8());
    }

    juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;

        // Folders are listed as well as files and no extension is filtered, so comparing the
        // result with a single name also shows that a save left nothing else behind.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());

        // The file system gives no fixed order, so the names are sorted, with case counting,
        // before tests compare them.
        names.sort (false);
        return names;
    }
}

class PresetFilesTest : public ProcessorTest
{
protected:
    // Binding to a base class member here is sound because the base is constructed before this
    // member.
    zel::PresetManager& presets = processor.presets;

    // Goes through a real file, so reading it and taking the preset's name from the file name are
    // tested along with the parsing. Returns the manager's own verdict.
    bool load (const juce::String& fileName, const juce::String& text)
    {
        return presets.loadPresetFile (writePreset (fileName, text));
    }
};

/** Saving goes through the save dialog, and a juce::AlertWindow is a
    desktop window even while hidden, so these tests need a display (the
    test command provides one with xvfb-run).

    JUCE installs its X error handler only inside a JUCE application; in a
    plain test executable Xlib's default handler would end the process on
    the first error that JUCE's handler ignores, so the same forgiving
    handler is installed here. */
class PresetSavingTest : public PresetFilesTest
{
protected:
    void SetUp() override
    {
        // Without a display the list is empty. GTEST_SKIP returns from SetUp at once and the test
        // body is not run, so no AlertWindow is made.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "needs an X display: run under xvfb-run";

        PresetFilesTest::SetUp();
    }

    /** Saves through the dialog's callback, as the save dialog does on OK. */
    void saveAs (const juce::String& typedName, int result = 1, std::function<void()> onChanged = {})
    {
        // The dialog is never shown. It lives just for this call, which is enough because the
        // tests look for the file as soon as the call returns.
        juce::AlertWindow dialog ("Save", {}, juce::MessageBoxIconType::NoIcon);
        // The field is found by the name "name"; a dialog whose field is called "title" saves
        // nothing, as a later test checks.
        dialog.addTextEditor ("name", typedName);
        presets.savePresetFromDialog (result, dialog, std::move (onChanged));
    }
};

// Pins the file byte for byte: the declaration, the blank line after it, the \r\n line ends, the
// order of the 20 parameters and the number format. A change to any of these fails here even if
// the file still loads.
TEST_F (PresetSavingTest, SavedFileHasTheExactLayout)
{
    // Gives the parameters missing from the list below known values, such as style 2.0 and comp
    // 0.2 in the expected text.
    presets.applyPreset (0);

    // Most of these fractions have no exact float, so the file shows the float widened to double:
    // 0.6f becomes 0.6000000238418579, and 1.0e-5f, which lies just below 1e-5, becomes
    // 9.999999747378752e-6.
    const std::pair<const char*, float> values[] = {
        { "tone", 0.6f }, { "drive", 0.5f }, { "sub", 0.05f }, { "amp", 1.0f }, { "clean", 0.001f },
        { "level", -6.0f }, { "edec", 0.02f }, { "esus", 1.0e-5f }, { "erel", 0.01f }, { "fret", 1.0f },
        { "bend", 7.0f },
    };

    for (const auto& [id, value] : values)
        setPlain (processor, id, value);

    saveAs ("Layout");

    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<ZELPRESET product=\"KOVA\">\r\n"
        "  <P id=\"style\" v=\"2.0\"/>\r\n"
        "  <P id=\"tone\" v=\"0.6000000238418579\"/>\r\n"
        "  <P id=\"drive\" v=\"0.5\"/>\r\n"
        "  <P id=\"comp\" v=\"0.2000000029802322\"/>\r\n"
        "  <P id=\"sub\" v=\"0.05000000074505806\"/>\r\n"
        "  <P id=\"glide\" v=\"0.0\"/>\r\n"
        "  <P id=\"amp\" v=\"1.0\"/>\r\n"
        "  <P id=\"clean\" v=\"0.001000000047497451\"/>\r\n"
        "  <P id=\"level\" v=\"-6.0\"/>\r\n"
        "  <P id=\"edel\" v=\"0.0\"/>\r\n"
        "  <P id=\"eatk\" v=\"0.0\"/>\r\n"
        "  <P id=\"ehold\" v=\"0.0\"/>\r\n"
        "  <P id=\"edec\" v=\"0.01999999955296516\"/>\r\n"
        "  <P id=\"esus\" v=\"9.999999747378752e-6\"/>\r\n"
        "  <P id=\"erel\" v=\"0.009999999776482582\"/>\r\n"
        "  <P id=\"mono\" v=\"1.0\"/>\r\n"
        "  <P id=\"legato\" v=\"0.0\"/>\r\n"
        "  <P id=\"slide\" v=\"0.0\"/>\r\n"
        "  <P id=\"fret\" v=\"1.0\"/>\r\n"
        "  <P id=\"bend\" v=\"7.0\"/>\r\n"
        "</ZELPRESET>\r\n";

    EXPECT_EQ (fileBytes (presetFile ("Layout.zelp")), expected);
    EXPECT_EQ (presets.currentName, "Layout");
}

TEST_F (PresetSavingTest, ValuesAreWrittenAsPlainDoubles)
{
    struct Case { const char* id; float value; const char* text; };

    const Case cases[] = {
        { "tone",  0.0f,   "0.0" },
        { "tone",  1.0f,   "1.0" },
        { "tone",  0.5f,   "0.5" },
        { "tone",  0.46f,  "0.4600000083446503" },
        { "tone",  0.35f,  "0.3499999940395355" },
        { "tone",  0.0002f, "0.000199999994947575" },
        { "tone",  3.0e-6f, "3.000000106112566e-6" },
        { "level", -24.0f, "-24.0" },
        { "level", 6.0f,   "6.0" },
        { "level", 1.5f,   "1.5" },
        { "style", 4.0f,   "4.0" },
        { "bend",  12.0f,  "12.0" },
    };

    // The same name is used on each pass, so each save replaces the file of the pass before, and
    // the text read back belongs to the current case.
    for (const auto& c : cases)
    {
        setPlain (processor, c.id, c.value);
        saveAs ("Numbers");
        const auto xml = juce::parseXML (presetFile ("Numbers.zelp"));
        ASSERT_NE (xml, nullptr);

        auto* child = xml->getChildByAttribute ("id", c.id);
        ASSERT_NE (child, nullptr);
        // Compares the text, not the number: "0.5" and "0.50" would be equal as doubles but are
        // different files.
        EXPECT_EQ (child->getStringAttribute ("v"), c.text) << c.id << " " << c.value;
    }
}

TEST_F (PresetSavingTest, SavingAndLoadingRestoresEveryValue)
{
    // Differs from the starting preset in all 20 parameters, so one that is left out of the file
    // or skipped by the load cannot match by luck.
    const std::pair<const char*, float> values[] = {
        { "style", 3 }, { "tone", 0.13f }, { "drive", 0.77f }, { "comp", 0.9f }, { "sub", 0.31f },
        { "glide", 0.43f }, { "amp", 2 }, { "clean", 0.66f }, { "level", -17.5f }, { "edel", 1.3f },
        { "eatk", 0.07f }, { "ehold", 2.2f }, { "edec", 4.1f }, { "esus", 0.42f }, { "erel", 0.9f },
        { "mono", 0 }, { "legato", 1 }, { "slide", 1 }, { "fret", 1 }, { "bend", 11 },
    };

    for (const auto& [id, value] : values)
        setPlain (processor, id, value);

    std::map<std::string, float> saved;

    // Remembers what the parameters really hold after being set, not the table's figures, since a
    // parameter may round the value it is given.
    for (const auto& id : hostOrderIds())
        saved[id] = plain (processor, id);

    saveAs ("Round Trip");
    // Moves the parameters away from the saved values; without this the load could do nothing and
    // the test would still pass.
    presets.applyPreset (1);
    ASSERT_TRUE (presets.loadPresetFile (presetFile ("Round Trip.zelp")));

    // The tolerance is absolute up to 1 and relative above it: 1e-6 for a tone of 0.13, but
    // 1.75e-5 for a level of -17.5.
    for (const auto& [id, value] : saved)
        EXPECT_NEAR (plain (processor, id), value, 1.0e-6f * std::max (1.0f, std::abs (value))) << id;

    EXPECT_EQ (presets.currentName, "Round Trip");
}

TEST_F (PresetFilesTest, LoadingSetsOnlyTheNamedParametersAsGestures)
{
    presets.applyPreset (5);
    // Created after applyPreset, whose own parameter changes would otherwise be in the list
    // compared below.
    HostRecorder host (processor);

    // The product attribute names something else on purpose: it does not decide whether a file
    // loads.
    EXPECT_TRUE (load ("Only Tone.zelp", "<?xml version=\"1.0\"?><ZELPRESET product=\"OTHER\"><P id=\"tone\" v=\"0.81\"/></ZELPRESET>"));

    // The list must match as a whole, so a gesture on any other parameter fails, even one that
    // leaves its value as it was.
    EXPECT_EQ (host.events, HostRecorder::gesturesFor ({ "tone" }));
    EXPECT_EQ (plain (processor, "tone"), 0.81f);
    // Still the value from preset 5: a parameter the file does not name keeps its value instead of
    // going back to a default.
    EXPECT_EQ (plain (processor, "comp"), 0.25f);
    EXPECT_EQ (presets.currentName, "Only Tone");
}

TEST_F (PresetFilesTest, TagsIgnoreCaseButAttributeNamesDoNot)
{
    presets.applyPreset (1);

    // The lower-case root and "p" are accepted. "ID" does not count as an id, so that element is
    // passed over, as are the tag "Q" and the id "unknown"; none of them makes the load fail.
    EXPECT_TRUE (load ("lower.zelp", "<zelpreset>"
                                     "<p id=\"tone\" v=\"0.7\"/>"
                                     "<P ID=\"drive\" v=\"0.9\"/>"
                                     "<P id=\"edec\" V=\"3\"/>"
                                     "<Q id=\"sub\" v=\"0.9\"/>"
                                     "<P id=\"unknown\" v=\"1\"/>"
                                     "</zelpreset>"));

    EXPECT_EQ (plain (processor, "tone"), 0.7f);
    EXPECT_EQ (plain (processor, "drive"), 0.0f);
    // This element has a valid id but no lower-case "v". The missing value reads as 0 and is then
    // raised to 0.02, the least this parameter takes; it is not left at the preset's value.
    EXPECT_NEAR (plain (processor, "edec"), 0.02f, 1.0e-7f);
    EXPECT_EQ (plain (processor, "sub"), 0.0f);
    EXPECT_EQ (presets.currentName, "lower");
}

TEST_F (PresetFilesTest, ValuesAreReadWithStringToNumberRules)
{
    // Leading spaces are skipped, text after the number is dropped, and text without a number
    // gives 0. Of two elements with the same id the later one wins, so sub ends at 0.6. Values
    // outside the range are clamped (99 becomes 6) and stepped parameters go to the nearest step
    // (1.6 becomes 2).
    EXPECT_TRUE (load ("Numbers.zelp", "<ZELPRESET>"
                                       "<P id=\"tone\" v=\"  0.3\"/>"
                                       "<P id=\"drive\" v=\"0.4abc\"/>"
                                       "<P id=\"comp\" v=\"abc\"/>"
                                       "<P id=\"sub\" v=\"0.1\"/>"
                                       "<P id=\"sub\" v=\"0.6\"/>"
                                       "<P id=\"level\" v=\"99\"/>"
                                       "<P id=\"amp\" v=\"1.6\"/>"
                                       "</ZELPRESET>"));

    EXPECT_EQ (plain (processor, "tone"), 0.3f);
    EXPECT_EQ (plain (processor, "drive"), 0.4f);
    // Zero, not the 0.2 the processor starts with: an unreadable number is applied as 0, while
    // "nan" and "inf" leave the parameter alone, as a later test shows.
    EXPECT_EQ (plain (processor, "comp"), 0.0f);
    EXPECT_EQ (plain (processor, "sub"), 0.6f);
    EXPECT_NEAR (plain (processor, "level"), 6.0f, 1.0e-5f);
    EXPECT_EQ (plain (processor, "amp"), 2.0f);
}

TEST_F (PresetFilesTest, FileWithoutKnownParametersStillNamesThePreset)
{
    setPlain (processor, "tone", 0.3f);
    EXPECT_TRUE (load ("My.bass.zelp", "<ZELPRESET><Other/></ZELPRESET>"));
    // Just the last extension is removed, so a dot inside the name survives.
    EXPECT_EQ (presets.currentName, "My.bass");
    EXPECT_EQ (plain (processor, "tone"), 0.3f);
}

TEST_F (PresetFilesTest, UnusableFilesChangeNothing)
{
    // In order: no XML, a root that is never closed, a well-formed file with the wrong root, and
    // an empty file. The second and third hold a tone of 0.9, which would show if anything were
    // applied before the whole file is accepted.
    const char* texts[] = {
        "not xml at all",
        "<ZELPRESET><P id=\"tone\" v=\"0.9\"/>",
        "<PRESET><P id=\"tone\" v=\"0.9\"/></PRESET>",
        "",
    };

    setPlain (processor, "tone", 0.3f);
    HostRecorder host (processor);

    for (const auto* text : texts)
    {
        EXPECT_FALSE (load ("Bad.zelp", text)) << text;
        EXPECT_EQ (plain (processor, "tone"), 0.3f) << text;
        EXPECT_EQ (presets.currentName, "Bass Real") << text;
    }

    EXPECT_FALSE (presets.loadPresetFile (presetFile ("Missing.zelp")));
    EXPECT_EQ (presets.currentName, "Bass Real");
    // Covers the four texts and the missing file together: a refused load does not even begin a
    // gesture.
    EXPECT_TRUE (host.events.empty());
}

TEST_F (PresetSavingTest, ExtraStateHooksSeeTheRootElement)
{
    // Called when the 20 parameter elements are already in the root but before the file is
    // written, so what it adds ends up last, at index 20.
    presets.writeExtraState = [] (juce::XmlElement& root)
    {
        EXPECT_EQ (root.getNumChildElements(), 20);
        root.createNewChildElement ("EXTRA")->setAttribute ("x", 5);
    };

    saveAs ("Hooked");

    const auto xml = juce::parseXML (presetFile ("Hooked.zelp"));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 21);
    EXPECT_EQ (xml->getChildElement (20)->getTagName(), "EXTRA");

    // Moves tone off the 0.5 that was saved, so the read hook can tell whether the file's values
    // were applied before it was called.
    setPlain (processor, "tone", 0.9f);
    int calls = 0;
    presets.readExtraState = [this, &calls] (juce::XmlElement& root)
    {
        ++calls;
        EXPECT_EQ (root.getChildByName ("EXTRA")->getIntAttribute ("x"), 5);
        EXPECT_EQ (plain (processor, "tone"), 0.5f); // the file's values are already applied
    };

    EXPECT_TRUE (presets.loadPresetFile (presetFile ("Hooked.zelp")));
    EXPECT_EQ (calls, 1);
}

TEST_F (PresetSavingTest, SaveNameIsTrimmedAndMadeLegal)
{
    struct Case { juce::String typed; juce::String fileName; };

    // Spaces are trimmed from the ends only: taking the signs out of "Bajo ... Fino" leaves the
    // space on either side of them, hence two. Letters outside ASCII are kept, and 200 letters are
    // cut to 128 before the extension is added. The UTF-8 literals are split because a hex escape
    // would otherwise take the "a" of "and" as another digit.
    const Case cases[] = {
        { "  Deep/Sub: 1  ", "DeepSub 1" },
        { "Bajo \"#@,;:<>*^|?\\/ Fino", "Bajo  Fino" },
        { "My.bass", "My.bass" },
        { juce::String::fromUTF8 ("\xc3\x91" "and\xc3\xba"), juce::String::fromUTF8 ("\xc3\x91" "and\xc3\xba") },
        { juce::String::repeatedString ("a", 200), juce::String::repeatedString ("a", 128) },
        { "///", {} },
        { "   ", {} },
        { {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Empties the folder so that the listing below shows this case's file alone.
        clearPresets();
        // A name no case produces, so an unchanged name can be told from one set by the save.
        presets.currentName = "Before";
        int changed = 0;

        saveAs (c.typed, 1, [&changed] { ++changed; });

        // A name with nothing left after cleaning is handled like a cancel: no file, no new name
        // and no callback.
        if (c.fileName.isEmpty())
        {
            EXPECT_TRUE (fileNamesIn (zel::PresetManager::getPresetsFolder()).isEmpty());
            EXPECT_EQ (presets.currentName, "Before");
            EXPECT_EQ (changed, 0);
        }
        else
        {
            EXPECT_EQ (fileNamesIn (zel::PresetManager::getPresetsFolder()), juce::StringArray (c.fileName + ".zelp"));
            EXPECT_EQ (presets.currentName, c.fileName);
            EXPECT_EQ (changed, 1);
        }
    }
}

TEST_F (PresetSavingTest, CancelledOrNamelessDialogSavesNothing)
{
    int changed = 0;
    saveAs ("Kept", 0, [&changed] { ++changed; });

    // Accepted with result 1, but without a field called "name", so there is no name to save
    // under.
    juce::AlertWindow noField ("Save", {}, juce::MessageBoxIconType::NoIcon);
    noField.addTextEditor ("title", "Kept");
    presets.savePresetFromDialog (1, noField, [&changed] { ++changed; });

    EXPECT_TRUE (fileNamesIn (zel::PresetManager::getPresetsFolder()).isEmpty());
    EXPECT_EQ (presets.currentName, "Bass Real");
    EXPECT_EQ (changed, 0);

    // Here onChanged is an empty std::function. Calling one throws, so the save has to test it
    // first. This comes last because it writes a file, and the checks above need an empty folder.
    saveAs ("Without Callback");
    EXPECT_EQ (presets.currentName, "Without Callback");
}

TEST_F (PresetSavingTest, SavingAnExistingNameReplacesTheFile)
{
    setPlain (processor, "tone", 0.3f);
    saveAs ("Same");
    setPlain (processor, "tone", 0.8f);
    saveAs ("Same");

    EXPECT_EQ (fileNamesIn (zel::PresetManager::getPresetsFolder()), juce::StringArray ("Same.zelp"));
    // A third value, so that 0.8 can come from nowhere but the file, and from its second save, not
    // the first, which held 0.3.
    setPlain (processor, "tone", 0.1f);
    ASSERT_TRUE (presets.loadPresetFile (presetFile ("Same.zelp")));
    EXPECT_EQ (plain (processor, "tone"), 0.8f);
}

TEST_F (PresetSavingTest, FailedWriteChangesNothing)
{
    // A file where the presets folder should be: the folder cannot be made.
    clearPresets();
    auto blocker = zel::PresetManager::getPresetsFolder();
    blocker.deleteRecursively();
    // Must succeed, or the save below would find nothing in its way and the test would prove
    // nothing.
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));

    int changed = 0;
    saveAs ("Lost", 1, [&changed] { ++changed; });

    // The name and the callback must wait for the write to succeed; otherwise the name would stand
    // for a file that does not exist.
    EXPECT_EQ (presets.currentName, "Bass Real");
    EXPECT_EQ (changed, 0);
    EXPECT_TRUE (presets.getUserPresetFiles().isEmpty());
}

TEST_F (PresetSavingTest, KeptParameterIsNotWritten)
{
    presets.keepList.add ("level");
    saveAs ("Kept");

    const auto xml = juce::parseXML (presetFile ("Kept.zelp"));
    ASSERT_NE (xml, nullptr);
    // The 20 parameters less the kept one, which is left out altogether instead of being written
    // with some default.
    EXPECT_EQ (xml->getNumChildElements(), 19);
    EXPECT_EQ (xml->getChildByAttribute ("id", "level"), nullptr);
}

//==============================================================================
TEST_F (PresetFilesTest, ValuesThatAreNotFiniteLeaveTheirParameters)
{
    // JUCE reads "nan" and "inf" as those very doubles, not as text without a number, so they have
    // to be caught after the conversion to float.
    presets.applyPreset (1);
    const auto before = std::map<std::string, float> { { "tone", plain (processor, "tone") }, { "level", plain (processor, "level") },
                                                       { "drive", plain (processor, "drive") }, { "glide", plain (processor, "glide") } };
    HostRecorder host (processor);

    // 1e39 is a finite double but no float.
    EXPECT_TRUE (load ("Odd.zelp", "<ZELPRESET><P id=\"tone\" v=\"nan\"/><P id=\"level\" v=\"inf\"/>"
                                   "<P id=\"drive\" v=\"-inf\"/><P id=\"glide\" v=\"1e39\"/>"
                                   "<P id=\"comp\" v=\"0.7\"/></ZELPRESET>"));

    for (const auto& [id, value] : before)
        EXPECT_EQ (plain (processor, id), value) << id;

    EXPECT_EQ (plain (processor, "comp"), 0.7f);
    // The four skipped parameters get no gesture at all, not even one that sets their old value
    // again.
    EXPECT_EQ (host.events, HostRecorder::gesturesFor ({ "comp" }));
    EXPECT_EQ (presets.currentName, "Odd");

    // Nothing that is not a number reaches what gets saved.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);

    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (std::isfinite (child->getDoubleAttribute ("value"))) << child->getStringAttribute ("id");
}

TEST_F (PresetFilesTest, HostileFilesAreRefusedBeforeTheyAreParsed)
{
    // Placed in each text below, so a file that was accepted would be likely to move tone from 0.3
    // to 0.9.
    const juce::String good = "<P id=\"tone\" v=\"0.9\"/>";
    const auto nested = juce::String::repeatedString ("<P>", 30000) + good + juce::String::repeatedString ("</P>", 30000);

    const auto manyNames = kova::test::attributeList (0, 90000);

    // Failures print this short description instead of the text: the nested case alone is over
    // 210,000 bytes long.
    struct Case { const char* what; juce::String text; };

    const Case cases[] = {
        { "elements nested 30000 deep", "<ZELPRESET>" + nested + "</ZELPRESET>" },
        { "a document type naming a device",
          "<!DOCTYPE ZELPRESET [<!ENTITY big SYSTEM \"/dev/zero\">]><ZELPRESET>" + good + "<P id=\"x\" v=\"&big;\"/></ZELPRESET>" },
        { "an entity defined by itself",
          "<!DOCTYPE ZELPRESET [<!ENTITY a \"&a;\">]><ZELPRESET>" + good + "<P id=\"x\" v=\"&a;\"/></ZELPRESET>" },
        { "an external document type", "<!DOCTYPE ZELPRESET SYSTEM \"/dev/zero\"><ZELPRESET>" + good + "</ZELPRESET>" },
        // JUCE's parser goes round a processing instruction followed by text for ever.
        { "an instruction before text", "<ZELPRESET>" + good + "<?x?>text</ZELPRESET>" },
        { "an unknown entity hiding elements", "<ZELPRESET><P id=\"a\" v=\"&x\" w=\"<P><P>;\"/>" + good + "</ZELPRESET>" },
        { "90000 attributes of distinct names", "<ZELPRESET" + manyNames + ">" + good + "</ZELPRESET>" },
        { "one byte past the size limit", padded ("<ZELPRESET>" + good + "</ZELPRESET>", (int) zel::PresetManager::maxFileBytes + 1) },
    };

    setPlain (processor, "tone", 0.3f);

    for (const auto& c : cases)
    {
        EXPECT_FALSE (load ("Hostile.zelp", c.text)) << c.what;
        EXPECT_EQ (plain (processor, "tone"), 0.3f) << c.what;
        EXPECT_EQ (presets.currentName, "Bass Real") << c.what;
    }
}

TEST_F (PresetFilesTest, HandEditedFilesWithinTheLimitsStillLoad)
{
    // Uses what XML allows beyond what a save writes: comments, single quotes, an entity and a
    // character reference. "&#48;.25" is "0.25", as 48 is the code of the digit 0. The P element
    // inside CDATA is plain text, so drive must stay at 0.
    const juce::String body = "<?xml version=\"1.0\"?> <!-- edited by hand --> <ZELPRESET product=\"KOVA &amp; more\">"
                              "<P <!-- why not --> id=\"tone\" v=\"&#48;.25\"/><Note><![CDATA[<P id=\"drive\" v=\"1\"/>]]></Note>"
                              "<P id='sub' v='0.5'/></ZELPRESET>";

    // Padded to exactly the largest size that is read.
    ASSERT_TRUE (load ("Edited.zelp", padded (body, (int) zel::PresetManager::maxFileBytes)));
    // Proves the padding really reached the limit. With the case one byte larger, which is
    // refused, this fixes the limit as inclusive.
    EXPECT_EQ (presetFile ("Edited.zelp").getSize(), zel::PresetManager::maxFileBytes);

    EXPECT_EQ (plain (processor, "tone"), 0.25f);
    EXPECT_EQ (plain (processor, "sub"), 0.5f);
    EXPECT_EQ (plain (processor, "drive"), 0.0f);
    EXPECT_EQ (presets.currentName, "Edited");
}

TEST_F (PresetFilesTest, OnlyRegularFilesAreRead)
{
    setPlain (processor, "tone", 0.3f);

    {
        // A pipe would block the message thread until something writes to it.
        FifoProbe pipe (presetFile ("x.zelp"));
        ASSERT_TRUE (pipe.wasMade());
        EXPECT_FALSE (presets.loadPresetFile (presetFile ("x.zelp")));
        // Returning false is not enough: the kind of file has to be checked before it is opened,
        // since the opening itself can block.
        EXPECT_FALSE (pipe.wasOpened());
    }

    // A folder may carry the preset extension too, so the name alone does not make something a
    // preset.
    ASSERT_TRUE (presetFile ("folder.zelp").createDirectory().wasOk());
    EXPECT_FALSE (presets.loadPresetFile (presetFile ("folder.zelp")));

    // A link to a preset is as good as the preset.
    writePreset ("Real.zelp", "<ZELPRESET><P id=\"tone\" v=\"0.8\"/></ZELPRESET>");
    ASSERT_TRUE (presetFile ("Real.zelp").createSymbolicLink (presetFile ("Link.zelp"), true));
    EXPECT_TRUE (presets.loadPresetFile (presetFile ("Link.zelp")));
    EXPECT_EQ (plain (processor, "tone"), 0.8f);
    // The name comes from the path that was asked for, not from the file the link points to.
    EXPECT_EQ (presets.currentName, "Link");
}
