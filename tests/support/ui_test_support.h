#pragma once

// Helpers for the editor's tests: components painted into software images,
// mouse events delivered the way JUCE delivers them, a repaint counter, and
// a check that a host saw every parameter write inside one gesture.

#include "tests/support/message_pump.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kova::test
{

inline const juce::Colour black (0xFF000000u);
inline const juce::Colour white (0xFFFFFFFFu);

/** The component painted over an opaque background, at its own size. */
inline juce::Image render (juce::Component& component, juce::Colour background = juce::Colours::black)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, false);
    return image;
}

inline juce::Colour pixelAt (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}

/** The colour that `colour` gives painted fully over `under`. */
inline juce::Colour over (juce::Colour colour, juce::Colour under)
{
    return under.overlaidWith (colour);
}

inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                         << " is not within " << tolerance << " of " << expected.toDisplayString (true);
}

/** Brightest of red, green and blue. */
inline int brightness (juce::Colour c)
{
    return juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
}

/** Mouse events on one component, delivered in JUCE's order: a click is a
    down then an up, and the second click of a double-click is followed by
    the double-click callback after its up. */
class Mouse
{
public:
    explicit Mouse (juce::Component& c) : component (c) {}

    void down (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        downPosition = position;
        downTime = tick();
        component.mouseDown (event (position, mods, clicks, downTime));
    }

    void drag (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        component.mouseDrag (event (position, mods, 1, tick(), true));
    }

    void up (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        const auto e = event (position, mods, clicks, tick());
        component.mouseUp (e);

        if (clicks >= 2)
            component.mouseDoubleClick (e);
    }

    void click (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        down (position, mods);
        up (position, mods.withoutMouseButtons());
    }

    void doubleClick (juce::Point<float> position)
    {
        click (position);
        down (position, juce::ModifierKeys::leftButtonModifier, 2);
        up (position, {}, 2);
    }

    void dragFromTo (juce::Point<float> from, juce::Point<float> to, int steps = 4,
                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        down (from, mods);

        for (int i = 1; i <= steps; ++i)
            drag (from + (to - from) * ((float) i / (float) steps), mods);

        up (to, mods.withoutMouseButtons());
    }

    void move (juce::Point<float> position)
    {
        component.mouseMove (event (position, {}, 0, tick()));
    }

    void exit()
    {
        component.mouseExit (event ({ -5.0f, -5.0f }, {}, 0, tick()));
    }

    void wheel (juce::Point<float> position, float deltaY)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        component.mouseWheelMove (event (position, {}, 0, tick()), details);
    }

private:
    juce::Time tick()
    {
        // Every event gets a time of its own: the slider drops a wheel event
        // that carries the same time as the one before.
        now = now + juce::RelativeTime::milliseconds (10);
        return now;
    }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, int clicks, juce::Time time,
                            bool dragged = false) const
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, time, downPosition, downTime,
                 clicks, dragged };
    }

    juce::Component& component;
    juce::Point<float> downPosition;
    juce::Time now { juce::Time::getCurrentTime() };
    juce::Time downTime { now };
};

/** Counts the repaints a component asks for, whether or not it is on screen,
    and those asked for from any thread but the message thread. */
class RepaintCounter
{
public:
    /** The component must be visible: hidden components ask for nothing. */
    explicit RepaintCounter (juce::Component& c) : component (&c)
    {
        c.setVisible (true);
        c.setCachedComponentImage (new Counting (c, counted, strays));
        *counted = 0;
    }

    int offMessageThread() const { return *strays; }

    ~RepaintCounter()
    {
        if (component != nullptr)
            component->setCachedComponentImage (nullptr);
    }

    int count() const { return *counted; }

private:
    // Owned by the component once installed.
    struct Counting : juce::CachedComponentImage
    {
        Counting (juce::Component& c, std::shared_ptr<int> n, std::shared_ptr<std::atomic<int>> off)
            : owner (c), counter (std::move (n)), offThread (std::move (off)) {}

        void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, true); }
        bool invalidateAll() override { return note(); }
        bool invalidate (const juce::Rectangle<int>&) override { return note(); }
        void releaseResources() override {}

        bool note()
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
                ++*counter;
            else
                ++*offThread;

            return true;
        }

        juce::Component& owner;
        std::shared_ptr<int> counter;
        std::shared_ptr<std::atomic<int>> offThread;
    };

    juce::Component::SafePointer<juce::Component> component;
    std::shared_ptr<int> counted = std::make_shared<int> (0);
    std::shared_ptr<std::atomic<int>> strays = std::make_shared<std::atomic<int>> (0);
};

/** Passes when every "set:<id>" of a HostRecorder lies inside a begin/end
    pair of the same id, and pairs are neither nested nor left open. */
inline ::testing::AssertionResult everyWriteInOneGesture (const std::vector<std::string>& events)
{
    std::map<std::string, int> open;

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        const auto colon = e.find (':');
        const auto kind = e.substr (0, colon);
        const auto id = e.substr (colon + 1);

        if (kind == "begin")
        {
            if (open[id]++ > 0)
                return ::testing::AssertionFailure() << "nested gesture on " << id << " at event " << i;
        }
        else if (kind == "end")
        {
            if (open[id]-- != 1)
                return ::testing::AssertionFailure() << "end without begin on " << id << " at event " << i;
        }
        else if (kind == "set")
        {
            if (open[id] != 1)
                return ::testing::AssertionFailure() << "write outside a gesture on " << id << " at event " << i;
        }
    }

    for (const auto& [id, depth] : open)
        if (depth != 0)
            return ::testing::AssertionFailure() << "gesture left open on " << id;

    return ::testing::AssertionSuccess();
}

/** The number of begin/end pairs in the events. */
inline int gestureCount (const std::vector<std::string>& events)
{
    int n = 0;

    for (const auto& e : events)
        if (e.rfind ("begin:", 0) == 0)
            ++n;

    return n;
}

} // namespace kova::test
