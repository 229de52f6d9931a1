/*
 * Applies, steps through, lists and loads presets, then checks the parameter values, the current
 * name and the gestures the host receives. Some tests build a second manager over the same
 * parameter tree, so both write the same parameters but keep their own name and keep list.
 * Stepping treats the presets as one sequence, with the 16 factory presets at 0 to 15 and the
 * sorted user files from 16 on.
 */
#include "tests/support/processor_fixture.h"

#include <gtest/gtest.h>

using namespace kova::test;

namespace
{
    // A user file that sets "tone", so that loading it is visible.
    juce::String userPresetText (float tone)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ZELPRESET product=\"KOVA\">\n  <P id=\"tone\" v=\""
               + juce::String (tone) + "\"/>\n</ZELPRESET>\n";
    }
}

class PresetManagerTest : public ProcessorTest
{
protected:
    zel::PresetManager& presets = processor.presets;
};

TEST_F (PresetManagerTest, StartsAsDefaultUntilTheProcessorAppliesBassReal)
{
    // Nothing has been applied through this manager, so it still reports Default, while the
    // processor's own already stands at Bass Real.
    zel::PresetManager fresh (processor.apvts, kova::buildFactoryPresets());
    EXPECT_EQ (fresh.currentName, "Default");
    EXPECT_TRUE (fresh.keepList.isEmpty());
    EXPECT_FALSE (fresh.writeExtraState);
    EXPECT_FALSE (fresh.readExtraState);
    EXPECT_EQ (presets.currentName, "Bass Real");
}

TEST_F (PresetManagerTest, OutOfRangeIndexChangesNothing)
{
    setPlain (processor, "tone", 0.9f);
    // Recording begins after the write to tone, which would otherwise add its own gesture.
    HostRecorder host (processor);

    // 16 is the first index past the factory list, so it catches an upper bound that is off by
    // one.
    for (const int index : { -1, 16, 1000 })
        presets.applyPreset (index);

    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (plain (processor, "tone"), 0.9f);
    EXPECT_EQ (presets.currentName, "Bass Real");
}

TEST_F (PresetManagerTest, EveryResetAndEveryListedValueIsItsOwnGesture)
{
    HostRecorder host (processor);
    presets.applyPreset (1);

    // Order counts here: a reset for every parameter in host order, then the preset's values in
    // the order it lists them. A listed parameter therefore gets two gestures, and a reset coming
    // second would wipe the value just set.
    auto expected = HostRecorder::gesturesFor (hostOrderIds());
    const auto listed = HostRecorder::gesturesFor ({ "style", "tone", "drive", "comp", "sub", "glide", "amp", "clean", "mono", "legato" });
    expected.insert (expected.end(), listed.begin(), listed.end());
    EXPECT_EQ (host.events, expected);
}

TEST_F (PresetManagerTest, EmptyPresetLeavesDefaultsAndTakesItsName)
{
    zel::PresetManager manager (processor.apvts, { { "Blank", {} } });
    setPlain (processor, "level", 5.0f);
    setPlain (processor, "legato", 1.0f);
    manager.applyPreset (0);

    EXPECT_EQ (manager.currentName, "Blank");
    EXPECT_NEAR (plain (processor, "level"), -3.0f, 1.0e-5f);
    EXPECT_EQ (plain (processor, "legato"), 0.0f);
}

TEST_F (PresetManagerTest, ListedValuesAreClampedSnappedAndUnknownIdsSkipped)
{
    // "nope" sits between known ids, so the entries after it show that skipping it does not end
    // the loop. Clamping takes 40 to 6, -1 to 0.02 and 7 to 2; snapping takes 2.6 to 3, 4.4 to 4
    // and 0.7 to 1.
    zel::PresetManager manager (processor.apvts, { { "Odd", { { "level", 40.0f }, { "nope", 1.0f }, { "edec", -1.0f },
                                                              { "style", 2.6f }, { "amp", 7.0f }, { "bend", 4.4f },
                                                              { "fret", 0.7f } } } });
    manager.applyPreset (0);

    EXPECT_NEAR (plain (processor, "level"), 6.0f, 1.0e-5f);
    EXPECT_NEAR (plain (processor, "edec"), 0.02f, 1.0e-6f);
    EXPECT_EQ (plain (processor, "style"), 3.0f);
    EXPECT_EQ (plain (processor, "amp"), 2.0f);
    EXPECT_EQ (plain (processor, "bend"), 4.0f);
    EXPECT_EQ (plain (processor, "fret"), 1.0f);
    EXPECT_EQ (manager.currentName, "Odd");
}

TEST_F (PresetManagerTest, KeptParameterIsLeftAloneUnlessListed)
{
    presets.keepList.add ("level");
    EXPECT_TRUE (presets.isKept ("level"));
    EXPECT_FALSE (presets.isKept ("LEVEL"));

    setPlain (processor, "level", 4.0f);
    // Preset 1 has no value for level, so without the keep list the reset would bring it to -3.
    presets.applyPreset (1);
    EXPECT_NEAR (plain (processor, "level"), 4.0f, 1.0e-5f);

    // A value listed in a built-in preset beats the keep list.
    zel::PresetManager listing (processor.apvts, { { "Loud", { { "level", -12.0f } } } });
    listing.keepList.add ("level");
    listing.applyPreset (0);
    EXPECT_NEAR (plain (processor, "level"), -12.0f, 1.0e-5f);

    // For a user file the keep list wins: level stays at -12 although the file says -20, while
    // tone, which is not kept, is loaded.
    writePreset ("Quiet.zelp", "<ZELPRESET><P id=\"level\" v=\"-20\"/><P id=\"tone\" v=\"0.7\"/></ZELPRESET>");
    EXPECT_TRUE (presets.loadPresetFile (presetFile ("Quiet.zelp")));
    EXPECT_NEAR (plain (processor, "level"), -12.0f, 1.0e-5f);
    EXPECT_EQ (plain (processor, "tone"), 0.7f);
}

TEST_F (PresetManagerTest, PresetsFolderIsUnderTheUsersDocuments)
{
    clearPresets();
    const auto folder = zel::PresetManager::getPresetsFolder();
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    EXPECT_EQ (folder, documents.getChildFile ("NUBARO/KOVA/Presets"));
    EXPECT_TRUE (folder.isDirectory());
    // The question mark stands in for an unset HOME and makes the check fail, where an empty
    // prefix would match any path.
    EXPECT_TRUE (folder.getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("HOME", "?")));
}

TEST_F (PresetManagerTest, UserFilesAreListedIgnoringCaseAndSorted)
{
    // "a" and "B" sort the other way round when case counts.
    for (const auto* name : { "b.zelp", "A.zelp", "c.ZELP", "B2.zelp", "a1.zelp", ".hidden.zelp", "notes.txt", "zelp" })
        writePreset (name, userPresetText (0.1f));

    presetFile ("sub").createDirectory();
    writePreset ("sub/deep.zelp", userPresetText (0.1f));
    presetFile ("folder.zelp").createDirectory();

    juce::StringArray names;

    for (const auto& f : presets.getUserPresetFiles())
        names.add (f.getFileName());

    EXPECT_EQ (names, juce::StringArray ({ ".hidden.zelp", "A.zelp", "a1.zelp", "b.zelp", "B2.zelp", "c.ZELP" }));
}

TEST_F (PresetManagerTest, FactoryNameWinsOverAUserFileOfTheSameName)
{
    // Sorted, Mine is entry 16 and this file entry 17, yet looking up Tumbao must give the factory
    // index 5.
    writePreset ("Tumbao.zelp", userPresetText (0.9f));
    writePreset ("Mine.zelp", userPresetText (0.9f));
    const auto files = presets.getUserPresetFiles();

    presets.currentName = "Tumbao";
    EXPECT_EQ (presets.getCurrentPresetIndex (files), 5);

    presets.currentName = "Mine";
    EXPECT_EQ (presets.getCurrentPresetIndex (files), 16);

    presets.currentName = "tumbao";
    EXPECT_EQ (presets.getCurrentPresetIndex (files), -1);
}

TEST_F (PresetManagerTest, SteppingRunsOverFactoryPresetsThenUserFilesAndWraps)
{
    writePreset ("Alpha.zelp", userPresetText (0.11f));
    writePreset ("Beta.zelp", userPresetText (0.22f));

    struct Step { int from; int delta; const char* expectedName; };

    // Two user files make 18 entries: forward from 17 wraps to 0, and back from 0 wraps to 17. One
    // name is split into two literals because the c of "cido" would otherwise be read as part of
    // the hex escape.
    const Step steps[] = {
        { 15, +1, "Alpha" },
        { 16, +1, "Beta" },
        { 17, +1, "Default" },
        { 0,  -1, "Beta" },
        { 17, -1, "Alpha" },
        { 16, -1, "Synth \xc3\x81" "cido" },
        { 3,  +1, "Bass Real Brillante" },
        { 3,  -1, "Bass Real Tubo" },
    };

    for (const auto& step : steps)
    {
        // Setting the name alone picks the starting point, since a step finds its position by
        // name.
        presets.currentName = step.from < 16 ? presets.factoryPresets[(size_t) step.from].name
                                             : juce::String (step.from == 16 ? "Alpha" : "Beta");
        presets.stepPreset (step.delta);
        EXPECT_EQ (presets.currentName, juce::String::fromUTF8 (step.expectedName)) << step.from << " " << step.delta;
    }

    presets.currentName = "Bass Real";
    presets.stepPreset (+1);
    presets.stepPreset (+1);
    EXPECT_EQ (presets.currentName, "Bass Real C\xc3\xa1lido");

    presets.currentName = "Tumbao";
    presets.stepPreset (-1);
    presets.stepPreset (+1);
    EXPECT_EQ (presets.currentName, "Tumbao");

    // Stepping onto a user file loads it.
    presets.currentName = "Alpha";
    presets.stepPreset (+1);
    EXPECT_EQ (plain (processor, "tone"), 0.22f);
}

TEST_F (PresetManagerTest, SteppingWithoutUserFilesWrapsOverTheFactoryList)
{
    presets.applyPreset (0);
    presets.stepPreset (-1);
    EXPECT_EQ (presets.currentName, presets.factoryPresets[15].name);
    presets.stepPreset (+1);
    EXPECT_EQ (presets.currentName, "Default");
}

TEST_F (PresetManagerTest, UnknownCurrentNameStepsToTheFirstEntryEitherWay)
{
    writePreset ("Alpha.zelp", userPresetText (0.11f));

    // An unknown name has index -1. Adding the step to it would give 0 for +1 but -2 for -1, so
    // going back cannot rely on that sum to reach Default.
    for (const int delta : { +1, -1 })
    {
        presets.currentName = "Deleted Preset";
        setPlain (processor, "level", 5.0f);
        presets.stepPreset (delta);
        EXPECT_EQ (presets.currentName, "Default") << delta;
        EXPECT_NEAR (plain (processor, "level"), -3.0f, 1.0e-5f) << delta;
    }
}

TEST_F (PresetManagerTest, StepOntoAnUnreadableFileChangesNothing)
{
    writePreset ("Broken.zelp", "not a preset");
    presets.applyPreset (15);
    setPlain (processor, "tone", 0.3f);

    // The broken file is entry 16, right after the preset just applied. A failed load keeps the
    // old name, so a further step would start from the same place.
    presets.stepPreset (+1);
    EXPECT_EQ (presets.currentName, presets.factoryPresets[15].name);
    EXPECT_EQ (plain (processor, "tone"), 0.3f);
}

TEST_F (PresetManagerTest, SteppingWithNoPresetsAtAllDoesNothing)
{
    // Without factory presets or user files the list has length zero, and an index cannot be
    // wrapped over that.
    zel::PresetManager empty (processor.apvts, {});
    empty.currentName = "Nothing";
    setPlain (processor, "tone", 0.3f);
    empty.stepPreset (+1);
    EXPECT_EQ (empty.currentName, "Nothing");
    EXPECT_EQ (plain (processor, "tone"), 0.3f);
}
