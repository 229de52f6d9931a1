#include "editor/keys.h"
#include "framework/shared_gfx.h"
#include "tests/editor/play_test_support.h"

#include <algorithm>
#include <cstdlib>

using namespace kova;

namespace
{
    const juce::Colour accent (0xFFFF8A4C);

    bool isBlack (int note) { return juce::Array<int> { 1, 3, 6, 8, 10 }.contains (note % 12); }

    /** A keyboard 860 x 90, so each white key is exactly 20 px wide, with a
        processor prepared to render. */
    struct Keyboard
    {
        explicit Keyboard (int width = 860, int height = 90)
        {
            processor.prepareToPlay (48000.0, 512);
            keys.setBounds (0, 0, width, height);
        }

        /** The MIDI the processor played in one block: its input after the
            block, with the on-screen notes merged in. */
        std::vector<juce::MidiMessage> playBlock (juce::MidiBuffer midi = {})
        {
            juce::AudioBuffer<float> buffer (2, 512);
            processor.processBlock (buffer, midi);
            std::vector<juce::MidiMessage> result;

            for (const auto event : midi)
                result.push_back (event.getMessage());

            return result;
        }

        KovaProcessor processor;
        ui::Keys keys { processor };
        test::Mouse mouse { keys };
    };

    /** The index of a white note among the 43 white keys. */
    int whiteIndex (int note)
    {
        int index = 0;

        for (int n = 24; n < note; ++n)
            index += isBlack (n) ? 0 : 1;

        return index;
    }

    /** A point well inside a key where no other key lies: below the black
        keys for a white key, the middle of a black key. */
    juce::Point<float> pointOn (int note, float ww = 20.0f, float h = 90.0f)
    {
        if (isBlack (note))
            return { (float) whiteIndex (note) * ww, 0.3f * h };

        return { ((float) whiteIndex (note) + 0.5f) * ww, 0.8f * h };
    }

    juce::Colour whiteKeyFoot (int note) { return juce::Colour (note <= 67 ? 0xFFFFFFFF : 0xFFA9A7A2); }

    /** The pressed look at a key, read from the rendered keyboard (860 x 90). */
    bool looksPressed (const juce::Image& image, int note)
    {
        const auto p = pointOn (note);

        if (isBlack (note))
            return test::coloursNear (image.getPixelAt ((int) p.x, 30), accent);

        // Row 85 lies below the white bar, where only the accent overlay
        // covers the key's gradient.
        return test::coloursNear (image.getPixelAt ((int) p.x, 85),
                                  whiteKeyFoot (note).overlaidWith (accent.withAlpha ((juce::uint8) 0xCC)));
    }

    std::vector<int> pressedKeys (ui::Keys& keys)
    {
        const auto image = test::renderClear (keys);
        std::vector<int> pressed;

        for (int n = 24; n <= 96; ++n)
            if (looksPressed (image, n))
                pressed.push_back (n);

        return pressed;
    }
}

//==============================================================================
TEST (Keys, KeyRectanglesAtTheDesignSize)
{
    KovaProcessor processor;
    ui::Keys keys (processor);
    keys.setBounds (40, 556, 1120, 112);
    const float ww = 1120.0f / 43.0f;

    struct Case { int note; float x, width, height; };
    const Case cases[] = {
        { 24, 0.0f, ww, 112.0f },                         // C1, the first key
        { 25, 0.7f * ww, 0.6f * ww, 0.61f * 112.0f },     // C#1 on the C-D boundary
        { 35, 6.0f * ww, ww, 112.0f },                    // B1
        { 36, 7.0f * ww, ww, 112.0f },                    // C2
        { 42, 10.7f * ww, 0.6f * ww, 0.61f * 112.0f },    // F#2 on the F-G boundary
        { 70, 26.7f * ww, 0.6f * ww, 0.61f * 112.0f },    // A#3
        { 95, 41.0f * ww, ww, 112.0f },                   // B6
        { 96, 42.0f * ww, ww, 112.0f },                   // C7, the last key, white
    };

    for (const auto& c : cases)
    {
        const auto r = keys.keyBounds (c.note);
        EXPECT_NEAR (r.getX(), c.x, 1.0e-3f) << c.note;
        EXPECT_EQ (r.getY(), 0.0f) << c.note;
        EXPECT_NEAR (r.getWidth(), c.width, 1.0e-3f) << c.note;
        EXPECT_NEAR (r.getHeight(), c.height, 1.0e-3f) << c.note;
    }

    // The 43 white keys tile the width without gaps or overlaps.
    float right = 0.0f;
    int whites = 0;

    for (int n = 24; n <= 96; ++n)
    {
        EXPECT_EQ (ui::Keys::isBlack (n), isBlack (n)) << n;

        if (isBlack (n))
            continue;

        EXPECT_NEAR (keys.keyBounds (n).getX(), right, 1.0e-3f) << n;
        right = keys.keyBounds (n).getRight();
        ++whites;
    }

    EXPECT_EQ (whites, 43);
    EXPECT_NEAR (right, 1120.0f, 1.0e-3f);
}

TEST (Keys, NoteAtFindsBlackKeysFirst)
{
    Keyboard k;

    struct Case { float x, y; int note; };
    const Case cases[] = {
        { 0.0f, 0.0f, 24 },          // the top-left corner belongs to C1
        { 13.9f, 10.0f, 24 },        // just left of C#1
        { 14.0f, 10.0f, 25 },        // C#1's left edge, over C1
        { 25.9f, 54.0f, 25 },        // C#1's bottom-right, over D1
        { 26.0f, 54.0f, 26 },        // just right of C#1: D1
        { 20.0f, 54.9f, 26 },        // C#1 ends at 0.61 h: below it lies D1
        { 19.0f, 89.9f, 24 },
        { 859.9f, 89.9f, 96 },       // the last pixel is C7
        { 860.0f, 10.0f, -1 },       // right edge excluded
        { 10.0f, 90.0f, -1 },        // bottom edge excluded
        { -0.1f, 10.0f, -1 },
        { 10.0f, -0.1f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (k.keys.noteAt ({ c.x, c.y }), c.note) << c.x << ", " << c.y;

    for (int n = 24; n <= 96; ++n)
        EXPECT_EQ (k.keys.noteAt (pointOn (n)), n);
}

//==============================================================================
TEST (Keys, VelocityFromTheHeightOnTheKey)
{
    struct Case { const char* what; juce::Point<float> at; int note; float velocity; int midiVelocity; };
    const Case cases[] = {
        { "top of a white key", { 50.0f, 0.0f }, 28, 0.35f, 44 },
        { "middle of a white key", { 50.0f, 45.0f }, 28, 0.675f, 86 },
        { "bottom of a white key", { 50.0f, 89.999f }, 28, 1.0f, 127 },
        { "top of a black key", { 20.0f, 0.0f }, 25, 0.35f, 44 },
        { "bottom of a black key", { 20.0f, 54.89f }, 25, 1.0f, 127 },
        { "white key just below a black one", { 20.5f, 55.0f }, 26, 0.35f + 0.65f * 55.0f / 90.0f, 95 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Keyboard k;
        test::KeyboardRecorder recorder (k.processor.keyboardState);

        k.mouse.down (c.at);

        ASSERT_EQ (recorder.events, std::vector<std::string> { "on:1:" + std::to_string (c.note) });
        EXPECT_NEAR (recorder.velocities[0], c.velocity, 1.0e-3f);
        EXPECT_EQ (k.keys.heldNote, c.note);

        // What the processor then receives, merged into its block.
        const auto played = k.playBlock();
        ASSERT_EQ (played.size(), 1u);
        EXPECT_TRUE (played[0].isNoteOn());
        EXPECT_EQ (played[0].getChannel(), 1);
        EXPECT_EQ (played[0].getNoteNumber(), c.note);
        EXPECT_EQ ((int) played[0].getVelocity(), c.midiVelocity);
    }
}

TEST (Keys, ClickOffTheKeysPlaysNothing)
{
    Keyboard k;
    test::KeyboardRecorder recorder (k.processor.keyboardState);

    k.mouse.click ({ 870.0f, 40.0f });

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (k.keys.heldNote, -1);
}

TEST (Keys, DragReleasesTheOldNoteBeforePressingTheNew)
{
    Keyboard k;
    test::KeyboardRecorder recorder (k.processor.keyboardState);
    const auto down = pointOn (40);
    const auto dragTo = [&] (juce::Point<float> p) { k.mouse.drag (p); };

    k.mouse.down (down);
    dragTo (down + juce::Point<float> (3.0f, 5.0f));   // still on E2: nothing new
    dragTo ({ 220.0f, 10.0f });                         // onto F#2, a black key: velocity from where it entered
    dragTo ({ 235.0f, 80.0f });                         // down onto G2
    dragTo ({ 235.0f, 95.0f });                         // off the keyboard: G2 keeps sounding
    dragTo ({ 235.0f, -5.0f });

    EXPECT_EQ (recorder.events, (std::vector<std::string> { "on:1:40", "off:1:40", "on:1:42", "off:1:42", "on:1:43" }));
    EXPECT_NEAR (recorder.velocities[1], 0.35f + 0.65f * 10.0f / (0.61f * 90.0f), 1.0e-3f);
    EXPECT_NEAR (recorder.velocities[2], 0.35f + 0.65f * 80.0f / 90.0f, 1.0e-3f);
    EXPECT_TRUE (k.processor.keyboardState.isNoteOn (1, 43));
    EXPECT_EQ (k.keys.heldNote, 43);

    // The processor hears the same order within one block.
    std::vector<std::string> heard;

    for (const auto& m : k.playBlock())
        heard.push_back ((m.isNoteOn() ? "on:" : "off:") + std::to_string (m.getNoteNumber()));

    EXPECT_EQ (heard, (std::vector<std::string> { "on:40", "off:40", "on:42", "off:42", "on:43" }));

    k.mouse.up ({ 235.0f, -5.0f });
    EXPECT_EQ (recorder.events.back(), "off:1:43");
    EXPECT_EQ (k.keys.heldNote, -1);
    EXPECT_FALSE (k.processor.keyboardState.isNoteOnForChannels (0xffff, 43));
}

TEST (Keys, ASecondPressEndsTheFirstNote)
{
    Keyboard k;
    test::KeyboardRecorder recorder (k.processor.keyboardState);

    k.mouse.down (pointOn (40));
    k.mouse.down (pointOn (45));
    k.mouse.up (pointOn (45));

    EXPECT_EQ (recorder.events, (std::vector<std::string> { "on:1:40", "off:1:40", "on:1:45", "off:1:45" }));
    EXPECT_FALSE (k.processor.keyboardState.isNoteOnForChannels (0xffff, 40));
}

//==============================================================================
TEST (Keys, PaintsBrightDimmedAndBlackKeys)
{
    Keyboard k;
    const auto image = test::renderClear (k.keys);

    for (int n = 24; n <= 96; ++n)
    {
        SCOPED_TRACE (n);
        const auto p = pointOn (n);

        if (isBlack (n))
        {
            EXPECT_TRUE (test::pixelNear (image, (int) p.x, 0, juce::Colour (0xFF101012), 2));
            EXPECT_TRUE (test::pixelNear (image, (int) p.x, 52, juce::Colour (0xFF050506), 1));   // the foot strip
            continue;
        }

        const bool bright = n <= 67;
        EXPECT_TRUE (test::pixelNear (image, (int) p.x, 1, juce::Colour (bright ? 0xFFE9E8E4 : 0xFF8D8B87), 2));
        EXPECT_TRUE (test::pixelNear (image, (int) p.x, 85, whiteKeyFoot (n), 1));

        // The 0.6 px gap at both sides of each white key.
        const int left = whiteIndex (n) * 20;
        EXPECT_LT (image.getPixelAt (left, 85).getAlpha(), 0xA0);
        EXPECT_GT (image.getPixelAt (left + 1, 85).getAlpha(), 0xF0);
        EXPECT_LT (image.getPixelAt (left + 19, 85).getAlpha(), 0xA0);
    }

    // The black key's gradient ends 4 px above its foot strip, at 50.9.
    EXPECT_TRUE (test::pixelNear (image, 20, 49, juce::Colour (0xFF2A2A2E), 2));
    EXPECT_TRUE (pressedKeys (k.keys).empty());
}

TEST (Keys, LabelsEveryC)
{
    Keyboard k;
    const auto image = test::renderClear (k.keys);

    // Dark ink within the label row (68 to 80) of a white key.
    const auto inkIn = [&] (int note)
    {
        int darkest = 255;
        const int left = whiteIndex (note) * 20;

        for (int y = 68; y < 80; ++y)
            for (int x = left + 1; x < left + 19; ++x)
                darkest = juce::jmin (darkest, (int) image.getPixelAt (x, y).getGreen());

        return darkest < (note <= 67 ? 200 : 130);
    };

    const std::vector<int> cs { 24, 36, 48, 60, 72, 84, 96 };

    for (int n = 24; n <= 96; ++n)
        if (! isBlack (n))
            EXPECT_EQ (inkIn (n), std::find (cs.begin(), cs.end(), n) != cs.end()) << n;

    // Each label reads "C" and its octave: of the texts "C0" to "C9" drawn
    // in the label font into the same place, the key's own matches best.
    const auto font = zel::makeFont (8.0f, 0);

    const auto mismatch = [&] (int note, const juce::String& text)
    {
        juce::Image candidate (juce::Image::ARGB, 20, 12, true);
        {
            juce::Graphics g (candidate);
            g.setFont (font);
            g.setColour (juce::Colours::black);
            g.drawText (text, juce::Rectangle<float> (0.6f, 0.0f, 18.8f, 12.0f), juce::Justification::centred, false);
        }

        const int left = whiteIndex (note) * 20;
        float difference = 0.0f;

        for (int y = 0; y < 12; ++y)
        {
            float background = 0.0f;

            for (int x = 1; x < 19; ++x)
                background = juce::jmax (background, (float) image.getPixelAt (left + x, 68 + y).getGreen());

            for (int x = 1; x < 19; ++x)
            {
                const float darkening = 1.0f - (float) image.getPixelAt (left + x, 68 + y).getGreen() / background;
                difference += std::abs (darkening / 0.45f - candidate.getPixelAt (x, y).getFloatAlpha());
            }
        }

        return difference;
    };

    for (const int note : cs)
    {
        int best = -1;
        float bestMismatch = 1.0e9f;

        for (int octave = 0; octave <= 9; ++octave)
            if (const auto m = mismatch (note, "C" + juce::String (octave)); m < bestMismatch)
            {
                best = octave;
                bestMismatch = m;
            }

        EXPECT_EQ (best, note / 12 - 1) << note;
    }
}

TEST (Keys, PressedKeysWearTheAccent)
{
    Keyboard k;

    for (const int n : { 40, 42, 70, 72, 96 })   // bright, black, dimmed black, dimmed, the last key
        k.processor.keyboardState.noteOn (1, n, 0.8f);

    const auto image = test::renderClear (k.keys);
    EXPECT_EQ (pressedKeys (k.keys), (std::vector<int> { 40, 42, 70, 72, 96 }));

    // The white bar near the foot of a pressed white key, whatever its range.
    for (const int n : { 40, 72, 96 })
    {
        const int centre = (int) pointOn (n).x;
        EXPECT_TRUE (test::pixelNear (image, centre, 82, juce::Colours::white, 1)) << n;
        EXPECT_FALSE (test::coloursNear (image.getPixelAt (centre, 86), juce::Colours::white)) << n;
    }

    // A pressed black key is accent down to its foot: no strip.
    EXPECT_TRUE (test::pixelNear (image, (int) pointOn (42).x, 52, accent));
}

TEST (Keys, NotesFromMidiLightTheirKeysOnEveryChannel)
{
    Keyboard k;

    for (int channel = 1; channel <= 16; ++channel)
    {
        SCOPED_TRACE (channel);
        const int white = 28 + channel, black = 37;   // a different white or black key each time
        const int note = isBlack (white) ? white + 1 : white;

        juce::MidiBuffer on;
        on.addEvent (juce::MidiMessage::noteOn (channel, note, 0.7f), 0);
        on.addEvent (juce::MidiMessage::noteOn (channel, black, 0.7f), 3);
        k.playBlock (on);
        auto expected = std::vector<int> { black, note };
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (pressedKeys (k.keys), expected);

        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
        off.addEvent (juce::MidiMessage::noteOff (channel, black), 0);
        k.playBlock (off);
        EXPECT_TRUE (pressedKeys (k.keys).empty());
    }

    // Notes outside the keyboard's range are drawn nowhere.
    juce::MidiBuffer outside;
    outside.addEvent (juce::MidiMessage::noteOn (1, 23, 0.7f), 0);
    outside.addEvent (juce::MidiMessage::noteOn (1, 97, 0.7f), 0);
    k.playBlock (outside);
    EXPECT_TRUE (pressedKeys (k.keys).empty());
}

//==============================================================================
TEST (Keys, DestroyedMidPressLeavesNothingSounding)
{
    KovaProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    {
        ui::Keys keys (processor);
        keys.setBounds (0, 0, 860, 90);
        test::Mouse (keys).down (pointOn (40));
        ASSERT_TRUE (processor.keyboardState.isNoteOn (1, 40));
        EXPECT_GT (test::renderFor (processor, 0.3), 0.01f);
    }

    EXPECT_FALSE (processor.keyboardState.isNoteOnForChannels (0xffff, 40));
    EXPECT_LT (test::renderFor (processor, 3.0), 1.0e-4f);   // the processor's whole tail
    EXPECT_LT (processor.meterLevel.load(), 1.0e-3f);
}

TEST (Keys, ReleasedNoteFallsSilent)
{
    Keyboard k;
    k.mouse.down (pointOn (40));
    EXPECT_GT (test::renderFor (k.processor, 0.3), 0.01f);

    k.mouse.up (pointOn (40));
    EXPECT_LT (test::renderFor (k.processor, 3.0), 1.0e-4f);
}

//==============================================================================
// The same gestures through a real window, as the windowing system delivers
// them: JUCE keeps sending the drag to the keyboard after the mouse leaves it.
TEST (Keys, PlaysFromMouseEventsInAWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    Keyboard k;
    test::KeyboardRecorder recorder (k.processor.keyboardState);
    k.keys.setTopLeftPosition (100, 100);
    k.keys.addToDesktop (0);
    k.keys.setVisible (true);
    auto* peer = k.keys.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto send = [&] (juce::Point<float> p, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    send (pointOn (40), {});
    send (pointOn (40), left);
    send (pointOn (41), left);
    send ({ 400.0f, 200.0f }, left);   // far below the keyboard
    send ({ 400.0f, 200.0f }, {});

    EXPECT_EQ (recorder.events, (std::vector<std::string> { "on:1:40", "off:1:40", "on:1:41", "off:1:41" }));
    EXPECT_EQ (k.keys.heldNote, -1);
    k.keys.removeFromDesktop();
}
