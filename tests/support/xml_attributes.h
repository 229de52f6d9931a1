#pragma once

#include <juce_core/juce_core.h>

namespace kova::test
{

/** XML attributes a<first>, a<first + 1>... with empty values, each with a
    leading space. Built in a stream: appending to a juce::String copies all
    of it each time, which for tens of thousands of attributes takes
    seconds. */
inline juce::String attributeList (int first, int count)
{
    juce::MemoryOutputStream text;

    for (int i = first; i < first + count; ++i)
        text << " a" << i << "=\"\"";

    return text.toString();
}

} // namespace kova::test
