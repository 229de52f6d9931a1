#pragma once

// What the envelope tests share beyond the editor's test helpers: the six
// envelope values set in one call, and pixels read from a graph rendered
// onto a transparent image, where the card's own colour shows unmixed.

#include "editor/envelope.h"
#include "tests/support/processor_fixture.h"
#include "tests/support/ui_test_support.h"

#include <array>

namespace kova::test
{

/** Plain values of the six envelope rows, in row order. */
using Envelope = std::array<float, 6>;

inline void setEnvelope (KovaProcessor& p, const Envelope& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        setPlain (p, kova::ui::envIds[i], values[i]);
}

inline Envelope envelopeOf (KovaProcessor& p)
{
    Envelope e;

    for (size_t i = 0; i < e.size(); ++i)
        e[i] = plain (p, kova::ui::envIds[i]);

    return e;
}

inline juce::Image renderAlone (juce::Component& c)
{
    return render (c, juce::Colours::transparentBlack);
}

inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::uint32 expected, int tolerance = 2)
{
    return coloursNear (image.getPixelAt (x, y), juce::Colour (expected), tolerance) << " at (" << x << ", " << y << ")";
}

} // namespace kova::test
