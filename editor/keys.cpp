#include "editor/keys.h"

#include "editor/accent.h"
#include "engine/processor.h"
#include "framework/shared_gfx.h"

namespace kova::ui
{

namespace
{
    constexpr float blackHeight = 0.61f;
    constexpr int allChannels = 0xffff;

    /** The number of white keys from the lowest note up to, not including, the note. */
    int whiteIndex (int note) noexcept
    {
        int count = 0;

        for (int n = Keys::lowestNote; n < note; ++n)
            if (! Keys::isBlack (n))
                ++count;

        return count;
    }
}

Keys::Keys (KovaProcessor& processorToPlay)
    : processor (processorToPlay)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Keys::~Keys()
{
    if (heldNote >= 0)
        processor.keyboardState.noteOff (midiChannel, heldNote, 0.0f);
}

bool Keys::isBlack (int note) noexcept
{
    switch (note % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

juce::Rectangle<float> Keys::keyBounds (int note) const
{
    const float ww = whiteKeyWidth();
    const float x = (float) whiteIndex (note) * ww;
    const auto h = (float) getHeight();

    if (isBlack (note))
        return { x - 0.3f * ww, 0.0f, 0.6f * ww, blackHeight * h };

    return { x, 0.0f, ww, h };
}

int Keys::noteAt (juce::Point<float> position) const
{
    for (const bool black : { true, false })
        for (int n = lowestNote; n <= highestNote; ++n)
            if (isBlack (n) == black && keyBounds (n).contains (position))
                return n;

    return -1;
}

void Keys::pressNote (const juce::MouseEvent& e)
{
    const int note = noteAt (e.position);

    if (note < 0)
        return;

    const auto r = keyBounds (note);
    const float velocity = juce::jlimit (0.35f, 1.0f, (e.position.y - r.getY()) * 0.65f / r.getHeight() + 0.35f);
    processor.keyboardState.noteOn (midiChannel, note, velocity);
    heldNote = note;
    repaint();
}

void Keys::releaseNote()
{
    if (heldNote >= 0)
        processor.keyboardState.noteOff (midiChannel, heldNote, 0.0f);

    heldNote = -1;
    repaint();
}

void Keys::mouseDown (const juce::MouseEvent& e)
{
    // A second press before the first one's release (another finger on a
    // touch screen) would otherwise lose the first note's end.
    if (heldNote >= 0)
        releaseNote();

    pressNote (e);
}

void Keys::mouseDrag (const juce::MouseEvent& e)
{
    const int note = noteAt (e.position);

    // Off the keys the last note keeps sounding until the mouse comes back
    // or lets go.
    if (note < 0 || note == heldNote)
        return;

    releaseNote();
    pressNote (e);
}

void Keys::mouseUp (const juce::MouseEvent&)
{
    releaseNote();
}

void Keys::paint (juce::Graphics& g)
{
    const float ww = whiteKeyWidth();
    const auto h = (float) getHeight();
    const auto& state = processor.keyboardState;

    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (isBlack (n))
            continue;

        const juce::Rectangle<float> r ((float) whiteIndex (n) * ww + 0.6f, 0.0f, juce::jmax (ww - 1.2f, 0.0f), h);
        const bool bright = n <= lastBrightNote;

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (bright ? 0xFFE9E8E4 : 0xFF8D8B87), 0.0f,
                                                           juce::Colour (bright ? 0xFFFFFFFF : 0xFFA9A7A2), h - 10.0f));
        g.fillRoundedRectangle (r, 4.0f);

        if (state.isNoteOnForChannels (allChannels, n))
        {
            g.setColour (accentAlpha (0xCC));
            g.fillRoundedRectangle (r, 4.0f);
            g.setColour (juce::Colours::white);
            g.fillRoundedRectangle (r.getX() + 2.0f, h - 10.0f, r.getWidth() - 4.0f, 4.0f, 2.0f);
        }

        if (n % 12 == 0)
        {
            g.setFont (zel::makeFont (8.0f, 0));
            g.setColour (juce::Colour (0x73000000));
            g.drawText ("C" + juce::String (n / 12 - 1), juce::Rectangle<float> (r.getX(), h - 22.0f, r.getWidth(), 12.0f),
                        juce::Justification::centred, false);
        }
    }

    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (! isBlack (n))
            continue;

        const auto b = keyBounds (n);

        if (state.isNoteOnForChannels (allChannels, n))
        {
            g.setColour (juce::Colour (accent));
            g.fillRoundedRectangle (b, 3.0f);
            continue;
        }

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF101012), 0.0f,
                                                           juce::Colour (0xFF2A2A2E), blackHeight * h - 4.0f));
        g.fillRoundedRectangle (b, 3.0f);
        g.setColour (juce::Colour (0xFF050506));
        g.fillRect (b.getX(), b.getBottom() - 4.0f, b.getWidth(), 4.0f);
    }
}

} // namespace kova::ui
