/*
 * Checks the parameters from two sides: what a host sees of them, and what readParamSnapshot makes
 * of their values. parameterTable is the reference for order, ranges and defaults, and the last
 * test takes its limits from it too. Values go in by two routes: through the parameter, which
 * converts and limits them, or straight into the raw atomics, which can hold values the parameter
 * itself would not accept. snapshotFields turns a snapshot into a map by id, so that tests can
 * pick a field by its parameter.
 */
#include "tests/support/processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

using namespace kova::test;

namespace
{
    enum class Kind { choice, floating, boolean, integer };

    struct ParameterRow
    {
        const char* id;
        const char* name;
        Kind kind;
        // In the parameter's own units. A choice counts from 0, so five styles give 0 to 4, and a
        // switch runs from 0 to 1.
        float start, end, defaultValue;
        const char* label;
    };

    // The host's view of every parameter, in host order.
    const ParameterRow parameterTable[] = {
        { "style",  "Style",       Kind::choice,   0.0f,   4.0f,  2.0f,   "" },
        { "tone",   "Tone",        Kind::floating, 0.0f,   1.0f,  0.46f,  "" },
        { "drive",  "Drive",       Kind::floating, 0.0f,   1.0f,  0.0f,   "" },
        { "comp",   "Compressor",  Kind::floating, 0.0f,   1.0f,  0.2f,   "" },
        { "sub",    "Sub",         Kind::floating, 0.0f,   1.0f,  0.0f,   "" },
        { "glide",  "Glide",       Kind::floating, 0.0f,   1.0f,  0.0f,   "s" },
        { "amp",    "Amp",         Kind::choice,   0.0f,   2.0f,  0.0f,   "" },
        { "clean",  "Cleanup",     Kind::floating, 0.0f,   1.0f,  0.0f,   "" },
        { "level",  "Volume",      Kind::floating, -24.0f, 6.0f,  -3.0f,  "dB" },
        { "edel",   "Env Delay",   Kind::floating, 0.0f,   2.0f,  0.0f,   "s" },
        { "eatk",   "Env Attack",  Kind::floating, 0.0f,   2.0f,  0.0f,   "s" },
        { "ehold",  "Env Hold",    Kind::floating, 0.0f,   3.0f,  0.0f,   "s" },
        { "edec",   "Env Decay",   Kind::floating, 0.02f,  6.0f,  1.0f,   "s" },
        { "esus",   "Env Sustain", Kind::floating, 0.0f,   1.0f,  1.0f,   "" },
        { "erel",   "Env Release", Kind::floating, 0.01f,  3.0f,  0.25f,  "s" },
        { "mono",   "Mono",        Kind::boolean,  0.0f,   1.0f,  1.0f,   "" },
        { "legato", "Legato",      Kind::boolean,  0.0f,   1.0f,  0.0f,   "" },
        { "slide",  "Slide",       Kind::boolean,  0.0f,   1.0f,  0.0f,   "" },
        { "fret",   "Fret Noise",  Kind::boolean,  0.0f,   1.0f,  0.0f,   "" },
        { "bend",   "Bend Range",  Kind::integer,  1.0f,   12.0f, 2.0f,   "st" },
    };

    // The four JUCE classes do not derive from one another, so a parameter matches one kind at
    // most. The cast gives null for the other three.
    bool hasKind (juce::AudioProcessorParameter* p, Kind kind)
    {
        switch (kind)
        {
            case Kind::choice:   return dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
            case Kind::floating: return dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;
            case Kind::boolean:  return dynamic_cast<juce::AudioParameterBool*> (p) != nullptr;
            case Kind::integer:  return dynamic_cast<juce::AudioParameterInt*> (p) != nullptr;
        }

        return false;
    }

    /** Every field of a snapshot by its parameter's id, switches as 0 or 1. */
    std::map<std::string, float> snapshotFields (const kova::ParamSnapshot& s)
    {
        // Listed by hand: a new snapshot field must be added here too, or the range test cannot
        // look it up.
        return { { "style", (float) s.style }, { "tone", s.tone }, { "drive", s.drive }, { "comp", s.comp },
                 { "sub", s.sub }, { "glide", s.glide }, { "amp", (float) s.amp }, { "clean", s.clean },
                 { "level", s.level }, { "edel", s.edel }, { "eatk", s.eatk }, { "ehold", s.ehold },
                 { "edec", s.edec }, { "esus", s.esus }, { "erel", s.erel }, { "mono", s.mono ? 1.0f : 0.0f },
                 { "legato", s.legato ? 1.0f : 0.0f }, { "slide", s.slide ? 1.0f : 0.0f },
                 { "fret", s.fret ? 1.0f : 0.0f }, { "bend", (float) s.bend } };
    }

    // The centre is the value expected at half travel, and the skew is log 0.5 / log ((centre -
    // start) / (end - start)). For edel, 0.25 in a range of 0 to 2 is a ratio of 0.125, which is
    // 0.5 cubed, so the skew is 1/3.
    struct SkewRow
    {
        const char* id;
        float centre;
        float skew;
    };

    // edec and erel share a factor because 0.58 / 5.98 and 0.29 / 2.99 are the same ratio, about
    // 0.097.
    const SkewRow skewTable[] = {
        { "glide", 0.12f, 0.326916f },
        { "edel",  0.25f, 0.333333f },
        { "eatk",  0.1f,  0.231378f },
        { "ehold", 0.3f,  0.301030f },
        { "edec",  0.6f,  0.297087f },
        { "erel",  0.3f,  0.297087f },
    };
}

TEST (Parameters, HostSeesTheTableInOrder)
{
    KovaProcessor p;
    const auto& params = p.getParameters();
    // Stops on a different count, as the loop uses the host's index to read the table.
    ASSERT_EQ (params.size(), (int) std::size (parameterTable));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // The host's list holds base class pointers; the id, the range and the conversions belong
        // to RangedAudioParameter.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->paramID, row.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // 100 is the length allowed, far above that of any name here, so none is cut short.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_TRUE (hasKind (ranged, row.kind));
        EXPECT_EQ (ranged->getLabel(), row.label);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        // The default is reported as a position from 0 to 1, so it is converted back to plain
        // units before the comparison.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);

        // An interval of 0 means that values do not snap. Other kinds are left out, since bend,
        // for one, does snap.
        if (row.kind == Kind::floating)
        {
            EXPECT_EQ (range.interval, 0.0f);
            EXPECT_FALSE (range.symmetricSkew);
        }
    }
}

TEST (Parameters, LinearFloatsHaveNoSkew)
{
    KovaProcessor p;

    // These are the float parameters that skewTable leaves out. A skew of 1 makes the travel
    // linear.
    for (const auto* id : { "tone", "drive", "comp", "sub", "clean", "level", "esus" })
        EXPECT_EQ (param (p, id).getNormalisableRange().skew, 1.0f) << id;
}

TEST (Parameters, SkewPutsTheCentreValueAtMidTravel)
{
    KovaProcessor p;

    for (const auto& row : skewTable)
    {
        SCOPED_TRACE (row.id);
        auto& parameter = param (p, row.id);
        const auto& range = parameter.getNormalisableRange();
        EXPECT_NEAR (range.skew, row.skew, 1.0e-6f);

        // The factor is defined in single precision, logarithm included.
        const float ratio = (row.centre - range.start) / (range.end - range.start);
        // The ratio is a float, so std::log works in single precision here as well. Worked out in
        // double, the result could differ in the last bit and fail this exact comparison.
        EXPECT_EQ (range.skew, std::log (0.5f) / std::log (ratio));
        // The conversion raises the position to the power 1 / skew, so 0.5 lands on the centre:
        // for edel, 0.5 cubed x 2 = 0.25.
        EXPECT_NEAR (parameter.convertFrom0to1 (0.5f), row.centre, 1.0e-6f);
    }

    // The two ratios agree to the last bit only when worked out in single precision.
    EXPECT_EQ (param (p, "edec").getNormalisableRange().skew, param (p, "erel").getNormalisableRange().skew);
    // Without skew, half travel is the middle of -24 to 6.
    EXPECT_NEAR (param (p, "level").convertFrom0to1 (0.5f), -9.0f, 1.0e-5f);
}

TEST (Parameters, ChoiceListsNameTheChoices)
{
    // The order counts, since a parameter's value is an index into its list: style 2, the default,
    // is "Bass Real".
    const juce::StringArray styles { "Largo", "Corto", "Bass Real", "Synth", "808" };
    const juce::StringArray amps { "Limpio", "Tubo", "DI" };
    EXPECT_EQ (kova::styleChoices(), styles);
    EXPECT_EQ (kova::ampChoices(), amps);

    KovaProcessor p;

    for (const auto& [id, list] : { std::pair { "style", styles }, std::pair { "amp", amps } })
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter (id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices, list);

        // What a host's generic editor shows for each step.
        const auto& asHostSees = static_cast<const juce::AudioProcessorParameter&> (*choice);

        // getText takes a position from 0 to 1, so the index is converted first: of the five
        // styles, index 2 sits at 0.5.
        for (int i = 0; i < list.size(); ++i)
            EXPECT_EQ (asHostSees.getText (choice->convertTo0to1 ((float) i), 100), list[i]) << id << " " << i;
    }
}

TEST (Parameters, BendSnapsToWholeSemitones)
{
    KovaProcessor p;
    auto& bend = param (p, "bend");

    // 3.4 and 3.6 go to the nearest whole number, while 0 and 40 lie outside the range and are
    // held to 1 and 12.
    for (const auto& [typed, expected] : { std::pair { 0.0f, 1.0f }, { 3.4f, 3.0f }, { 3.6f, 4.0f }, { 12.0f, 12.0f }, { 40.0f, 12.0f } })
    {
        bend.setValueNotifyingHost (bend.convertTo0to1 (typed));
        EXPECT_EQ (plain (p, "bend"), expected) << typed;
    }

    // The last value typed was 40, so the snapshot must read the limited 12.
    EXPECT_EQ (p.readParamSnapshot().bend, 12);
}

TEST (Parameters, RawValueMapCoversEveryIdWithTheTreeAtomics)
{
    KovaProcessor p;
    EXPECT_EQ (p.paramValues.size(), 20u);

    for (const auto& id : hostOrderIds())
    {
        ASSERT_NE (p.getRawParameter (id), nullptr) << id;
        // Compares addresses, not values. With a separate atomic, a change made through the tree
        // would not reach a reader of the map.
        EXPECT_EQ (p.getRawParameter (id), p.apvts.getRawParameterValue (id)) << id;
    }

    // "Volume" is only the display name of "level". An unknown id throws; it does not give null.
    EXPECT_THROW (p.getRawParameter ("volume"), std::out_of_range);
}

TEST (ParamSnapshot, EveryFieldReadsItsOwnParameter)
{
    KovaProcessor p;

    // Distinct values, so a field that reads a neighbour's parameter shows.
    const std::pair<const char*, float> raw[] = {
        { "style", 3.0f }, { "tone", 0.11f }, { "drive", 0.12f }, { "comp", 0.13f }, { "sub", 0.14f },
        { "glide", 0.15f }, { "amp", 1.0f }, { "clean", 0.16f }, { "level", -7.0f }, { "edel", 0.17f },
        { "eatk", 0.18f }, { "ehold", 0.19f }, { "edec", 0.21f }, { "esus", 0.22f }, { "erel", 0.23f },
        { "mono", 0.0f }, { "legato", 1.0f }, { "slide", 0.0f }, { "fret", 1.0f }, { "bend", 9.0f },
    };

    // Stored straight into the atomics, so no range conversion rounds the values and the fields
    // can be compared exactly.
    for (const auto& [id, value] : raw)
        p.getRawParameter (id)->store (value);

    const auto s = p.readParamSnapshot();
    EXPECT_EQ (s.style, 3);
    EXPECT_EQ (s.tone, 0.11f);
    EXPECT_EQ (s.drive, 0.12f);
    EXPECT_EQ (s.comp, 0.13f);
    EXPECT_EQ (s.sub, 0.14f);
    EXPECT_EQ (s.glide, 0.15f);
    EXPECT_EQ (s.amp, 1);
    EXPECT_EQ (s.clean, 0.16f);
    EXPECT_EQ (s.level, -7.0f);
    EXPECT_EQ (s.edel, 0.17f);
    EXPECT_EQ (s.eatk, 0.18f);
    EXPECT_EQ (s.ehold, 0.19f);
    EXPECT_EQ (s.edec, 0.21f);
    EXPECT_EQ (s.esus, 0.22f);
    EXPECT_EQ (s.erel, 0.23f);
    // A switch has only two values, so the four alternate in host order: one that read the switch
    // next to it would come out wrong.
    EXPECT_FALSE (s.mono);
    EXPECT_TRUE (s.legato);
    EXPECT_FALSE (s.slide);
    EXPECT_TRUE (s.fret);
    EXPECT_EQ (s.bend, 9);
}

TEST (ParamSnapshot, ReadsPlainValuesSetThroughTheParameters)
{
    KovaProcessor p;
    // Set through the parameter this time, so the floats may pick up rounding from the conversion
    // and are compared with a tolerance.
    p.setParameterById ("level", -9.0f);
    p.setParameterById ("erel", 1.5f);
    p.setParameterById ("amp", 2.0f);

    const auto s = p.readParamSnapshot();
    EXPECT_NEAR (s.level, -9.0f, 1.0e-5f);
    EXPECT_NEAR (s.erel, 1.5f, 1.0e-5f);
    EXPECT_EQ (s.amp, 2);
}

TEST (ParamSnapshot, SwitchesAreOnOnlyAboveHalf)
{
    KovaProcessor p;

    // 0.5 itself must read as off, so the comparison has to be strict; rounding halves up would
    // turn it on.
    for (const auto& [value, on] : { std::pair { 0.5f, false }, { 0.50001f, true }, { 0.49f, false }, { 1.0f, true } })
    {
        for (const auto* id : { "mono", "legato", "slide", "fret" })
            p.getRawParameter (id)->store (value);

        const auto s = p.readParamSnapshot();
        EXPECT_EQ (s.mono, on) << value;
        EXPECT_EQ (s.legato, on) << value;
        EXPECT_EQ (s.slide, on) << value;
        EXPECT_EQ (s.fret, on) << value;
    }
}

TEST (ParamSnapshot, WholeFieldsRoundHalvesToEven)
{
    KovaProcessor p;

    struct Case { const char* id; float value; int expected; };
    // 2.5 goes to 2 and 3.5 to 4, each to its even neighbour. Rounding halves up would give 3 for
    // the first, and cutting off the fraction would turn 1.9999 into 1.
    const Case cases[] = {
        { "style", 2.5f, 2 }, { "style", 3.5f, 4 }, { "style", 1.9999f, 2 }, { "style", 0.4f, 0 },
        { "amp", 0.5f, 0 }, { "amp", 1.5f, 2 }, { "amp", 0.4f, 0 },
        { "bend", 2.5f, 2 }, { "bend", 3.5f, 4 }, { "bend", 11.5f, 12 }, { "bend", 1.4f, 1 },
    };

    for (const auto& c : cases)
    {
        // The raw atomic keeps the fraction, so the rounding seen is that of readParamSnapshot and
        // not the parameter's own snapping.
        p.getRawParameter (c.id)->store (c.value);
        const auto fields = snapshotFields (p.readParamSnapshot());
        EXPECT_EQ (fields.at (c.id), (float) c.expected) << c.id << " " << c.value;
    }
}

TEST (ParamSnapshot, EveryFieldIsFiniteAndInRangeWhateverItsParameterHolds)
{
    // What a host or a file might leave in a parameter: not a number,
    // infinities, values far outside every range, a subnormal.
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 1.0e-40f };

    // Read from an untouched processor, as the reference for the fields whose parameters are left
    // alone.
    const auto defaults = snapshotFields (KovaProcessor().readParamSnapshot());

    for (const auto& row : parameterTable)
    {
        for (const float value : hostile)
        {
            // A new processor for every value, so that nothing stored for one case is still there
            // in the next.
            KovaProcessor p;
            p.getRawParameter (row.id)->store (value);
            const auto fields = snapshotFields (p.readParamSnapshot());
            const float field = fields.at (row.id);

            // The subnormal gets only these three checks, because its place differs: it lies
            // inside the range of tone but below the 0.02 where edec begins.
            EXPECT_TRUE (std::isfinite (field)) << row.id << " " << value;
            EXPECT_GE (field, row.start) << row.id << " " << value;
            EXPECT_LE (field, row.end) << row.id << " " << value;

            // A value that is no number reads as the default, one past the
            // range as the nearest end.
            if (! std::isfinite (value))
                EXPECT_FLOAT_EQ (field, row.defaultValue) << row.id << " " << value;
            else if (std::abs (value) > 1.0f)
                EXPECT_EQ (field, value > 0.0f ? row.end : row.start) << row.id << " " << value;

            // A bad value must stay confined to its own field, so all the others have to equal
            // their defaults exactly.
            for (const auto& [id, other] : fields)
                if (id != row.id)
                    EXPECT_EQ (other, defaults.at (id)) << row.id << ": " << id;
        }
    }
}
