/*
 * Pins the factory presets to a table written out by hand: their order, names, listed values, and
 * what applying them does to a processor. The table and the map of defaults are the shared
 * reference; expectedValues merges them into a full parameter set and expectValues compares a
 * processor with it. The first tests look at the list that buildFactoryPresets returns, the later
 * ones apply entries through the preset manager or as host programs. Positions matter throughout,
 * because presets are applied by index and the tests name some of those indices as plain numbers.
 */
#include "tests/support/processor_fixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace kova::test;

namespace
{
    // One expected preset. It lists only the parameters the preset stores; the others are expected
    // at their defaults after applying it.
    struct FactoryRow
    {
        // Accented letters are written as their UTF-8 bytes. Where the next letter is also a hex
        // digit, as the c after \xc3\x81, the literal has to be split in two, or the escape would
        // swallow that letter.
        const char* name; // UTF-8
        std::vector<std::pair<const char*, float>> values;
    };

    // The shipped presets, each list in its stored order.
    const std::vector<FactoryRow> factoryTable = {
        { "Default", {} },
        { "Bass Real", { { "style", 2 }, { "tone", 0.5f }, { "drive", 0 }, { "comp", 0.2f }, { "sub", 0 }, { "glide", 0 }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 } } },
        { "Bass Real Tubo", { { "style", 2 }, { "tone", 0.56f }, { "drive", 0.42f }, { "comp", 0.55f }, { "sub", 0.15f }, { "glide", 0 }, { "amp", 1 }, { "clean", 0.35f }, { "mono", 1 }, { "legato", 0 } } },
        { "Bass Real C\xc3\xa1lido", { { "style", 2 }, { "tone", 0.4f }, { "drive", 0.05f }, { "comp", 0.3f }, { "sub", 0 }, { "glide", 0 }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 } } },
        { "Bass Real Brillante", { { "style", 2 }, { "tone", 0.62f }, { "drive", 0.1f }, { "comp", 0.4f }, { "sub", 0 }, { "glide", 0 }, { "amp", 2 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 } } },
        { "Tumbao", { { "style", 2 }, { "tone", 0.45f }, { "drive", 0 }, { "comp", 0.25f }, { "sub", 0 }, { "glide", 0 }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 } } },
        { "Largo Sostenido", { { "style", 0 }, { "tone", 0.48f }, { "drive", 0 }, { "comp", 0.3f }, { "sub", 0 }, { "glide", 0 }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 }, { "erel", 0.6f } } },
        { "Corto Dembow", { { "style", 1 }, { "tone", 0.5f }, { "drive", 0.25f }, { "comp", 0.6f }, { "sub", 0.45f }, { "glide", 0 }, { "amp", 1 }, { "clean", 0.4f }, { "mono", 1 }, { "legato", 0 }, { "erel", 0.12f } } },
        { "Reggaet\xc3\xb3n Sub", { { "style", 0 }, { "tone", 0.3f }, { "drive", 0.15f }, { "comp", 0.6f }, { "sub", 0.7f }, { "glide", 0 }, { "amp", 0 }, { "clean", 0.35f }, { "mono", 1 }, { "legato", 0 } } },
        { "Pop Apagado", { { "style", 1 }, { "tone", 0.45f }, { "drive", 0.2f }, { "comp", 0.55f }, { "sub", 0.3f }, { "glide", 0 }, { "amp", 0 }, { "clean", 0.4f }, { "mono", 1 }, { "legato", 0 }, { "erel", 0.12f } } },
        { "R&B Legato", { { "style", 0 }, { "tone", 0.36f }, { "drive", 0.12f }, { "comp", 0.55f }, { "sub", 0.45f }, { "glide", 0.08f }, { "amp", 0 }, { "clean", 0.3f }, { "mono", 1 }, { "legato", 1 } } },
        { "Slide Real", { { "style", 2 }, { "tone", 0.5f }, { "drive", 0 }, { "comp", 0.3f }, { "sub", 0 }, { "glide", 0.12f }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 1 }, { "slide", 1 }, { "fret", 1 } } },
        { "Trap 808 Glide", { { "style", 4 }, { "glide", 0.14f }, { "drive", 0.45f }, { "sub", 0 }, { "comp", 0.4f }, { "amp", 1 }, { "tone", 0.55f }, { "mono", 1 }, { "legato", 1 } } },
        { "Drill 808 Slide", { { "style", 4 }, { "glide", 0.22f }, { "drive", 0.7f }, { "tone", 0.7f }, { "comp", 0.55f }, { "sub", 0 }, { "mono", 1 }, { "legato", 1 } } },
        { "Synth Moog", { { "style", 3 }, { "tone", 0.45f }, { "drive", 0.3f }, { "comp", 0.4f }, { "sub", 0.3f }, { "glide", 0.06f }, { "mono", 1 }, { "legato", 1 } } },
        { "Synth \xc3\x81" "cido", { { "style", 3 }, { "tone", 0.72f }, { "drive", 0.5f }, { "glide", 0.1f }, { "comp", 0.3f }, { "sub", 0.15f }, { "mono", 1 }, { "legato", 1 } } },
    };

    // The value of each parameter that a preset leaves out. Some, such as level, bend and esus,
    // are in no row of the table, so they must come out at these values for all presets.
    const std::map<std::string, float> defaults = {
        { "style", 2 }, { "tone", 0.46f }, { "drive", 0 }, { "comp", 0.2f }, { "sub", 0 }, { "glide", 0 },
        { "amp", 0 }, { "clean", 0 }, { "level", -3 }, { "edel", 0 }, { "eatk", 0 }, { "ehold", 0 },
        { "edec", 1 }, { "esus", 1 }, { "erel", 0.25f }, { "mono", 1 }, { "legato", 0 }, { "slide", 0 },
        { "fret", 0 }, { "bend", 2 },
    };

    /** Every parameter's value after applying a row: defaults, overridden by the list. */
    std::map<std::string, float> expectedValues (const FactoryRow& row)
    {
        // A copy, so that one row's values cannot leak into the next. For "Trap 808 Glide" style
        // goes from 2 to 4, while erel, which the row does not list, stays 0.25.
        auto values = defaults;

        for (const auto& [id, value] : row.values)
            values[id] = value;

        return values;
    }

    // Checks the ids in the map and no others, so a parameter missing from the defaults and from
    // the row goes unnoticed. The tolerance is absolute, the same for a level of -3 as for a tone
    // of 0.46.
    void expectValues (KovaProcessor& p, const std::map<std::string, float>& values)
    {
        for (const auto& [id, value] : values)
            EXPECT_NEAR (plain (p, id), value, 2.0e-6f) << id;
    }
}

TEST (FactoryPresets, ListMatchesTheTable)
{
    const auto presets = kova::buildFactoryPresets();
    // Has to stop the test on a mismatch: the loop uses the same index for both lists. The count
    // of values below is asserted for the same reason.
    ASSERT_EQ (presets.size(), factoryTable.size());

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (factoryTable[i].name);
        EXPECT_EQ (presets[i].name, juce::String::fromUTF8 (factoryTable[i].name));
        ASSERT_EQ (presets[i].values.size(), factoryTable[i].values.size());

        for (size_t k = 0; k < presets[i].values.size(); ++k)
        {
            // Position k must match too, so a preset with the right values in another order fails.
            EXPECT_EQ (presets[i].values[k].paramId, factoryTable[i].values[k].first) << k;
            EXPECT_EQ (presets[i].values[k].value, factoryTable[i].values[k].second) << k;
        }
    }
}

TEST (FactoryPresets, AccentedNamesAreDecodedFromUtf8)
{
    const auto presets = kova::buildFactoryPresets();
    EXPECT_EQ (presets[3].name, "Bass Real C" + juce::String::charToString (0xe1) + "lido");
    // Thirteen characters, though the name takes fourteen bytes in UTF-8: the accented o is two
    // bytes. Bytes read as single characters would give 14.
    EXPECT_EQ (presets[8].name.length(), 13);
    // Index 6 is the first letter after "Synth " and must be one single character.
    EXPECT_EQ (presets[15].name[6], (juce::juce_wchar) 0xc1);
}

TEST (FactoryPresets, ApplyingEachSetsListedValuesAndDefaultsElsewhere)
{
    KovaProcessor p;

    // Start every entry from values far from the defaults, so that a missed
    // reset shows.
    for (size_t i = 0; i < factoryTable.size(); ++i)
    {
        SCOPED_TRACE (factoryTable[i].name);

        // Done again before each preset, so nothing the previous one set can help the next to
        // pass. "Default" lists no values at all and so depends wholly on the reset.
        for (const auto& id : hostOrderIds())
            setPlain (p, id, param (p, id).getNormalisableRange().end);

        p.presets.applyPreset ((int) i);
        expectValues (p, expectedValues (factoryTable[i]));
        EXPECT_EQ (p.presets.currentName, juce::String::fromUTF8 (factoryTable[i].name));
    }
}

TEST (FactoryPresets, ApplyingResetsWhatTheLastPresetSet)
{
    KovaProcessor p;
    p.presets.applyPreset (9);  // "Pop Apagado": clean 0.4, erel 0.12
    p.presets.applyPreset (12); // "Trap 808 Glide" lists neither
    EXPECT_EQ (plain (p, "clean"), 0.0f);
    EXPECT_NEAR (plain (p, "erel"), 0.25f, 1.0e-6f);

    // "Slide Real" is the one row that lists slide and fret. Both are checked to be on first,
    // since otherwise finding them off after the next preset would prove nothing.
    p.presets.applyPreset (11);
    EXPECT_EQ (plain (p, "slide"), 1.0f);
    EXPECT_EQ (plain (p, "fret"), 1.0f);

    // "Drill 808 Slide" lists neither of them, whatever its name suggests, so both must fall back
    // to 0.
    p.presets.applyPreset (13);
    EXPECT_EQ (plain (p, "slide"), 0.0f);
    EXPECT_EQ (plain (p, "fret"), 0.0f);
}

TEST (FactoryPresets, AreTheHostsPrograms)
{
    KovaProcessor p;
    // Asserted because the loop below indexes the table up to 15.
    ASSERT_EQ (p.getNumPrograms(), 16);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (p.getProgramName (i), juce::String::fromUTF8 (factoryTable[(size_t) i].name)) << i;

    EXPECT_EQ (p.getProgramName (16), juce::String());
    EXPECT_EQ (p.getProgramName (-1), juce::String());

    // Called on the test's own thread, the change is complete on return: the values are checked
    // without dispatching any messages.
    p.setCurrentProgram (7);
    expectValues (p, expectedValues (factoryTable[7]));
    EXPECT_EQ (p.presets.currentName, "Corto Dembow");
    EXPECT_EQ (p.getCurrentProgram(), 7);

    // Renaming is accepted but has no effect; the factory name stays.
    p.changeProgramName (7, "Renamed");
    EXPECT_EQ (p.getProgramName (7), "Corto Dembow");

    for (const int outOfRange : { 16, -1 })
    {
        // A number out of range must leave everything alone. Since program 7 is in use, clamping
        // to the first or last program would show in both the values and the name.
        p.setCurrentProgram (outOfRange);
        expectValues (p, expectedValues (factoryTable[7]));
        EXPECT_EQ (p.presets.currentName, "Corto Dembow");
    }
}
