#pragma once

// What the envelope tests share: a processor whose envelope can be set in
// one call, a mouse that sends real MouseEvents in JUCE's order, renders
// into software images and a counter of the repaints a component asks for.

#include "editor/envelope.h"
#include "tests/support/processor_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace kova::test
{

/** Plain values of the six envelope rows, in row order. */
using Envelope = std::array<float, 6>;

inline void setEnvelope (KovaProcessor& p, const Envelope& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        setPlain (p, kova::ui::envIds[i], values[i]);
}

/** Sends a component the mouse events JUCE would, built as JUCE builds them. */
class Mouse
{
public:
    explicit Mouse (juce::Component& c) : target (c) {}

    void move (juce::Point<float> p)  { target.mouseMove (event (p, {}, 1, false)); }
    void exit (juce::Point<float> p)  { target.mouseExit (event (p, {}, 1, false)); }

    void down (juce::Point<float> p, int clicks = 1)
    {
        downAt = p;
        dragged = false;
        target.mouseDown (event (p, juce::ModifierKeys::leftButtonModifier, clicks, false));
    }

    void drag (juce::Point<float> p)
    {
        dragged = true;
        target.mouseDrag (event (p, juce::ModifierKeys::leftButtonModifier, 1, true));
    }

    void up (juce::Point<float> p, int clicks = 1)
    {
        target.mouseUp (event (p, juce::ModifierKeys::leftButtonModifier, clicks, dragged));
    }

    /** A press, a drag through the points, and the release at the last one. */
    void dragFrom (juce::Point<float> start, std::initializer_list<juce::Point<float>> path)
    {
        down (start);
        auto last = start;

        for (auto p : path)
            drag (last = p);

        up (last);
    }

    /** Two clicks in place; JUCE reports the double-click after the second release. */
    void doubleClick (juce::Point<float> p)
    {
        down (p);
        up (p);
        down (p, 2);
        up (p, 2);
        target.mouseDoubleClick (event (p, {}, 2, false));
    }

private:
    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods, int clicks, bool wasDragged) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, downAt, now, clicks, wasDragged);
    }

    juce::Component& target;
    juce::Point<float> downAt;
    bool dragged = false;
};

inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** True when every channel of the pixel lies within tolerance of expected. */
inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::uint32 expected, int tolerance = 2)
{
    const auto actual = image.getPixelAt (x, y);
    const auto wanted = juce::Colour (expected);
    const auto near = [&] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (near (actual.getAlpha(), wanted.getAlpha()) && near (actual.getRed(), wanted.getRed())
        && near (actual.getGreen(), wanted.getGreen()) && near (actual.getBlue(), wanted.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x"
                                         << actual.toDisplayString (true) << ", expected 0x"
                                         << wanted.toDisplayString (true);
}

/** Counts the repaints a component asks for, without a window. The
    component owns it from then on. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

    int count = 0;
};

inline RepaintCounter& countRepaints (juce::Component& c)
{
    auto* counter = new RepaintCounter();
    c.setVisible (true);
    c.setCachedComponentImage (counter);
    return *counter;
}

} // namespace kova::test
