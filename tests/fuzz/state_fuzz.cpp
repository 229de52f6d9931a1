// Fuzzes the plug-in state a host hands back: setStateInformation with any
// bytes, then playing and saving. Seeds: states saved by the instrument.

#include "tests/fuzz/fuzz_support.h"

#include <cmath>

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356;   // "VC2!"

    /** A mutated state whose text grew or shrank no longer matches its
        length field, and would mostly be cut short; most mutants get the
        field put right so that the text itself is what varies. */
    void fixLengthField (std::uint8_t* data, size_t size)
    {
        if (size <= 9 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
            return;

        const auto length = (juce::uint32) (size - 9);

        for (int i = 0; i < 4; ++i)
            data[4 + i] = (std::uint8_t) (length >> (8 * i));
    }
}

extern "C" size_t LLVMFuzzerMutate (std::uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator (std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    size = LLVMFuzzerMutate (data, size, maxSize);

    if (seed % 4 != 0)
        fixLengthField (data, size);

    return size;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kova::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& p = kova::fuzz::processor();
    kova::fuzz::resetProcessor();

    p.setStateInformation (data, (int) size);
    kova::fuzz::playAndCheck();

    // What was restored is compared and saved as it would be.
    p.selectStateSlot (1);
    p.selectStateSlot (0);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

    if (xml == nullptr)
        kova::fuzz::fail ("the saved state does not read back");

    // Children of ids that no parameter has are kept as the host gave them.
    for (auto* child : xml->getChildIterator())
        if (p.apvts.getParameter (child->getStringAttribute ("id")) != nullptr
            && ! std::isfinite (child->getDoubleAttribute ("value")))
            kova::fuzz::fail ("a parameter's value that is not finite was saved");

    return 0;
}
