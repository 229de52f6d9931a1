// What a hostile preset file or host state costs its reader: a document just
// under the preset files' size limit that is all attributes. On the root,
// each with a name of its own, in ascending and in descending order (the
// order in which a sorted pool of names must move every name it holds for
// each new one); or on many children, which share a thousand names between
// them, as many as a document may hold, so that the document is read
// through.
//
// Target: each reader within 50 ms, whatever the document.

#include "engine/processor.h"

#include <benchmark/benchmark.h>

namespace
{

enum class Attributes { ascendingNames, descendingNames, sharedNames };

/** An XML document of the given root and attributes named a0000000... that
    together are just under limitBytes. */
juce::String documentOfAttributes (const juce::String& root, Attributes kind, int limitBytes)
{
    constexpr int attributeBytes = 13;   // ' a' + 8 digits + '=""'
    constexpr int namesPerChild = 1000;
    const bool onChildren = kind == Attributes::sharedNames;
    const juce::String head = onChildren ? "<" + root + "><P" : "<" + root;
    const juce::String tail = onChildren ? "/></" + root + ">" : "/>";
    const juce::String betweenChildren = "/><P";

    const int room = limitBytes - head.length() - tail.length();
    const int count = onChildren ? (room / (namesPerChild * attributeBytes + betweenChildren.length())) * namesPerChild
                                 : room / attributeBytes;

    juce::MemoryOutputStream text;
    text << head;

    for (int i = 0; i < count; ++i)
    {
        const auto number = kind == Attributes::descendingNames ? count - 1 - i
                          : onChildren                          ? i % namesPerChild
                                                                : i;

        if (onChildren && number == 0 && i > 0)
            text << betweenChildren;

        text << " a" << juce::String (number).paddedLeft ('0', 8) << "=\"\"";
    }

    text << tail;
    return text.toString();
}

constexpr int limitBytes = 1 << 20;

Attributes kindOf (const benchmark::State& state)
{
    return (Attributes) state.range (0);
}

void presetFileOfManyAttributes (benchmark::State& state)
{
    KovaProcessor processor;
    const juce::TemporaryFile file (".zelp");
    file.getFile().replaceWithText (documentOfAttributes ("ZELPRESET", kindOf (state), limitBytes));

    bool read = false;

    for (auto _ : state)
        read = processor.presets.loadPresetFile (file.getFile());

    state.counters["bytes"] = (double) file.getFile().getSize();
    state.counters["read"] = read ? 1.0 : 0.0;
}

void hostStateOfManyAttributes (benchmark::State& state)
{
    KovaProcessor processor;

    // The block as copyXmlToBinary lays it out: magic, length, text, a zero.
    const auto text = documentOfAttributes ("KOVA", kindOf (state), limitBytes);
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    block << text;
    block.writeByte (0);

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getDataSize());

    state.counters["bytes"] = (double) block.getDataSize();
}

// 0: ascending names on the root, 1: descending, 2: shared names on children.
BENCHMARK (presetFileOfManyAttributes)->DenseRange (0, 2)->ArgName ("kind")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (hostStateOfManyAttributes)->DenseRange (0, 2)->ArgName ("kind")->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
