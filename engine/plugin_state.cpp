#include "engine/processor.h"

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
    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    // The name is only shown: applying the preset would overwrite the values
    // the host just restored.
    presets.currentName = tree.hasProperty ("preset") ? tree.getProperty ("preset").toString() : juce::String ("Default");
    apvts.replaceState (tree);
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
