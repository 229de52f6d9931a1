#include "editor/keys.h"

#include "editor/accent.h"
#include "engine/processor.h"
#include "framework/shared_gfx.h"

#include <cmath>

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

void Keys::paintWhiteKey (juce::Graphics& g, int n, bool lit) const
{
    const float ww = whiteKeyWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> r ((float) whiteIndex (n) * ww + 0.6f, 0.0f, juce::jmax (ww - 1.2f, 0.0f), h);
    const bool bright = n <= lastBrightNote;

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (bright ? 0xFFE9E8E4 : 0xFF8D8B87), 0.0f,
                                                       juce::Colour (bright ? 0xFFFFFFFF : 0xFFA9A7A2), h - 10.0f));
    g.fillRoundedRectangle (r, 4.0f);

    if (lit)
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

void Keys::paintBlackKey (juce::Graphics& g, int n, bool lit) const
{
    const auto b = keyBounds (n);

    if (lit)
    {
        g.setColour (juce::Colour (accent));
        g.fillRoundedRectangle (b, 3.0f);
        return;
    }

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF101012), 0.0f,
                                                       juce::Colour (0xFF2A2A2E), blackHeight * (float) getHeight() - 4.0f));
    g.fillRoundedRectangle (b, 3.0f);
    g.setColour (juce::Colour (0xFF050506));
    g.fillRect (b.getX(), b.getBottom() - 4.0f, b.getWidth(), 4.0f);
}

void Keys::paint (juce::Graphics& g)
{
    LitKeys lit;

    for (int n = lowestNote; n <= highestNote; ++n)
        lit[(size_t) (n - lowestNote)] = processor.keyboardState.isNoteOnForChannels (allChannels, n);

    const auto isLit = [&lit] (int n) { return lit[(size_t) (n - lowestNote)]; };

    if (! (drawFromUnlitImage && paintOverUnlitImage (g, lit)))
        for (int n = lowestNote; n <= highestNote; ++n)
            if (! isBlack (n))
                paintWhiteKey (g, n, isLit (n));

    for (int n = lowestNote; n <= highestNote; ++n)
        if (isBlack (n))
            paintBlackKey (g, n, isLit (n));
}

// The top-level component is painted from a whole device pixel, so what
// the component tree says about this component's place and scale, with the
// context's own scale, tells where its origin falls between two pixels.
std::optional<juce::Point<float>> Keys::subPixelOrigin (float deviceScale) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto* top = getTopLevelComponent();
    const auto origin = top->getLocalPoint (this, juce::Point<float>());
    const auto across = top->getLocalPoint (this, juce::Point<float> (w, 0.0f)) - origin;
    const auto down = top->getLocalPoint (this, juce::Point<float> (0.0f, h)) - origin;
    const auto treeScale = across.x / w;

    const auto uniform = std::abs (across.y) < 1.0e-4f * w && std::abs (down.x) < 1.0e-4f * h
                      && std::abs (down.y / h - treeScale) < 1.0e-5f * treeScale;

    if (! uniform || treeScale <= 0.0f)
        return std::nullopt;

    // Without a scale of its own above the tree (no display scaling), the
    // tree's position is the device's, to the last bit.
    const auto toDevice = deviceScale / treeScale;
    const auto onDevice = std::abs (toDevice - 1.0f) < 1.0e-5f ? origin : origin * toDevice;
    return onDevice - juce::Point<float> (std::floor (onDevice.x), std::floor (onDevice.y));
}

// The white keys never overlap, and none but the black keys drawn after them
// covers them, so a white key's pixels composite the same from the image as
// drawn in place, as long as each key keeps whole pixel columns of its own:
// a pressed key's columns are left out of the copy and the key drawn there.
// The image is drawn from the keyboard's own origin; JUCE rounds soft edges
// from device coordinates, so drawn in place a few corner pixels can come
// out slightly apart (up to a tenth of their range), as the same keys drawn
// at any two places on the device do.
bool Keys::paintOverUnlitImage (juce::Graphics& g, const LitKeys& lit)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Below this the 1.2-unit gap between two white keys no longer holds a
    // pixel boundary with room to spare.
    if (! (scale >= 0.9f) || getWidth() <= 0 || getHeight() <= 0)
        return false;

    const auto phase = subPixelOrigin (scale);

    if (! phase.has_value())
        return false;

    if (unlit.image.isNull() || ! juce::exactlyEqual (unlit.scale, scale) || ! juce::exactlyEqual (unlit.phase.x, phase->x)
        || ! juce::exactlyEqual (unlit.phase.y, phase->y) || unlit.width != getWidth() || unlit.height != getHeight())
    {
        unlit.scale = scale;
        unlit.phase = *phase;
        unlit.width = getWidth();
        unlit.height = getHeight();
        unlit.image = juce::Image (juce::Image::ARGB,
                                   juce::jmax (1, (int) std::ceil (phase->x + (float) getWidth() * scale)),
                                   juce::jmax (1, (int) std::ceil (phase->y + (float) getHeight() * scale)), true);

        const auto ww = whiteKeyWidth();

        for (size_t i = 0; i < unlit.columns.size(); ++i)
            unlit.columns[i] = juce::jlimit (0, unlit.image.getWidth(), juce::roundToInt (phase->x + scale * (float) i * ww));

        // Nothing lies beyond the outer keys: the first and last runs reach
        // the image's edges.
        unlit.columns.front() = 0;
        unlit.columns.back() = unlit.image.getWidth();

        juce::Graphics ig (unlit.image);
        ig.addTransform (juce::AffineTransform::scale (scale).translated (*phase));

        for (int n = lowestNote; n <= highestNote; ++n)
            if (! isBlack (n))
                paintWhiteKey (ig, n, false);
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const auto copyColumns = [&] (int from, int to)
    {
        if (to <= from)
            return;

        // Whole pixels only: with the phase taken out, the copy lands on the
        // device grid and JUCE blits it rather than resampling it.
        g.setOpacity (1.0f);
        g.drawImageTransformed (unlit.image.getClippedImage ({ from, 0, to - from, unlit.image.getHeight() }),
                                juce::AffineTransform::translation ((float) from - unlit.phase.x, -unlit.phase.y)
                                    .scaled (1.0f / scale));
    };

    int runStart = 0;
    int white = 0;

    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (isBlack (n))
            continue;

        if (lit[(size_t) (n - lowestNote)])
        {
            copyColumns (unlit.columns[(size_t) runStart], unlit.columns[(size_t) white]);
            paintWhiteKey (g, n, true);
            runStart = white + 1;
        }

        ++white;
    }

    copyColumns (unlit.columns[(size_t) runStart], unlit.columns.back());
    return true;
}

} // namespace kova::ui
