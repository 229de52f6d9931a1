// The keyboard's image path: the unlit white keys drawn once into an image
// at the pixel scale they are shown at, copied on every paint, with only the
// pressed white keys and the black keys drawn afresh. It must paint exactly
// the pixels that drawing every key paints.

#include "editor/keys.h"
#include "engine/processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kova;

namespace
{
    const std::vector<std::vector<int>> chords {
        {},
        { 24, 25, 40, 42, 43, 67, 68, 70, 95, 96 },   // both ends, bright and dimmed, white and black
        { 40, 41, 43, 45 },                           // white keys side by side
        { 49, 51, 54 },                               // black keys only
        { 36, 37, 38 },                               // a labelled C beside its black key
    };

    void play (KovaProcessor& processor, const std::vector<int>& notes)
    {
        processor.keyboardState.allNotesOff (0);

        for (const auto n : notes)
            processor.keyboardState.noteOn (1, n, 0.8f);
    }

    /** Every key's gap and soft edge composites over a colour of its own. */
    void paintBacking (juce::Graphics& g, int width, int height)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF203048), 0.0f, 0.0f,
                                                 juce::Colour (0xFFB06028), (float) width, (float) height, false));
        g.fillAll();
    }

    /** The keyboard painted from its own origin at a scale, over the backing. */
    juce::Image paintAt (ui::Keys& keys, float scale, bool fromImage, juce::Point<float> phase = {})
    {
        keys.drawFromUnlitImage = fromImage;
        juce::Image image (juce::Image::ARGB, (int) std::ceil (phase.x + (float) keys.getWidth() * scale),
                           (int) std::ceil (phase.y + (float) keys.getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        paintBacking (g, image.getWidth(), image.getHeight());
        g.addTransform (juce::AffineTransform::scale (scale).translated (phase));
        keys.paintEntireComponent (g, false);
        return image;
    }

    ::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return ::testing::AssertionFailure() << "sizes " << a.getBounds().toString() << " and " << b.getBounds().toString();

        int differing = 0;
        juce::Point<int> first;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y) && differing++ == 0)
                    first = { x, y };

        if (differing == 0)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first.toString() << ": "
                                             << a.getPixelAt (first.x, first.y).toDisplayString (true) << " against "
                                             << b.getPixelAt (first.x, first.y).toDisplayString (true);
    }
}

TEST (KeysImage, PaintsWhatDrawingEveryKeyPaints)
{
    KovaProcessor processor;
    ui::Keys keys (processor);

    // One keyboard throughout, so that its image is made again for each new
    // size and scale, and kept while only the pressed keys change. Below
    // 0.9 the keyboard draws every key itself.
    struct Case { int width, height; float scale; };
    const Case cases[] = { { 1120, 112, 1.0f }, { 1120, 112, 1.5f }, { 1120, 112, 1.37f },
                           { 860, 90, 1.37f }, { 860, 90, 2.0f }, { 1120, 112, 0.75f } };

    for (const auto& c : cases)
    {
        keys.setBounds (0, 0, c.width, c.height);

        for (const auto& chord : chords)
        {
            SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at " + juce::String (c.scale)
                          + ", " + juce::String ((int) chord.size()) + " keys down");
            play (processor, chord);
            const auto direct = paintAt (keys, c.scale, false);
            EXPECT_TRUE (samePixels (paintAt (keys, c.scale, true), direct));
        }
    }
}

TEST (KeysImage, TheImageIsMadeOncePerSizeAndScale)
{
    KovaProcessor processor;
    ui::Keys keys (processor);
    keys.setBounds (0, 0, 1120, 112);

    paintAt (keys, 1.37f, true);
    const auto first = keys.getUnlitImage();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), (int) std::ceil (1120.0f * 1.37f));
    EXPECT_EQ (first.getHeight(), (int) std::ceil (112.0f * 1.37f));

    // The unlit keys it holds: a bright key's top, the last dimmed key's
    // foot, and the gap between two white keys left clear.
    EXPECT_EQ (first.getPixelAt ((int) (13.0f * 1.37f), 2), juce::Colour (0xFFE9E8E4));
    EXPECT_EQ (first.getPixelAt ((int) (1107.0f * 1.37f), (int) (105.0f * 1.37f)), juce::Colour (0xFFA9A7A2));
    EXPECT_EQ (first.getPixelAt ((int) (1120.0f / 43.0f * 1.37f), (int) (100.0f * 1.37f)).getAlpha(), 0);

    // Keys going down and up are drawn over it: it stays the same image.
    play (processor, { 40, 42 });
    paintAt (keys, 1.37f, true);
    play (processor, {});
    paintAt (keys, 1.37f, true);
    EXPECT_EQ (keys.getUnlitImage().getPixelData(), first.getPixelData());

    paintAt (keys, 1.5f, true);
    EXPECT_NE (keys.getUnlitImage().getPixelData(), first.getPixelData());
    EXPECT_EQ (keys.getUnlitImage().getWidth(), 1680);

    const auto atOneAndAHalf = keys.getUnlitImage();
    keys.setSize (860, 90);
    paintAt (keys, 1.5f, true);
    EXPECT_NE (keys.getUnlitImage().getPixelData(), atOneAndAHalf.getPixelData());
    EXPECT_EQ (keys.getUnlitImage().getBounds(), juce::Rectangle<int> (0, 0, 1290, 135));
}

// Where the editor puts the keyboard: 40, 556 inside a surface of 1200 x 700
// design units, scaled to the window, so that at most window sizes its origin
// falls between two device pixels.
TEST (KeysImage, FollowsTheKeyboardsPlaceBetweenDevicePixels)
{
    // JUCE works out a shape's soft edges from its device coordinates, so the
    // same keys drawn at two places on the device differ in a few corner
    // pixels. The reference is therefore the keyboard drawn on its own at the
    // same scale and the same offset between pixels.
    for (const auto surfaceScale : { 1.0f, 1300.0f / 1200.0f, 1.37f, 1.6f })
    {
        SCOPED_TRACE (surfaceScale);
        KovaProcessor processor;
        juce::Component window, surface;
        ui::Keys keys (processor);
        surface.setBounds (0, 0, 1200, 700);
        surface.setTransform (juce::AffineTransform::scale (surfaceScale));
        surface.addAndMakeVisible (keys);
        keys.setBounds (40, 556, 1120, 112);
        window.setBounds (0, 0, (int) std::ceil (1200.0f * surfaceScale), (int) std::ceil (700.0f * surfaceScale));
        window.addAndMakeVisible (surface);

        const auto origin = juce::Point<float> (40.0f, 556.0f).transformedBy (surface.getTransform());
        const juce::Point<int> pixel ((int) std::floor (origin.x), (int) std::floor (origin.y));
        const auto phase = origin - pixel.toFloat();

        KovaProcessor referenceProcessor;
        ui::Keys reference (referenceProcessor);
        reference.setBounds (0, 0, 1120, 112);

        for (const auto& chord : chords)
        {
            play (processor, chord);
            play (referenceProcessor, chord);
            const auto expected = paintAt (reference, surfaceScale, false, phase);

            // The window painted over the same backing, placed so that the
            // keyboard's pixels line up with the reference's.
            keys.drawFromUnlitImage = true;
            juce::Image frame (juce::Image::ARGB, expected.getWidth(), expected.getHeight(), true, juce::SoftwareImageType());
            {
                juce::Graphics g (frame);
                paintBacking (g, frame.getWidth(), frame.getHeight());
                g.setOrigin (-pixel);
                window.paintEntireComponent (g, false);
            }

            EXPECT_TRUE (samePixels (frame, expected)) << chord.size() << " keys down";
        }
    }
}
