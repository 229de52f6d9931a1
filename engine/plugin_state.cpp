#include "engine/processor.h"
#include "framework/input_guards.h"

#include <cmath>

namespace
{
    /** The XML of a block written by copyXmlToBinary, read as
        getXmlFromBinary reads it but with its text checked and parsed
        within bounds (zel::textFromBytes, zel::parseXmlText): a host hands
        over whatever a project file holds. */
    std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 magic = 0x21324356;   // "VC2!"

        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
            return nullptr;

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return nullptr;

        return zel::parseXmlText (zel::textFromBytes (static_cast<const char*> (data) + 8,
                                                      (size_t) juce::jmin (sizeInBytes - 8, length)));
    }

    /** A stored "value" that is not a finite number ("nan", "inf", or too
        large for a float) is replaced by the parameter's current value, so
        the parameter stays as it was instead of carrying it to the sound. */
    void keepFiniteValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
    {
        for (auto child : tree)
        {
            auto* parameter = apvts.getParameter (child.getProperty ("id").toString());

            if (parameter == nullptr || ! child.hasProperty ("value"))
                continue;

            if (! std::isfinite ((float) child.getProperty ("value")))
                child.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        }
    }
}

void KovaProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("preset", presets.currentName, nullptr);
    state.setProperty ("version", stateVersion, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void KovaProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = xmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    keepFiniteValues (tree, apvts);

    // Whatever program the host selected just before is dropped: the state
    // wins. The name is only shown: applying the preset would overwrite the
    // values the host restores. The host reads the program that goes with it
    // when it brings its own view up to date with the state.
    hostPrograms.supersede ([&]
    {
        presets.currentName = tree.hasProperty ("preset") ? tree.getProperty ("preset").toString() : juce::String ("Default");
        apvts.replaceState (tree);
        currentProgram = programOfCurrentPreset();
    });
}

void KovaProcessor::selectStateSlot (int slot)
{
    slot = juce::jlimit (0, 1, slot);

    if (slot == abIndex)
        return;

    abSlots[(size_t) abIndex] = apvts.copyState();

    // A copy, so that later edits never reach the stored slot.
    if (abSlots[(size_t) slot].isValid())
        apvts.replaceState (abSlots[(size_t) slot].createCopy());

    abIndex = slot;
}
