#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

class KovaProcessor;

namespace kova::ui
{

/** The on-screen keyboard, C1 to C7, playing one note at a time on MIDI
    channel 1 through the processor's keyboard state.

    The velocity comes from how low on the key the click lands, a drag slides
    from key to key, and every note held in the keyboard state is drawn
    pressed, whichever channel or source played it.
*/
class Keys : public juce::Component
{
public:
    explicit Keys (KovaProcessor& processorToPlay);

    /** Ends the note the mouse holds, so an editor closed in the middle of a
        press leaves nothing sounding. */
    ~Keys() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The key's rectangle in this component's coordinates. */
    juce::Rectangle<float> keyBounds (int note) const;

    /** The note under a point, black keys first; -1 when no key holds it. */
    int noteAt (juce::Point<float> position) const;

    /** Starts the note under the mouse, with the velocity of the height on the key. */
    void pressNote (const juce::MouseEvent&);

    /** Ends the held note, if any. */
    void releaseNote();

    KovaProcessor& processor;
    int heldNote = -1;

    static constexpr int lowestNote = 24;
    static constexpr int highestNote = 96;
    static constexpr int numWhiteKeys = 43;
    static constexpr int lastBrightNote = 67;
    static constexpr int midiChannel = 1;

    static bool isBlack (int note) noexcept;

    /** On (the default), the white keys are drawn once, unlit, into an image
        at the pixel scale and the offset between pixels that the keyboard is
        shown at; a paint copies that image and draws only the pressed white
        keys and the black keys afresh. Off, every paint draws every key.
        Where the copy could not give the same pixels (white keys shown too
        small to keep a pixel apart, a keyboard rotated or stretched by the
        components above it) every key is drawn. */
    bool drawFromUnlitImage = true;

    /** The unlit white keys as last drawn for the image path; null until a
        paint has taken that path. */
    const juce::Image& getUnlitImage() const noexcept { return unlit.image; }

private:
    static constexpr int numKeys = highestNote - lowestNote + 1;
    using LitKeys = std::array<bool, (size_t) numKeys>;

    /** The white keys, unlit, as they land on the pixel grid at one scale
        and one sub-pixel offset of the keyboard's origin. */
    struct UnlitImage
    {
        juce::Image image;
        float scale = 0.0f;
        juce::Point<float> phase;
        int width = 0, height = 0;
        std::array<int, (size_t) numWhiteKeys + 1> columns {};
    };

    float whiteKeyWidth() const noexcept { return (float) getWidth() / (float) numWhiteKeys; }

    void paintWhiteKey (juce::Graphics&, int note, bool lit) const;
    void paintBlackKey (juce::Graphics&, int note, bool lit) const;
    bool paintOverUnlitImage (juce::Graphics&, const LitKeys&);
    std::optional<juce::Point<float>> subPixelOrigin (float deviceScale) const;

    UnlitImage unlit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keys)
};

} // namespace kova::ui
