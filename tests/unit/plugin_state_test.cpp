/*
 * Saves a KovaProcessor to its state block, loads blocks into other processors, and switches
 * between the two compare slots. The helpers lead from processor to block to XML and back, so a
 * test can save, edit the XML, and load the result. Other tests patch the raw bytes: four of
 * signature, four of length, the text, then a zero. A refused block is recognised by values that
 * stay at those of a new processor, such as a drive of 0 where the block says 0.7.
 */
#include "tests/support/processor_fixture.h"
#include "tests/support/xml_attributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

using namespace kova::test;

namespace
{
    juce::MemoryBlock saveState (KovaProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
    {
        // The result is null when the block cannot be read, so callers check it before use.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock blockOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    void loadState (KovaProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    uint32_t lengthField (const juce::MemoryBlock& block)
    {
        // The length follows the four signature bytes, least significant byte first.
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
    }

    void setLengthField (juce::MemoryBlock& block, uint32_t length)
    {
        auto* bytes = static_cast<uint8_t*> (block.getData()) + 4;

        // Writes the low byte first: 0x00ffffff becomes ff ff ff 00. The size of the block stays
        // as it is, so the field can be made to disagree with the data.
        for (int i = 0; i < 4; ++i)
            bytes[i] = (uint8_t) (length >> (8 * i));
    }

    std::map<std::string, float> allValues (KovaProcessor& p)
    {
        std::map<std::string, float> values;

        // Collects every parameter by id, so that one comparison of two maps covers the whole set
        // and catches a value changed by mistake.
        for (const auto& id : hostOrderIds())
            values[id] = plain (p, id);

        return values;
    }
}

TEST (PluginState, BlockIsBinaryXmlOfTheTreeWithPresetAndVersion)
{
    KovaProcessor p;
    p.setParameterById ("level", -6.0f);
    const auto block = saveState (p);
    const auto* bytes = static_cast<const char*> (block.getData());

    // The 9 bytes are the 8 of the header and the closing zero. Stopping here on a smaller block
    // keeps the unsigned size - 9 below from wrapping round.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    EXPECT_EQ (lengthField (block), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const std::string text (bytes + 8, block.getSize() - 9);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    // Searching backwards from position 0 can match at the start alone, so this tests the
    // beginning of the text.
    EXPECT_EQ (text.rfind ("<?xml", 0), 0u);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KOVA");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "Bass Real");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.0.0");

    std::set<std::string> ids;

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.insert (child->getStringAttribute ("id").toStdString());
    }

    // The count is checked besides the ids because a set would hide a parameter that was written
    // twice.
    EXPECT_EQ (xml->getNumChildElements(), 20);
    const auto expectedIds = hostOrderIds();
    EXPECT_EQ (ids, std::set<std::string> (expectedIds.begin(), expectedIds.end()));

    // Values are plain, in each parameter's own units.
    EXPECT_EQ (xml->getChildByAttribute ("id", "level")->getDoubleAttribute ("value"), -6.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "bend")->getDoubleAttribute ("value"), 2.0);

    // Saving leaves the live tree as it was.
    EXPECT_FALSE (p.apvts.state.hasProperty ("preset"));
    EXPECT_FALSE (p.apvts.state.hasProperty ("version"));
}

TEST (PluginState, RestoresValuesAndNameWithoutApplyingThePreset)
{
    KovaProcessor a;
    a.setParameterById ("tone", 0.9f);
    a.setParameterById ("erel", 1.7f);
    a.setParameterById ("slide", 1.0f);
    a.setParameterById ("bend", 12.0f);
    const auto saved = allValues (a);

    KovaProcessor b;
    // Moves b away from its starting values and name, so the equality below cannot hold unless the
    // load replaced them.
    b.presets.applyPreset (13);
    loadState (b, saveState (a));

    // The block names a preset but carries edited values. If loading applied that preset, the
    // edits to tone, erel, slide and bend would be lost.
    EXPECT_EQ (allValues (b), saved);
    EXPECT_EQ (b.presets.currentName, "Bass Real");
    EXPECT_EQ (b.readParamSnapshot().bend, 12);
    EXPECT_EQ (b.getRawParameter ("tone")->load(), 0.9f);
}

TEST (PluginState, MissingPresetPropertyReadsAsDefault)
{
    KovaProcessor a;
    a.presets.currentName = "Mine";
    auto xml = xmlOf (saveState (a));
    ASSERT_NE (xml, nullptr);
    xml->removeAttribute ("preset");

    KovaProcessor b;
    loadState (b, blockOf (*xml));
    // A block without a name gives "Default". The name b had before the load is not kept.
    EXPECT_EQ (b.presets.currentName, "Default");
}

TEST (PluginState, RootTagIsComparedIgnoringCase)
{
    KovaProcessor a;
    a.setParameterById ("drive", 0.7f);
    a.presets.currentName = "Mine";
    const auto xml = xmlOf (saveState (a));
    ASSERT_NE (xml, nullptr);

    // A different case of the same tag is accepted. A longer tag that begins with it is not, so
    // the whole name is compared.
    for (const auto& [tag, loads] : { std::pair { "kova", true }, { "KOVA2", false }, { "PRESET", false } })
    {
        auto renamed = *xml;
        renamed.setTagName (tag);

        KovaProcessor b;
        loadState (b, blockOf (renamed));
        EXPECT_EQ (plain (b, "drive"), loads ? 0.7f : 0.0f) << tag;
        // Values and name change together or not at all.
        EXPECT_EQ (b.presets.currentName, loads ? "Mine" : "Bass Real") << tag;
    }
}

TEST (PluginState, DamagedBlocksChangeNothing)
{
    KovaProcessor a;
    a.setParameterById ("drive", 0.7f);
    a.presets.currentName = "Mine";
    const auto good = saveState (a);

    juce::MemoryBlock wrongMagic (good);
    // One changed byte of the signature is enough for the block to be refused.
    static_cast<char*> (wrongMagic.getData())[0] = 'W';

    juce::MemoryBlock zeroLength (good);
    setLengthField (zeroLength, 0);

    juce::MemoryBlock negativeLength (good);
    // The top bit is set, so the length is negative when read as a signed 32-bit number.
    setLengthField (negativeLength, 0x80000010u);

    juce::MemoryBlock notXml (good);
    // Overwrites the text and keeps the header, the length and the closing zero, so that the
    // parser is what has to reject this block.
    std::memset (static_cast<char*> (notXml.getData()) + 8, '#', notXml.getSize() - 9);

    // The first three are too short: a header without text, a signature without a length, and no
    // bytes at all.
    const juce::MemoryBlock damaged[] = {
        juce::MemoryBlock (good.getData(), 8),
        juce::MemoryBlock (good.getData(), 4),
        juce::MemoryBlock(),
        wrongMagic,
        zeroLength,
        negativeLength,
        notXml,
    };

    for (size_t i = 0; i < std::size (damaged); ++i)
    {
        KovaProcessor b;
        loadState (b, damaged[i]);
        EXPECT_EQ (plain (b, "drive"), 0.0f) << i;
        EXPECT_EQ (b.presets.currentName, "Bass Real") << i;
    }

    KovaProcessor b;
    // A null pointer with size 0 must be handled without reading from it.
    b.setStateInformation (nullptr, 0);
    EXPECT_EQ (b.presets.currentName, "Bass Real");
}

TEST (PluginState, LengthBeyondTheDataIsCutToTheData)
{
    KovaProcessor a;
    a.setParameterById ("drive", 0.7f);
    auto block = saveState (a);
    // About 16.7 million, far more than the block holds, but positive. Unlike a negative length,
    // it is limited to the bytes present, and the load goes on.
    setLengthField (block, 0x00ffffffu);

    KovaProcessor b;
    loadState (b, block);
    EXPECT_EQ (plain (b, "drive"), 0.7f);
}

TEST (PluginState, CompareSlotsAreNotPartOfTheState)
{
    KovaProcessor a;
    // Leaving slot 0 stores a copy of the sound there, so there is something that could leak into
    // the saved state.
    a.selectStateSlot (1);
    ASSERT_TRUE (a.abSlots[0].isValid());

    const auto xml = xmlOf (saveState (a));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 20);

    KovaProcessor b;
    loadState (b, saveState (a));
    EXPECT_FALSE (b.abSlots[0].isValid());
    EXPECT_FALSE (b.abSlots[1].isValid());
    EXPECT_EQ (b.abIndex, 0);

    // Loading into an instance that compares keeps its slots as they are.
    a.setParameterById ("tone", 0.1f);
    // A ValueTree handle shares its data when copied, so a deep copy is needed; otherwise the slot
    // would be compared with itself.
    const auto slotA = a.abSlots[0].createCopy();
    loadState (a, saveState (b));
    EXPECT_EQ (a.abIndex, 1);
    EXPECT_TRUE (a.abSlots[0].isEquivalentTo (slotA));
}

TEST (CompareSlots, FirstSwitchKeepsTheSoundAndSecondRestoresA)
{
    KovaProcessor p;
    const auto original = allValues (p);

    // The slot being left is stored and the slot being entered is still empty, so there is nothing
    // to restore and the sound stays. That makes B start as a copy of A.
    p.selectStateSlot (1 - p.abIndex);
    EXPECT_EQ (p.abIndex, 1);
    EXPECT_TRUE (p.abSlots[0].isValid());
    EXPECT_FALSE (p.abSlots[1].isValid());
    EXPECT_EQ (allValues (p), original);

    p.setParameterById ("tone", 0.8f);
    p.setParameterById ("legato", 1.0f);
    const auto edited = allValues (p);

    // B is stored on the way out, which makes slot 1 valid, and the copy of A made by the first
    // switch is restored.
    p.selectStateSlot (1 - p.abIndex);
    EXPECT_EQ (p.abIndex, 0);
    EXPECT_TRUE (p.abSlots[1].isValid());
    EXPECT_EQ (allValues (p), original);

    p.selectStateSlot (1 - p.abIndex);
    EXPECT_EQ (p.abIndex, 1);
    EXPECT_EQ (allValues (p), edited);
    EXPECT_EQ (p.presets.currentName, "Bass Real");
}

TEST (CompareSlots, StoredSlotIsNotChangedByLaterEdits)
{
    KovaProcessor p;
    p.selectStateSlot (1);
    p.setParameterById ("tone", 0.8f);
    p.selectStateSlot (0);

    // Edit the restored A and let the values reach the live tree (saving
    // the state flushes them); the stored copy of A must not follow.
    p.setParameterById ("tone", 0.2f);
    saveState (p);

    // Reads the stored tree of slot A directly, since the live parameter would show the edit
    // whether or not the copy had followed it.
    const auto storedTone = [&p]
    {
        return (float) p.abSlots[0].getChildWithProperty ("id", "tone").getProperty ("value");
    };

    // 0.5 is the tone A had when it was first stored; the live value is 0.2 by now.
    EXPECT_EQ (storedTone(), 0.5f);

    p.selectStateSlot (1);
    EXPECT_EQ (plain (p, "tone"), 0.8f);
    // Leaving A stores it again, and this is the step that replaces 0.5 by 0.2.
    EXPECT_EQ (storedTone(), 0.2f);
}

TEST (CompareSlots, SlotArgumentIsClampedAndTheActiveSlotIsANoOp)
{
    KovaProcessor p;
    // 5 is clamped to 1 and, further down, -3 to 0.
    p.selectStateSlot (5);
    EXPECT_EQ (p.abIndex, 1);
    p.setParameterById ("tone", 0.8f);

    p.selectStateSlot (1);
    // Selecting the active slot returns without storing, so slot 1 is still empty and the edit
    // stays live.
    EXPECT_FALSE (p.abSlots[1].isValid());
    EXPECT_EQ (plain (p, "tone"), 0.8f);

    p.selectStateSlot (-3);
    EXPECT_EQ (p.abIndex, 0);
    EXPECT_EQ (plain (p, "tone"), 0.5f);
}

TEST (CompareSlots, PresetNameIsLeftAlone)
{
    KovaProcessor p;
    p.selectStateSlot (1);
    // The preset is applied while B is active, so switching back to A restores values from before
    // it. The name is not part of a slot and stays at the last preset applied.
    p.presets.applyPreset (5);
    p.selectStateSlot (0);
    EXPECT_EQ (p.presets.currentName, "Tumbao");
    EXPECT_EQ (plain (p, "comp"), 0.2f);
}

//==============================================================================
TEST (PluginState, ValuesThatAreNotFiniteLeaveTheirParameters)
{
    KovaProcessor a;
    a.setParameterById ("comp", 0.9f);
    auto xml = xmlOf (saveState (a));
    ASSERT_NE (xml, nullptr);

    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it turns infinite
    // when it is narrowed.
    for (const auto& [id, text] : { std::pair { "level", "nan" }, { "tone", "inf" }, { "erel", "-inf" }, { "glide", "1e39" } })
        xml->getChildByAttribute ("id", id)->setAttribute ("value", text);

    KovaProcessor b;
    // These two differ from a new processor's values, which separates a parameter left alone from
    // one reset to its default.
    b.setParameterById ("level", -10.0f);
    b.setParameterById ("glide", 0.3f);
    const auto before = allValues (b);
    loadState (b, blockOf (*xml));

    for (const auto* id : { "level", "tone", "erel", "glide" })
        EXPECT_EQ (plain (b, id), before.at (id)) << id;

    // The bad values are skipped one by one; a good value in the same block is still loaded.
    EXPECT_EQ (plain (b, "comp"), 0.9f);

    // Saved again, every value is a number.
    const auto saved = xmlOf (saveState (b));
    ASSERT_NE (saved, nullptr);

    for (auto* child : saved->getChildIterator())
        EXPECT_TRUE (std::isfinite (child->getDoubleAttribute ("value"))) << child->getStringAttribute ("id");

    EXPECT_FLOAT_EQ ((float) saved->getChildByAttribute ("id", "level")->getDoubleAttribute ("value"), -10.0f);
}

TEST (PluginState, HostileBlocksAreRefusedBeforeTheyAreParsed)
{
    KovaProcessor a;
    a.setParameterById ("drive", 0.7f);
    const auto good = saveState (a);
    const auto text = xmlOf (good)->toString (juce::XmlElement::TextFormat().singleLine());

    const auto withText = [] (const juce::String& xmlText)
    {
        juce::MemoryOutputStream out;
        // Written low byte first, this number gives the signature "VC2!". The length counts UTF-8
        // bytes rather than characters and leaves out the closing zero.
        out.writeInt (0x21324356);
        out.writeInt ((int) xmlText.getNumBytesAsUTF8());
        out << xmlText;
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    // Inserted just before the root's end, after every parameter.
    const auto inside = [&text] (const juce::String& extra) { return text.replace ("</KOVA>", extra + "</KOVA>"); };

    const auto manyNames = kova::test::attributeList (0, 90000);

    // In order: 100000 nested elements, an entity that refers to itself, an external document
    // type, a processing instruction followed by text, a parameter with repeated attributes, and a
    // root with a very long attribute list. Each text still sets drive to 0.7, so a load would
    // show.
    const juce::MemoryBlock hostile[] = {
        withText (inside (juce::String::repeatedString ("<A>", 100000) + juce::String::repeatedString ("</A>", 100000))),
        withText ("<!DOCTYPE KOVA [<!ENTITY a \"&a;\">]>" + inside ("<A v=\"&a;\"/>")),
        withText ("<!DOCTYPE KOVA SYSTEM \"/dev/zero\">" + text),
        withText (inside ("<?x?>text")),
        // Read, the first of a pair counts; written back, the second.
        withText (inside ("<PARAM id=\"tone\" value=\"0.1\" id=\"comp\" value=\"1e999\"/>")),
        withText (text.replaceFirstOccurrenceOf ("<KOVA", "<KOVA" + manyNames)),
    };

    // Each level of nesting takes 7 characters, 3 to open and 4 to close, so 100000 of them make
    // 700000. This confirms that the nested block was built in full.
    ASSERT_GT (hostile[0].getSize(), 700000u);

    for (size_t i = 0; i < std::size (hostile); ++i)
    {
        KovaProcessor b;
        loadState (b, hostile[i]);
        // The block is refused as a whole, including its valid parameters.
        EXPECT_EQ (plain (b, "drive"), 0.0f) << i;
    }

    // The same text without the hostile part loads.
    KovaProcessor b;
    // Shows that withText builds a loadable block, so the refusals above are due to what was
    // inserted.
    loadState (b, withText (text));
    EXPECT_EQ (plain (b, "drive"), 0.7f);
}

TEST (PluginState, TextThatIsNotUtf8IsReadAsWindows1252)
{
    KovaProcessor a;
    a.setParameterById ("drive", 0.7f);
    // A plain ASCII name that is easy to find in the raw bytes and is 10 bytes long, the count
    // skipped in the replacement below.
    a.presets.currentName = "PRESETNAME";
    const auto block = saveState (a);

    // The name replaced by Latin-1 bytes.
    const std::string latin1 = "Bajo C\xe1lido\xf3\xf3\xf3\xf3";
    const std::string all (static_cast<const char*> (block.getData()), block.getSize());
    const auto at = all.find ("PRESETNAME");
    ASSERT_NE (at, std::string::npos);
    const std::string replaced = all.substr (0, at) + latin1 + all.substr (at + 10);
    juce::MemoryBlock changed (replaced.data(), replaced.size());
    // The new name is 15 bytes instead of 10, so the length has to grow with it. With the old
    // length, the last 5 bytes of the text would be cut off.
    setLengthField (changed, (uint32_t) replaced.size() - 9);

    KovaProcessor b;
    loadState (b, changed);
    EXPECT_EQ (plain (b, "drive"), 0.7f);
    // The single byte e1 comes back as the UTF-8 pair c3 a1, and each f3 as c3 b3.
    EXPECT_EQ (b.presets.currentName, juce::String::fromUTF8 ("Bajo C\xc3\xa1lido\xc3\xb3\xc3\xb3\xc3\xb3\xc3\xb3"));
}

// A host may set a switch to any normalised value; it reads back, and a
// state restores, the switch's on or off. (A validator that set "slide" to
// 0.46, saved, changed it and restored read 0.46 back where the state said 0.)
TEST (PluginState, SwitchesReportAndRestoreTheirSnappedValue)
{
    for (const auto* id : { "mono", "legato", "slide", "fret" })
    {
        KovaProcessor p;
        auto& s = param (p, id);

        // The switch turns on from 0.5 upwards: 0.46 reads as 0 and 0.5 as 1.
        for (const auto& [normalised, snapped] : { std::pair { 0.46f, 0.0f }, { 0.5f, 1.0f }, { 0.7f, 1.0f }, { 0.2f, 0.0f }, { 1.0f, 1.0f } })
        {
            s.setValueNotifyingHost (normalised);
            EXPECT_EQ (s.getValue(), snapped) << id << " " << normalised;
            // A switch runs from 0 to 1 in its own units too, so the plain value equals the
            // normalised one.
            EXPECT_EQ (plain (p, id), snapped) << id << " " << normalised;
        }

        // The state is saved with the switch set to 0.46, which counts as off. 0.3 is off as well,
        // so this load changes nothing that can be heard, yet the value must read back as exactly
        // 0.
        s.setValueNotifyingHost (0.46f);
        const auto state = saveState (p);
        s.setValueNotifyingHost (0.3f);
        loadState (p, state);
        EXPECT_EQ (s.getValue(), 0.0f) << id;

        // The same state is loaded with the switch on, so this time the load has to turn it off.
        s.setValueNotifyingHost (0.7f);
        loadState (p, state);
        EXPECT_EQ (s.getValue(), 0.0f) << id;
    }
}
